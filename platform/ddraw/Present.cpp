// Present.cpp - copying the display's pixels under a window into the window's client pixels,
// with the shown overlays composed over them.
#include <algorithm>
#include <vector>

#include "platform/ddraw/DrawPixels.h"
#include "platform/ddraw/DrawState.h"
#include "platform/ddraw/Pixels.h"
#include "platform/gdi/dc.h"
#include "platform/user/window.h"

namespace kvddraw {

namespace {

// The raw value of a primary pixel of `bytes` bytes, as colour keys give it.
template <size_t bytes>
DWORD rawPixel(const uint8_t* at) {
  if constexpr (bytes == 2) return DWORD{at[0]} | DWORD{at[1]} << 8;
  return DWORD{at[0]} | DWORD{at[1]} << 8 | DWORD{at[2]} << 16;
}

// Writes source[columns[j]] without its top byte to out[j] where the primary pixel under it
// (`under`, pixels of `bytes` bytes) lies within `key`.
template <size_t bytes>
void composeKeyedRow(uint32_t* out, const uint32_t* source, const int64_t* columns, size_t count, const uint8_t* under,
                     const DDCOLORKEY& key) {
  for (size_t j = 0; j < count; ++j) {
    const DWORD value = rawPixel<bytes>(under + j * bytes);
    if (value >= key.dwColorSpaceLowValue && value <= key.dwColorSpaceHighValue)
      out[j] = source[columns[j]] & 0x00FFFFFFu;
  }
}

// The pixels of overlay row `row` at the source columns in use (ascending), as 0x00RRGGBB once
// their top byte is cleared: a 32-bit RGB row as it is, else converted into `converted`. A YUY2
// row, which converts whole SIMD steps at a time, and a row whose columns in use fill their range
// are converted over that range; a 16-bit row used sparsely only at the columns in use.
const uint32_t* overlayRow(const DDPIXELFORMAT& format, const uint8_t* row, int64_t left,
                           const std::vector<int64_t>& columns, std::vector<uint32_t>& converted) {
  const bool yuy2 = format.dwFlags & DDPF_FOURCC;
  if (!yuy2 && format.dwRGBBitCount == 32) return reinterpret_cast<const uint32_t*>(row) + left;
  const int64_t from = columns.front(), span = columns.back() + 1 - from;
  if (yuy2 || static_cast<int64_t>(columns.size()) >= span) {
    readRow(format, row, left + from, span, converted.data() + from);
  } else {
    for (const int64_t column : columns) converted[static_cast<size_t>(column)] = readPixel(format, row, left + column);
  }
  return converted.data();
}

// Composes `overlay` into `picture`, the width x height pixels of the primary at screen `origin`.
void compose(const Chain& primary, Chain& overlay, std::vector<uint32_t>& picture, POINT origin, int width,
             int height) {
  const RECT& dest = overlay.overlayDest;
  const RECT& src = overlay.overlaySource;
  const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw < 1 || dh < 1) return;
  const Surface& shown = *overlay.buffers.front();
  if (shown.locked) return;  // its pixels are being written; its Unlock or ReleaseDC presents again
  overlay.shownPixels = shown.pixels;
  // The overlay's columns [first, end) lie over both the window and the primary.
  const int64_t first = std::max<int64_t>({0, int64_t{origin.x} - dest.left, -int64_t{dest.left}});
  const int64_t end =
      std::min<int64_t>({dw, int64_t{origin.x} + width - dest.left, int64_t{primary.width} - dest.left});
  if (first >= end) return;
  thread_local std::vector<int64_t> columns;  // each column's pixel in the source row
  columns.clear();
  for (int64_t x = first; x < end; ++x) columns.push_back((2 * x + 1) * sw / (2 * dw));
  thread_local std::vector<uint32_t> convertedRow;
  convertedRow.resize(static_cast<size_t>(sw));
  const uint32_t* source = nullptr;  // the pixels of source row `sourceY`
  int64_t sourceY = -1;
  const DWORD bytes = primary.format.dwRGBBitCount / 8;
  const size_t count = columns.size();
  for (int64_t y = 0; y < dh; ++y) {
    const int64_t screenY = dest.top + y, row = screenY - origin.y;
    if (row < 0 || row >= height || screenY < 0 || screenY >= primary.height) continue;
    const int64_t sy = src.top + (2 * y + 1) * sh / (2 * dh);
    if (sy != sourceY) {
      source = overlayRow(overlay.format, shown.pixels.data() + sy * overlay.pitch, src.left, columns, convertedRow);
      sourceY = sy;
    }
    const uint8_t* under =
        primary.buffers.front()->pixels.data() + screenY * primary.pitch + (dest.left + first) * bytes;
    uint32_t* out = picture.data() + static_cast<size_t>(row) * width + (dest.left + first - origin.x);
    if (!overlay.overlayKeyed)
      for (size_t j = 0; j < count; ++j) out[j] = source[columns[j]] & 0x00FFFFFFu;
    else if (bytes == 2)
      composeKeyedRow<2>(out, source, columns.data(), count, under, overlay.overlayKey);
    else
      composeKeyedRow<4>(out, source, columns.data(), count, under, overlay.overlayKey);
  }
}

bool shownOn(const Chain* overlay, const Chain& primary) {
  return overlay->overlayShown && overlay->overlayOnto == &primary && overlay->generation == drawState().generation;
}

// Fills the primary's window picture: the width x height pixels of the primary at screen
// `origin` (0 off the primary) with the overlays shown on it composed over them.
void composeWindowPicture(Chain& chain, POINT origin, int width, int height) {
  const Surface& front = *chain.buffers.front();
  std::vector<uint32_t>& picture = chain.windowPicture;
  picture.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The window's columns [first, end) lie over the primary; the rest of the window shows 0.
  const int first = static_cast<int>(std::clamp<int64_t>(-int64_t{origin.x}, 0, width));
  const int end = static_cast<int>(std::clamp<int64_t>(int64_t{chain.width} - origin.x, first, width));
  for (int y = 0; y < height; ++y) {
    uint32_t* out = picture.data() + static_cast<size_t>(y) * width;
    const int64_t sy = int64_t{origin.y} + y;
    if (sy < 0 || sy >= chain.height || first == end) {
      std::fill_n(out, width, 0u);
      continue;
    }
    std::fill_n(out, first, 0u);
    readRow(chain.format, front.pixels.data() + sy * chain.pitch, origin.x + first, end - first, out + first);
    std::fill_n(out + end, width - end, 0u);
  }
  for (Chain* overlay : drawState().overlays)
    if (shownOn(overlay, chain)) compose(chain, *overlay, picture, origin, width, height);
}

}  // namespace

bool frontChanged(const Chain& chain) { return chain.primary || chain.shownPixels != chain.buffers.front()->pixels; }

void present(Chain& chain) {
  if (!chain.primary) {
    if (chain.overlayShown && chain.overlayOnto != nullptr) present(*chain.overlayOnto);
    return;
  }
  if (chain.clipper == nullptr || chain.clipper->window() == 0) return;
  const HWND window = chain.clipper->window();
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return;
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width < 1 || height < 1) return;
  const std::vector<Chain*>& overlays = drawState().overlays;
  const bool overlaid =
      std::any_of(overlays.begin(), overlays.end(), [&chain](const Chain* overlay) { return shownOn(overlay, chain); });
  const bool inside = origin.x >= 0 && origin.y >= 0 && int64_t{origin.x} + width <= chain.width &&
                      int64_t{origin.y} + height <= chain.height;
  // A window wholly on a 32-bit primary with no overlay shows the primary's own pixels: they are
  // copied straight from the primary, without composing a picture first.
  const bool direct = !overlaid && inside && chain.format.dwRGBBitCount == 32;
  if (!direct) composeWindowPicture(chain, origin, width, height);
  const HDC dc = GetDC(window);
  if (dc == 0) return;
  if (direct)
    drawRgbArea(dc, width, height, reinterpret_cast<const uint32_t*>(chain.buffers.front()->pixels.data()),
                chain.pitch / 4, static_cast<int>(chain.height), origin.x, origin.y);
  else
    drawPixels(dc, width, height, chain.windowPicture.data());
  ReleaseDC(window, dc);
}

}  // namespace kvddraw
