// metrics.h - system metrics: the size of the screen.
//
// The screen is the real display's size while one is used (screen.h), else 1024 x 768 pixels
// (the display driver's desktop mode) unless a test sets
// another size (test_hooks.h).
//
// Thread safety: any thread.
#pragma once

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// The screen width (SM_CXSCREEN) or height (SM_CYSCREEN) in pixels; 0 for any other index.
int GetSystemMetrics(int index);
