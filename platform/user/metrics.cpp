// metrics.cpp - the screen size behind GetSystemMetrics.
#include "platform/user/metrics.h"

#include <atomic>

#include "platform/user/screen.h"
#include "platform/user/screen_internal.h"
#include "platform/user/test_hooks.h"

namespace {
std::atomic<int> screenWidth{1024};
std::atomic<int> screenHeight{768};
}  // namespace

int GetSystemMetrics(int index) {
  kvuser::screenInUse();  // a display sets the size when it opens
  switch (index) {
    case SM_CXSCREEN: return screenWidth.load();
    case SM_CYSCREEN: return screenHeight.load();
    default: return 0;
  }
}

void kvuser::useScreenSize(int width, int height) {
  screenWidth.store(width);
  screenHeight.store(height);
}

namespace kvtest {
void setScreenSize(int width, int height) { kvuser::useScreenSize(width, height); }
}  // namespace kvtest
