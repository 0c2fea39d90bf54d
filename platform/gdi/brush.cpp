// brush.cpp - solid brushes and the stock brushes.
#include "platform/gdi/brush.h"

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

// Turns a colour into a brush record under the layer's lock, and answers stock requests from a
// table filled beforehand.
HBRUSH CreateSolidBrush(COLORREF color) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  // Red and blue trade places: 0x00563412 becomes 0x00123456.
  const uint32_t pixel = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  const HBRUSH made = state.brushes.insert(kvgdi::Brush{pixel, false});
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

HGDIOBJ GetStockObject(int index) {
  // The indexes run from 0 to 5 and address stockBrushes directly.
  if (index < WHITE_BRUSH || index > NULL_BRUSH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return kvgdi::gdiState().stockBrushes[index];
}
