// test_hooks.h - seams for tests only: the debugger sink, the clock scale, the handle count.
//
// Product code never includes this header. The kernel keeps no other state that outlives a test:
// named objects and modules live only as long as their handles.
#pragma once

#include <cstddef>
#include <string>

namespace kvtest {

// Everything written with OutputDebugStringA/W since the last clear, in order (at least the
// latest MiB of it).
std::string debugOutput();
void clearDebugOutput();
// When false, debugger output is not copied to stderr (tests keep their logs quiet).
void setDebugOutputEcho(bool echo);

// Waits, timers and Sleep run `scale` times faster (1 = real time). Takes effect for waits
// started afterwards. The wait clock never jumps, so timers armed before keep their place on it.
// REQUIRES: scale > 0.
void setTimeScale(double scale);

// The number of open kernel handles (pseudo handles and module handles not counted), so that a
// fixture can check that a test closed what it opened.
size_t openHandleCount();

}  // namespace kvtest
