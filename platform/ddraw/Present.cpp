// Present.cpp - composing the display's pixels under a window, with the shown overlays over them,
// straight into the window's client pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ddraw/DrawState.h"
#include "platform/ddraw/Pixels.h"
#include "platform/gdi/HalveRow_twins.h"
#include "platform/gdi/PaintInPlace.h"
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

bool inKey(DWORD value, const DDCOLORKEY& key) {
  return value >= key.dwColorSpaceLowValue && value <= key.dwColorSpaceHighValue;
}

// Writes source[columns[j]] without its top byte to out[j] where the primary pixel under it
// (`under`, pixels of `bytes` bytes) lies within `key`.
template <size_t bytes>
void composeKeyedRow(uint32_t* out, const uint32_t* source, const int64_t* columns, size_t count, const uint8_t* under,
                     const DDCOLORKEY& key) {
  for (size_t j = 0; j < count; ++j) {
    if (inKey(rawPixel<bytes>(under + j * bytes), key)) out[j] = source[columns[j]] & 0x00FFFFFFu;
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

bool shownOn(const Chain* overlay, const Chain& primary) {
  return overlay->overlayShown && overlay->overlayOnto == &primary && overlay->generation == drawState().generation;
}

// Pixels shown over a primary's, `source` of them stretched onto `dest` (screen): an overlay's
// front, or a blit's source drawn straight into the window.
struct Layer {
  const Surface& surface;
  const Chain& chain;  // the surface's
  RECT source, dest;
  bool keyed;  // shown only where the primary holds `key`
  DDCOLORKEY key;
};

// A layer composed row by row over the primary's pixels in the rows of a window at screen
// `origin`, `width` pixels wide.
class LayerRows {
 public:
  // `alone`: no other layer is drawn over the window; `checkTops`: notes whether a source pixel
  // read has a bit of its top byte set (32-bit RGB sources only).
  LayerRows(const Chain& primary, const Layer& layer, POINT origin, int width, bool alone, bool checkTops)
      : primary(primary), layer(layer), dest(layer.dest), src(layer.source), alone(alone), checkTops(checkTops) {
    dw = dest.right - dest.left;
    dh = dest.bottom - dest.top;
    sw = src.right - src.left;
    sh = src.bottom - src.top;
    if (dw < 1 || dh < 1) return;
    // The layer's columns [first, end) lie over both the window and the primary.
    const int64_t first = std::max<int64_t>({0, int64_t{origin.x} - dest.left, -int64_t{dest.left}});
    const int64_t end =
        std::min<int64_t>({dw, int64_t{origin.x} + width - dest.left, int64_t{primary.width} - dest.left});
    if (first >= end) return;
    for (int64_t x = first; x < end; ++x) columns.push_back((2 * x + 1) * sw / (2 * dw));
    converted.resize(static_cast<size_t>(sw));
    halved = std::adjacent_find(columns.begin(), columns.end(),
                                [](int64_t left, int64_t right) { return right - left != 2; }) == columns.end();
    windowLeft = dest.left + first - origin.x;
    screenLeft = dest.left + first;
    // A keyed layer over a colour fill in its key shows over all of it.
    const RECT& solid = primary.solidArea;
    const int64_t right = screenLeft + static_cast<int64_t>(columns.size());
    if (layer.keyed && inKey(primary.solidValue, layer.key) && solid.left <= screenLeft && right <= solid.right) {
      solidTop = solid.top;
      solidBottom = solid.bottom;
    }
  }

  // Whether the layer writes every pixel of the window's columns [from, to) of screen row
  // `screenY`, so that the primary's pixels there are not seen.
  bool hides(int64_t screenY, int64_t from, int64_t to) const {
    return opaqueAt(screenY) && windowLeft <= from && windowLeft + static_cast<int64_t>(columns.size()) >= to;
  }

  // Composes the layer into `row`, the window's row at screen row `screenY` (0 <= screenY <
  // primary height), which holds the primary's pixels wherever the layer does not hide them.
  void compose(int64_t screenY, uint32_t* row) {
    const int64_t y = screenY - dest.top;
    if (columns.empty() || y < 0 || y >= dh) return;
    const int64_t sy = src.top + (2 * y + 1) * sh / (2 * dh);
    const uint8_t* sourceRow = layer.surface.pixels.data() + sy * layer.chain.pitch;
    uint32_t* out = row + windowLeft;
    const size_t count = columns.size();
    if (sy != sourceY && checkTops)
      topsSet =
          topsSet || !topBytesClear(sourceRow + (src.left + columns.front()) * 4, columns.back() + 1 - columns.front());
    if (opaqueAt(screenY)) {
      // Nothing else is drawn over the row this layer wrote last: a repeated source row is a copy.
      if (alone && sy == sourceY && lastOut != nullptr) {
        std::memcpy(out, lastOut, count * sizeof *out);
      } else if (sw == dw) {
        readRow(layer.chain.format, sourceRow, src.left + columns.front(), static_cast<int64_t>(count), out);
      } else {
        const uint32_t* picked = rowOf(sy, sourceRow);
        if (halved)
          kvgdi::halveRow_sse2(picked + columns.front(), count, 0x00FFFFFFu, out);
        else
          for (size_t j = 0; j < count; ++j) out[j] = picked[columns[j]] & 0x00FFFFFFu;
      }
      sourceY = sy;
      lastOut = out;
      return;
    }
    sourceY = sy;
    lastOut = nullptr;
    const uint32_t* picked = rowOf(sy, sourceRow);
    const size_t bytes = primary.format.dwRGBBitCount / 8;
    const uint8_t* under = primary.buffers.front()->pixels.data() + screenY * primary.pitch + screenLeft * bytes;
    if (bytes == 2)
      composeKeyedRow<2>(out, picked, columns.data(), count, under, layer.key);
    else
      composeKeyedRow<4>(out, picked, columns.data(), count, under, layer.key);
  }

  bool readTopBytesSet() const { return topsSet; }

 private:
  // The pixels of source row `sy` at `sourceRow`, as overlayRow gives them, converted once.
  const uint32_t* rowOf(int64_t sy, const uint8_t* sourceRow) {
    if (sy != convertedY) {
      source = overlayRow(layer.chain.format, sourceRow, src.left, columns, converted);
      convertedY = sy;
    }
    return source;
  }

  // Whether the layer shows at every column of screen row `screenY` that it covers.
  bool opaqueAt(int64_t screenY) const {
    return !columns.empty() && screenY >= dest.top && screenY < dest.bottom &&
           (!layer.keyed || (screenY >= solidTop && screenY < solidBottom));
  }

  const Chain& primary;
  const Layer& layer;
  const RECT dest, src;
  const bool alone, checkTops;
  int64_t dw = 0, dh = 0, sw = 0, sh = 0;
  std::vector<int64_t> columns;  // each column's pixel in the source row, from the first one shown
  std::vector<uint32_t> converted;
  int64_t windowLeft = 0, screenLeft = 0;  // where the first column shown lies
  int64_t solidTop = 0, solidBottom = 0;   // the rows where a keyed layer lies on its key fill
  int64_t sourceY = -1;                    // the source row composed last
  int64_t convertedY = -1;                 // the source row `source` holds
  const uint32_t* source = nullptr;        // overlayRow's pixels of row convertedY
  const uint32_t* lastOut = nullptr;       // the window's pixels of row sourceY, where opaque
  bool halved = false;                     // each column two source pixels on from the one before
  bool topsSet = false;
};

// Writes the window's pixels: those of the primary at screen `origin` (0 off the primary) with
// `layers` composed over them in order. Returns whether a source pixel read of the layer
// `checked` (null for none) has a bit of its top byte set.
bool composeWindow(const Chain& chain, POINT origin, const kvgdi::PixelRows& window, const std::vector<Layer>& layers,
                   const Layer* checked) {
  const int width = window.width, height = window.height;
  std::vector<LayerRows> rows;
  rows.reserve(layers.size());
  for (const Layer& layer : layers)
    rows.emplace_back(chain, layer, origin, width, layers.size() == 1, &layer == checked);
  const uint8_t* front = chain.buffers.front()->pixels.data();
  // The window's columns [first, end) lie over the primary; the rest of the window shows 0.
  const int first = static_cast<int>(std::clamp<int64_t>(-int64_t{origin.x}, 0, width));
  const int end = static_cast<int>(std::clamp<int64_t>(int64_t{chain.width} - origin.x, first, width));
  for (int y = 0; y < height; ++y) {
    uint32_t* out = window.pixels + static_cast<size_t>(y) * width;
    const int64_t sy = int64_t{origin.y} + y;
    if (sy < 0 || sy >= chain.height || first == end) {
      std::fill_n(out, width, 0u);
      continue;
    }
    std::fill_n(out, first, 0u);
    std::fill_n(out + end, width - end, 0u);
    if (std::none_of(rows.begin(), rows.end(), [&](const LayerRows& layer) { return layer.hides(sy, first, end); }))
      readRow(chain.format, front + sy * chain.pitch, origin.x + first, end - first, out + first);
    for (LayerRows& layer : rows) layer.compose(sy, out);
  }
  return std::any_of(rows.begin(), rows.end(), [](const LayerRows& layer) { return layer.readTopBytesSet(); });
}

// The overlays shown on `primary` as layers, in the order they were made, each noting the pixels
// it shows (shownPixels). A locked overlay's pixels are being written and are left out: its
// Unlock or ReleaseDC presents again.
std::vector<Layer> overlayLayers(const Chain& primary) {
  std::vector<Layer> layers;
  for (Chain* overlay : drawState().overlays) {
    const Surface& shown = *overlay->buffers.front();
    if (!shownOn(overlay, primary) || shown.locked) continue;
    overlay->shownPixels = shown.pixels;
    layers.push_back(
        {shown, *overlay, overlay->overlaySource, overlay->overlayDest, overlay->overlayKeyed, overlay->overlayKey});
  }
  return layers;
}

// Composes `layers` over the primary into its window; `lent` and `at`, when not null, get the
// window's pixels as painted and its screen origin. Returns false when there was no window to
// paint, else whether no source pixel read of the layer `checked` has a bit of its top byte set.
bool paintWindow(Chain& chain, const std::vector<Layer>& layers, const Layer* checked, kvgdi::LentPixels* lent,
                 POINT* at) {
  if (chain.clipper == nullptr || chain.clipper->window() == 0) return false;
  const HWND window = chain.clipper->window();
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return false;
  if (client.right - client.left < 1 || client.bottom - client.top < 1) return false;
  const HDC dc = GetDC(window);
  if (dc == 0) return false;
  bool topsSet = false;
  const bool painted = kvgdi::paintInPlace(
      dc, true,
      [&](const kvgdi::PixelRows& pixels) { topsSet = composeWindow(chain, origin, pixels, layers, checked); }, lent);
  ReleaseDC(window, dc);
  if (at != nullptr) *at = origin;
  return painted && !topsSet;
}

}  // namespace

bool frontChanged(const Chain& chain) { return chain.primary || chain.shownPixels != chain.buffers.front()->pixels; }

bool overlaid(const Chain& primary) {
  const std::vector<Chain*>& overlays = drawState().overlays;
  return std::any_of(overlays.begin(), overlays.end(), [&](const Chain* overlay) { return shownOn(overlay, primary); });
}

void present(Chain& chain) {
  if (!chain.primary) {
    if (chain.overlayShown && chain.overlayOnto != nullptr) present(*chain.overlayOnto);
    return;
  }
  settle(chain);
  paintWindow(chain, overlayLayers(chain), nullptr, nullptr, nullptr);
}

bool presentBlit(Chain& primary, const Surface& source, const RECT& from, const RECT& onto) {
  const std::vector<Layer> layers{{source, source.chain(), from, onto, false, {}}};
  Chain::WindowHeld held{};
  if (!paintWindow(primary, layers, &layers.front(), &held.window, &held.origin)) return false;
  // The pixels held are the blit's within the window.
  const LONG windowRight = held.origin.x + held.window.width, windowBottom = held.origin.y + held.window.height;
  held.area = {std::max({onto.left, held.origin.x, LONG{0}}), std::max({onto.top, held.origin.y, LONG{0}}),
               std::min({onto.right, windowRight, static_cast<LONG>(primary.width)}),
               std::min({onto.bottom, windowBottom, static_cast<LONG>(primary.height)})};
  primary.heldInWindow = std::move(held);
  return true;
}

}  // namespace kvddraw
