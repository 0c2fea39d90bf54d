// MultiFilePlayer_test_hooks.h - seams for tests only: the wall clock the players pace against.
//
// Product code never includes this header.
#pragma once

#include "kvapi/kvutils/JTime.h"

namespace kvtest {

// Every player reads the wall clock through `clock` from now on; null restores JTime::now.
void setPlayerClock(JTime (*clock)());

}  // namespace kvtest
