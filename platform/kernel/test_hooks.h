// test_hooks.h - seams for tests only: the debugger sink, the clock scale, the state reset.
//
// Product code never includes this header.
#pragma once

#include <string>

namespace kvtest {

// Everything written with OutputDebugStringA/W since the last clear, in order.
std::string debugOutput();
void clearDebugOutput();
// When false, debugger output is not copied to stderr (tests keep their logs quiet).
void setDebugOutputEcho(bool echo);

// Waits, timers and Sleep run `scale` times faster (1 = real time). Takes effect for waits
// started afterwards.
void setTimeScale(double scale);

}  // namespace kvtest
