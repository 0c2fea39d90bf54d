// dc.cpp - window and memory contexts, compatible bitmaps, selection and deletion.
#include "platform/gdi/dc.h"

#include <algorithm>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/user/screen.h"
#include "platform/user/window.h"

using kvgdi::GdiState;
using kvgdi::gdiState;

namespace {

// Drops the surfaces of windows that no longer exist; contexts still holding one keep it alive.
void dropGoneWindows(GdiState& state) {
  std::erase_if(state.windowSurfaces, [](const auto& entry) { return !IsWindow(entry.first); });
}

// The surface behind `hwnd`'s client area of `width` x `height`, made or resized as needed; the
// pixels the old and new sizes share are kept. Null when memory cannot be had.
std::shared_ptr<kvgdi::Surface> clientSurface(GdiState& state, HWND hwnd, int width, int height) {
  // A reference into the table, so the assignment to `held` further down replaces the window's
  // entry itself.
  std::shared_ptr<kvgdi::Surface>& held = state.windowSurfaces[hwnd];
  // At an unchanged size, all contexts of a window share one surface and see each other's drawing.
  if (held && held->width == width && held->height == height) return held;
  std::shared_ptr<kvgdi::Surface> made = kvgdi::makeSurface(width, height);
  if (!made) return nullptr;
  if (held) {
    // Going from 100 x 50 to 80 x 60 copies 50 rows of 80 pixels. Each side steps by its own
    // width, because the row lengths differ.
    const int rows = std::min(height, held->height);
    const int columns = std::min(width, held->width);
    for (int y = 0; y < rows; ++y)
      std::copy_n(held->pixels.begin() + static_cast<ptrdiff_t>(y) * held->width, columns,
                  made->pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  // Contexts taken before the resize still hold the surface they were made with.
  held = made;
  return made;
}

}  // namespace

HDC GetDC(HWND hwnd) {
  RECT client{};
  if (hwnd == 0 || !GetClientRect(hwnd, &client)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // An empty client area still gets one pixel to draw into, so that a context is always usable.
  const int width = std::max<LONG>(client.right - client.left, 1);
  const int height = std::max<LONG>(client.bottom - client.top, 1);
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  dropGoneWindows(state);
  std::shared_ptr<kvgdi::Surface> surface = clientSurface(state, hwnd, width, height);
  // The surface goes straight into the context and no bitmap is selected. A failed surface and a
  // failed insert both end as 0 and share one error.
  const HDC hdc = surface ? state.contexts.insert(kvgdi::DeviceContext{hwnd, surface, 0}) : 0;
  // Only a context really handed out is counted; ReleaseDC counts it down again, and composeWindow
  // reads the count to see whether the window is being painted.
  if (hdc == 0)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  else
    ++state.openWindowContexts[hwnd];
  return hdc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  {
    GdiState& state = gdiState();
    std::lock_guard hold(state.mutex);
    const kvgdi::DeviceContext* context = state.contexts.find(hdc);
    // The test for 0 matters: a memory context has window 0 and would otherwise match a call with
    // hwnd 0.
    if (context == nullptr || context->window == 0 || context->window != hwnd) return 0;
    state.contexts.remove(hdc);
    // The entry must go when it reaches 0, since composeWindow takes the mere presence of the key
    // as an open context.
    if (const auto open = state.openWindowContexts.find(hwnd);
        open != state.openWindowContexts.end() && --open->second == 0)
      state.openWindowContexts.erase(open);
  }
  // Called after the inner block has released the lock and lowered the count, so this context no
  // longer holds up a betweenPaints composition.
  kvuser::windowPainted(hwnd);  // what was drawn goes to the display
  return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  // The given context is only checked for existence; the new one takes nothing from it.
  if (hdc != 0 && state.contexts.find(hdc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The surface is left null because a memory context reaches its pixels through the selected
  // bitmap, so SelectObject need only change `selected`.
  const HDC made = state.contexts.insert(kvgdi::DeviceContext{0, nullptr, state.stockBitmap});
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

BOOL DeleteDC(HDC hdc) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  // Window contexts must go through ReleaseDC, which also keeps the open count right.
  if (context == nullptr || context->window != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Done while the context still exists, as its record names the bitmap. Without this the bitmap
  // would stay marked as selected and DeleteObject would refuse it with ERROR_BUSY.
  if (kvgdi::Bitmap* bitmap = state.bitmaps.find(context->selected)) bitmap->selectedInto = 0;
  state.contexts.remove(hdc);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  if (state.contexts.find(hdc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (width < 1 || height < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<kvgdi::Surface> surface = kvgdi::makeSurface(width, height);
  // The 0 marks the bitmap as selected nowhere.
  const HBITMAP made = surface ? state.bitmaps.insert(kvgdi::Bitmap{surface, 0}) : 0;
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

// Finds the kind of object by trying the font, pen and bitmap tables in turn. Fonts and pens may
// be shared by contexts and go into a window context too; a bitmap is tied to one context through
// selectedInto.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (context != nullptr && state.fonts.find(object) != nullptr) {
    // A context with font 0 uses the stock font, so that handle is returned and the caller has
    // something to select back.
    const HGDIOBJ previousFont = context->font != 0 ? context->font : state.stockFont;
    context->font = object;
    return previousFont;
  }
  if (context != nullptr && state.pens.find(object) != nullptr) {
    const HGDIOBJ previousPen = context->pen;
    context->pen = object;
    return previousPen;
  }
  kvgdi::Bitmap* bitmap = state.bitmaps.find(object);
  if (context == nullptr || bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const bool stock = object == state.stockBitmap;
  // Selecting a bitmap again into the context that already holds it is allowed. The stock bitmap
  // skips the test because many contexts hold it at once.
  if (context->window != 0 || (!stock && bitmap->selectedInto != 0 && bitmap->selectedInto != hdc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HBITMAP previous = context->selected;
  // The old bitmap is freed before the new one is marked. When both are the same bitmap, the
  // reverse order would leave it marked as free while selected.
  if (kvgdi::Bitmap* old = state.bitmaps.find(previous); old != nullptr && previous != state.stockBitmap)
    old->selectedInto = 0;
  if (!stock) bitmap->selectedInto = hdc;
  context->selected = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  if (state.regions.remove(object)) return TRUE;
  if (state.pens.remove(object)) {
    // The lambda clears the pen as a side effect and answers false each time, so the search goes
    // on to every context that had it selected.
    state.contexts.findIf([object](kvgdi::DeviceContext& context) {
      if (context.pen == object) context.pen = 0;  // back to the default pen
      return false;
    });
    return TRUE;
  }
  if (const kvgdi::Font* font = state.fonts.find(object)) {
    if (!font->stock) state.fonts.remove(object);
    return TRUE;
  }
  if (const kvgdi::Brush* brush = state.brushes.find(object)) {
    if (!brush->stock) state.brushes.remove(object);
    return TRUE;
  }
  const kvgdi::Bitmap* bitmap = state.bitmaps.find(object);
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object == state.stockBitmap) return TRUE;
  // SelectObject with another bitmap, or DeleteDC on the context, lifts this mark.
  if (bitmap->selectedInto != 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  state.bitmaps.remove(object);
  return TRUE;
}
