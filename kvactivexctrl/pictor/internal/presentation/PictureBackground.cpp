// PictureBackground.cpp - the built-in background bitmap.
#include "kvactivexctrl/pictor/internal/presentation/PictureBackground.h"

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"

namespace {

// Fills a new bitmap with one solid brush through a temporary memory context, and releases the
// other GDI objects before handing the bitmap over.
constexpr COLORREF kBackground = RGB(64, 64, 64);

}  // namespace

HBITMAP makeBuiltInBackground() {
  const HDC memory = CreateCompatibleDC(0);
  if (memory == 0) return 0;
  const HBITMAP bitmap = CreateCompatibleBitmap(memory, kBuiltInBackgroundWidth, kBuiltInBackgroundHeight);
  if (bitmap != 0) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const HRGN all = CreateRectRgn(0, 0, kBuiltInBackgroundWidth, kBuiltInBackgroundHeight);
    const HBRUSH brush = CreateSolidBrush(kBackground);
    FillRgn(memory, all, brush);
    DeleteObject(brush);
    DeleteObject(all);
    // Deselecting frees the bitmap for the caller, as it can be selected into only one context at
    // a time.
    SelectObject(memory, previous);
  }
  DeleteDC(memory);
  return bitmap;
}
