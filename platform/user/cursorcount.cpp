// cursorcount.cpp - the process's cursor display count.
#include "platform/user/cursorcount.h"

#include <atomic>

#include "platform/user/screen.h"

namespace {

// Keeps one atomic count that ShowCursor moves and GetCursorInfo reads as a visibility flag; the
// screen code is told only after the count has changed.
std::atomic<int> displayCount{0};

}  // namespace

int ShowCursor(BOOL show) {
  const int count = show ? ++displayCount : --displayCount;
  kvuser::cursorChanged();
  return count;
}

BOOL GetCursorInfo(CURSORINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(CURSORINFO)) return FALSE;
  info->flags = displayCount.load() >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = 0;
  info->ptScreenPos = {0, 0};
  return TRUE;
}
