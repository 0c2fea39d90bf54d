// test_hooks.h - seams for tests of code that runs on a message loop.
//
// Product code never includes this header.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/kernel/base/types.h"

namespace kvtest {

// Runs the calling thread's message loop (sent messages, posted messages, timers) until `done`
// returns true or `timeoutMs` passes on the wait clock; `done` is asked after each message and
// at least every 10 ms. Returns what `done` last answered. WM_QUIT is put back and ends the pump.
bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
// The windows that exist, of every thread.
size_t windowCount();
// Sets the screen size that GetSystemMetrics reports (1024 x 768 until set).
void setScreenSize(int width, int height);
// The pictures the real display has shown (screen.h); 0 without a display.
size_t screenPresents();
// Sleeps until the real display has shown at least `count` pictures, or `timeout` passed.
void awaitScreenPresents(size_t count, std::chrono::milliseconds timeout);

}  // namespace kvtest
