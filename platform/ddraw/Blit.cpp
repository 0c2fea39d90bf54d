// Blit.cpp - Blt: colour fills and stretched copies, YUY2 to RGB conversion, and the clipping of
// a primary destination to its clipper's window.
#include <algorithm>
#include <cstring>

#include "platform/ddraw/DrawState.h"
#include "platform/ddraw/Pixels.h"
#include "platform/user/window.h"

namespace kvddraw {

namespace {

// Fills a surface with a colour or copies another surface into it, scaling and converting as
// needed, all under the driver mutex. Blt settles the destination first, clipping it when a
// primary has a clipper window, and then takes the fill or the copy branch. Rectangles exclude
// their right and bottom edges. For buffer 0, frontWritten is called before the pixels change, and
// present follows at the end if frontChanged asks for it and the window has not already received
// the blit.
RECT wholeOf(const Chain& chain) { return {0, 0, static_cast<LONG>(chain.width), static_cast<LONG>(chain.height)}; }

bool inside(const RECT& area, const RECT& bounds) {
  return area.left >= bounds.left && area.top >= bounds.top && area.right <= bounds.right &&
         area.bottom <= bounds.bottom;
}

RECT intersection(const RECT& a, const RECT& b) {
  RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (both.left >= both.right || both.top >= both.bottom) both = RECT{};
  return both;
}

bool isEmpty(const RECT& area) { return area.left >= area.right || area.top >= area.bottom; }

// The client area of the clipper's window in screen coordinates; false without a window.
bool clipWindowOf(const Chain& chain, RECT* area) {
  if (!chain.primary || chain.clipper == nullptr || chain.clipper->window() == 0) return false;
  const HWND window = chain.clipper->window();
  RECT client{};
  POINT origin{0, 0};
  // The client rectangle gives only the size; ClientToScreen gives the position. A window
  // destroyed since it was set counts as no window.
  if (!IsWindow(window) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return false;
  *area = {origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
  return true;
}

// The colour masks take no part: two RGB formats of equal depth count as the same and are copied
// byte for byte.
bool sameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  return a.dwFlags == b.dwFlags && a.dwRGBBitCount == b.dwRGBBitCount && a.dwFourCC == b.dwFourCC;
}

// Pixel j of `row` becomes pixel columns[j] of `source`, pixels being `bytes` wide.
template <size_t bytes>
void pickColumns(const uint8_t* source, const int64_t* columns, size_t count, uint8_t* row) {
  for (size_t j = 0; j < count; ++j) std::memcpy(row + j * bytes, source + columns[j] * bytes, bytes);
}

}  // namespace

HRESULT Surface::Blt(RECT* destRect, LPDIRECTDRAWSURFACE2 source, RECT* sourceRect, DWORD flags, LPDDBLTFX fx) {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  Chain& chain = *ownerChain;
  // SetDisplayMode and loseDDrawSurfaces raise the state's generation, so a chain stamped with an
  // earlier number is refused here.
  if (chain.generation != state.generation) return DDERR_SURFACELOST;
  // `dest` is where the whole blit goes, `drawn` the part of it that is written.
  const RECT dest = destRect ? *destRect : wholeOf(chain);
  if (isEmpty(dest)) return DDERR_INVALIDRECT;
  RECT drawn = dest;
  RECT window{};
  // With a clip window the destination may reach past the surface, since only the common part is
  // written. Without one it must fit entirely.
  if (clipWindowOf(chain, &window))
    drawn = intersection(intersection(dest, wholeOf(chain)), window);
  else if (!inside(dest, wholeOf(chain)))
    return DDERR_INVALIDRECT;
  if (locked) return DDERR_SURFACEBUSY;
  const DWORD bytes = chain.format.dwRGBBitCount / 8;
  const LONG pitch = chain.pitch;
  bool presented = false;
  if (flags & DDBLT_COLORFILL) {
    if (fx == nullptr || fx->dwSize != sizeof *fx) return DDERR_INVALIDPARAMS;
    if (index == 0) frontWritten(chain, drawn, true);
    for (LONG y = drawn.top; y < drawn.bottom; ++y)
      for (LONG x = drawn.left; x < drawn.right; ++x)
        for (DWORD b = 0; b < bytes; ++b) pixels[y * pitch + x * bytes + b] = BYTE(fx->dwFillColor >> (8 * b));
    if (index == 0 && chain.primary) {
      chain.solidArea = drawn;
      // Keeps just the colour bits: a 32-bit fill of 0x12345678 is remembered as 0x345678.
      chain.solidValue = fx->dwFillColor & (bytes == 2 ? 0xFFFFu : 0xFFFFFFu);
    }
  } else {
    if (source == nullptr) return DDERR_INVALIDPARAMS;
    auto* from = static_cast<Surface*>(source);
    Chain& fromChain = from->chain();
    if (fromChain.generation != state.generation) return DDERR_SURFACELOST;
    const bool same = sameFormat(fromChain.format, chain.format);
    // Between differing formats, only a readable FourCC source into a writable destination is
    // converted; two RGB depths do not mix.
    const bool converted =
        (fromChain.format.dwFlags & DDPF_FOURCC) && readableFormat(fromChain.format) && writableFormat(chain.format);
    if (!same && !converted) return DDERR_INVALIDPIXELFORMAT;
    if (from->locked) return DDERR_SURFACEBUSY;
    RECT src = sourceRect ? *sourceRect : wholeOf(fromChain);
    if (isEmpty(src) || !inside(src, wholeOf(fromChain))) return DDERR_INVALIDRECT;
    settle(fromChain);
    if (index == 0) frontWritten(chain, drawn, true);
    // Onto a 32-bit primary's window with no overlay, the pixels go straight into the window.
    if (index == 0 && chain.primary && chain.format.dwRGBBitCount == 32 && same && from != this && !isEmpty(drawn) &&
        clipWindowOf(chain, &window) && !overlaid(chain)) {
      // On true this method returns without writing `pixels` itself. On false the copy below still
      // runs, and `presented` keeps the last step from presenting a second time.
      if (presentBlit(chain, *from, src, dest)) return DD_OK;
      presented = true;  // the window shows the blit; the front is written below
    }
    const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    // A blit of a surface onto itself reads from a copy, so that overlapping areas stay exact.
    std::vector<uint8_t> selfCopy;
    if (from == this) selfCopy = pixels;
    const std::vector<uint8_t>& copied = from == this ? selfCopy : from->pixels;
    const int64_t firstColumn = drawn.left - dest.left, endColumn = drawn.right - dest.left;
    // Kept per thread so that its capacity is reused from one blit to the next.
    thread_local std::vector<int64_t> columnTable;
    std::vector<int64_t>& columns = columnTable;
    columns.clear();
    // Samples at the centre of each destination pixel. Shrinking 4 columns to 2 picks 1 and 3;
    // stretching 2 to 4 picks 0, 0, 1, 1. The largest x is dw - 1, so the result stays below
    // src.right. Counting from the unclipped `dest` keeps the scale unchanged when part of the
    // blit is clipped away.
    for (int64_t x = firstColumn; x < endColumn; ++x) columns.push_back(src.left + (2 * x + 1) * sw / (2 * dw));
    const int64_t* map = columns.data();
    const size_t count = columns.size();
    // At equal widths the formula reduces to src.left + x, so the columns are consecutive and a
    // row can be copied in one piece from map[0]. When `drawn` is empty the row loop does not run,
    // so map[0] is read only if a column exists.
    const bool wholeRows = same && sw == dw;
    const size_t rowBytes = count * bytes;
    const uint8_t* previousRow = nullptr;
    int64_t previousSy = -1;
    for (int64_t y = drawn.top - dest.top; y < drawn.bottom - dest.top; ++y) {
      const int64_t sy = src.top + (2 * y + 1) * sh / (2 * dh);
      const uint8_t* sourceRow = &copied[sy * fromChain.pitch];
      uint8_t* row = &pixels[(dest.top + y) * pitch + drawn.left * bytes];
      // Stretching in height repeats source rows, so the finished row above is copied instead of
      // being picked or converted again. The initial -1 matches no row, as src.top is at least 0.
      if (sy == previousSy)
        std::memcpy(row, previousRow, rowBytes);
      else if (wholeRows)
        std::memcpy(row, sourceRow + map[0] * bytes, rowBytes);
      else if (same && bytes == 4)
        pickColumns<4>(sourceRow, map, count, row);
      else if (same)
        pickColumns<2>(sourceRow, map, count, row);
      else
        for (size_t j = 0; j < count; ++j)
          writePixel(chain.format, row + j * bytes, readPixel(fromChain.format, sourceRow, map[j]));
      previousSy = sy;
      previousRow = row;
    }
  }
  if (index == 0 && !presented && frontChanged(chain)) present(chain);
  return DD_OK;
}

}  // namespace kvddraw
