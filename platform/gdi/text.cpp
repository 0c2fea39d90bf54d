// text.cpp - fonts and the built-in block font.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

using kvgdi::GdiState;
using kvgdi::gdiState;

namespace {

constexpr int kScreenDpi = 96;
constexpr int kDefaultHeight = 16;

// The cell geometry and style of a font.
struct Cell {
  int height;
  int width;
  bool italic;
  bool underline;
  bool strikeOut;
};

// The sign of lfHeight is ignored: -13 and 13 both give a cell 13 high and 6 wide, or 7 wide in
// bold. The minimum of 1 matters for height 1, where half the height is 0.
Cell cellOf(const LOGFONTW& logfont) {
  const int height = logfont.lfHeight == 0 ? kDefaultHeight : std::abs(static_cast<int>(logfont.lfHeight));
  const int width = std::max(1, height / 2) + (logfont.lfWeight >= FW_BOLD ? 1 : 0);
  return {height, width, logfont.lfItalic != 0, logfont.lfUnderline != 0, logfont.lfStrikeOut != 0};
}

// The context's cell. REQUIRES: the lock; `context` valid.
Cell contextCell(GdiState& state, const kvgdi::DeviceContext& context) {
  const kvgdi::Font* font = state.fonts.find(context.font);
  // A context can hold a font handle that is no longer in the table; it then falls back to the
  // stock font. That font must always be in the table, since the result is dereferenced without a
  // check.
  if (font == nullptr) font = state.fonts.find(state.stockFont);
  return cellOf(font->logfont);
}

// COLORREF keeps red in the low byte while surfaces keep blue there, so the outer bytes swap and
// the top byte is dropped: 0x00112233 becomes 0x00332211.
uint32_t pixelOf(DWORD colorref) { return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF); }

// Clips each pixel separately, so the drawing code may pass positions outside the surface,
// negative ones included.
void plot(kvgdi::Surface& surface, int x, int y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return;
  surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) + static_cast<size_t>(x)] = pixel;
}

void drawCell(kvgdi::Surface& surface, const Cell& cell, int left, int top, bool ink, uint32_t pixel) {
  if (ink) {
    // In a 16 x 8 cell the ink covers rows 4 to 13 and columns 1 to 6. With italic, row 4 moves
    // (15 - 4) / 4 = 2 pixels right and row 13 does not move. Cells of height 2 or less get no
    // ink, as the last row comes before the first.
    for (int row = cell.height / 4; row <= cell.height - 3; ++row) {
      const int slant = cell.italic ? (cell.height - 1 - row) / 4 : 0;
      for (int column = 1; column <= cell.width - 2; ++column) plot(surface, left + column + slant, top + row, pixel);
    }
  }
  // The lines are drawn whether or not there is ink, so they run on through spaces, and they are
  // not slanted. They span the full cell width, which joins them from one character to the next.
  for (int column = 0; column < cell.width; ++column) {
    if (cell.underline) plot(surface, left + column, top + cell.height - 1, pixel);
    if (cell.strikeOut) plot(surface, left + column, top + cell.height / 2, pixel);
  }
}

// Shared by TextOutW and TextOutA. It takes the layer's lock itself, so callers must not hold it.
// A count of 0 draws nothing and still succeeds on a valid context.
BOOL drawText(HDC hdc, int x, int y, const char16_t* text, int count) {
  if (text == nullptr || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  kvgdi::Surface* surface = kvgdi::targetOf(state, hdc);
  if (context == nullptr || surface == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Cell cell = contextCell(state, *context);
  // The whole background goes down before any ink. Painting it cell by cell would erase the part
  // of a slanted character that reaches into the next cell.
  if (context->backMode == OPAQUE) {
    const uint32_t back = pixelOf(context->backColour);
    for (int row = 0; row < cell.height; ++row)
      for (int column = 0; column < cell.width * count; ++column) plot(*surface, x + column, y + row, back);
  }
  const uint32_t ink = pixelOf(context->textColour);
  for (int i = 0; i < count; ++i) drawCell(*surface, cell, x + i * cell.width, y, text[i] != u' ', ink);
  return TRUE;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logfont) {
  if (logfont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Font font;
  font.logfont = *logfont;
  const HFONT made = state.fonts.insert(font);
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  // An unsupported object type is reported with the same error as an unknown context.
  if (context == nullptr || (type != OBJ_FONT && type != OBJ_BITMAP)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (type == OBJ_BITMAP) return context->selected;
  // Uses the same fallback as contextCell, so the font reported is the one that text is drawn and
  // measured with.
  return state.fonts.find(context->font) != nullptr ? context->font : state.stockFont;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Font* font = state.fonts.find(object);
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The size query comes after the handle check, so a null buffer does not hide an object that is
  // not a font.
  if (buffer == nullptr) return static_cast<int>(sizeof(LOGFONTW));
  // A negative size copies nothing, and a size above that of LOGFONTW copies just the structure,
  // leaving the rest of the buffer untouched.
  const int copied = std::clamp(size, 0, static_cast<int>(sizeof(LOGFONTW)));
  std::memcpy(buffer, &font->logfont, static_cast<size_t>(copied));
  return copied;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  if (text == nullptr || size == nullptr || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Cell cell = contextCell(state, *context);
  // Each character advances by the same cell width, so five characters in a 16-pixel font of
  // normal weight measure 40 x 16. The overhang of italic ink is not counted.
  size->cx = cell.width * count;
  size->cy = cell.height;
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) { return drawText(hdc, x, y, text, count); }

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // Checked here as well as in drawText, because the string below is built from text and text +
  // count before drawText runs.
  if (text == nullptr || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each byte becomes one code unit without a code page conversion. That is enough for the block
  // font, which only tells spaces from other characters.
  const std::u16string wide(text, text + count);
  return drawText(hdc, x, y, wide.c_str(), count);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) return CLR_INVALID;
  // The colour is stored as given and converted to the pixel layout only when text is drawn, so
  // the previous value comes back exactly as it was set.
  return std::exchange(context->textColour, color);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) return CLR_INVALID;
  return std::exchange(context->backColour, color);
}

int SetBkMode(HDC hdc, int mode) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::DeviceContext* context = state.contexts.find(hdc);
  // An unknown mode leaves the current one in place. 0 is neither TRANSPARENT nor OPAQUE, so it
  // cannot be mistaken for a previous mode.
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->backMode, mode);
}

int GetDeviceCaps(HDC hdc, int index) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) return 0;
  // The surface may be null; the sizes are then 0, while the resolution queries still answer
  // because they read only the context.
  const kvgdi::Surface* surface = kvgdi::sourceOf(state, hdc);
  switch (index) {
    case HORZRES: return surface ? surface->width : 0;
    case VERTRES: return surface ? surface->height : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return context->printerDpi != 0 ? context->printerDpi : kScreenDpi;
    default: return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t{number} * numerator;
  // Rounding works on magnitudes and the sign is put back afterwards, which rounds halves away
  // from zero: 5 x 1 / 2 gives (5 + 1) / 2 = 3, and -5 x 1 / 2 gives -3. Widening before std::abs
  // keeps INT32_MIN in range.
  const int64_t half = std::abs(int64_t{denominator}) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t magnitude = (std::abs(product) + half) / std::abs(int64_t{denominator});
  const int64_t result = negative ? -magnitude : magnitude;
  // -1 is also a possible true result, so a caller cannot recognise a failure from the value
  // alone.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
