// pen.cpp - solid pens and polylines drawn into a context's pixels.
#include "platform/gdi/pen.h"

#include <cstdlib>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

using kvgdi::GdiState;
using kvgdi::gdiState;

namespace {

// Fills the square point by point and tests each point, so a square partly outside the target
// still draws its inner part.
void plotSquare(kvgdi::Surface& target, int x, int y, int width, uint32_t pixel) {
  // Width 3 gives 1, centring the square; width 4 also gives 1, so it reaches from x - 1 to x + 2.
  const int first = (width - 1) / 2;
  for (int dy = 0; dy < width; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const int px = x - first + dx, py = y - first + dy;
      if (px < 0 || py < 0 || px >= target.width || py >= target.height) continue;
      target.pixels[static_cast<size_t>(py) * target.width + px] = pixel;
    }
}

// Bresenham's path from (x0, y0) to (x1, y1), both ends included.
void drawLine(kvgdi::Surface& target, POINT from, POINT to, int width, uint32_t pixel) {
  // 64-bit values keep the differences and the doubled error from overflowing for end points far
  // apart.
  int64_t x = from.x, y = from.y;
  const int64_t dx = std::llabs(int64_t{to.x} - from.x), dy = -std::llabs(int64_t{to.y} - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  // dy is held negative, so one error term serves both axes. From (0, 0) to (3, 1) it starts at 2
  // and the path is (0, 0), (1, 0), (2, 1), (3, 1).
  int64_t error = dx + dy;
  for (;;) {
    plotSquare(target, static_cast<int>(x), static_cast<int>(y), width, pixel);
    // Tested after plotting, so a line whose ends coincide still draws one square.
    if (x == to.x && y == to.y) break;
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  // The pixel has red in the high byte and blue in the low one, the reverse of COLORREF.
  const uint32_t pixel = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  const HPEN made = state.pens.insert(kvgdi::Pen{pixel, width < 1 ? 1 : width});
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Surface* target = kvgdi::targetOf(state, hdc);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (target == nullptr || context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  kvgdi::Pen pen;
  // With no pen selected the lookup finds nothing and the default Pen record is used.
  if (const kvgdi::Pen* selected = state.pens.find(context->pen)) pen = *selected;
  // Inner points are drawn by both adjoining lines, which is harmless as the same value is written
  // twice.
  for (int i = 0; i + 1 < count; ++i) drawLine(*target, points[i], points[i + 1], pen.width, pen.pixel);
  return TRUE;
}
