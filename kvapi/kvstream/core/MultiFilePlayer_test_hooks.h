// MultiFilePlayer_test_hooks.h - seams for tests only: the wall clock the players pace against,
// and a gate that holds the player threads back before they take a request.
//
// Product code never includes this header.
#pragma once

#include "kvapi/kvutils/jtime/JTime.h"

namespace kvtest {

// Every player reads the wall clock through `clock` from now on; null restores JTime::now.
void setPlayerClock(JTime (*clock)());

// Every player thread calls `gate` before it takes each request from its queue (the stop request of
// a player's destruction too), so that a gate that blocks holds the request back; null removes it.
void setPlayerRequestGate(void (*gate)());

}  // namespace kvtest
