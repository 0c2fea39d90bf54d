// cursorcount.cpp - the process's cursor display count.
#include "platform/user/cursorcount.h"

#include <atomic>

namespace {

std::atomic<int> displayCount{0};

}  // namespace

int ShowCursor(BOOL show) { return show ? ++displayCount : --displayCount; }

BOOL GetCursorInfo(CURSORINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(CURSORINFO)) return FALSE;
  info->flags = displayCount.load() >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = 0;
  info->ptScreenPos = {0, 0};
  return TRUE;
}
