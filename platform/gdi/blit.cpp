// blit.cpp - stretched copies between contexts and from DIBs.
#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/ColourBytes.h"
#include "platform/gdi/GdiState.h"
#include "platform/gdi/HalveRow_twins.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// Pixels to read from: row y starts at top + y * pitch (pitch in pixels, negative for rows stored
// bottom row first).
struct PixelSource {
  const uint32_t* top;
  ptrdiff_t pitch;
  int width;
  int height;
};

// The functions below take each source pixel as pixel & keep: all of it, or its colour bytes.
constexpr uint32_t kWholePixel = ~0u;
constexpr uint32_t kColourBytes = 0x00FFFFFFu;

// Copies `count` pixels.
template <uint32_t keep>
void copyPixels(uint32_t* out, const uint32_t* in, size_t count) {
  static_assert(keep == kWholePixel || keep == kColourBytes);
  if constexpr (keep == kWholePixel)
    std::memcpy(out, in, count * sizeof *out);
  else
    kvgdi::copyColourBytes(in, count, out);
}

// A rectangle's extent along one axis, as the first pixel and a count.
struct Span {
  int64_t start;
  int64_t length;
  bool reversed;
};

Span spanOf(int origin, int extent) {
  if (extent >= 0) return {origin, extent, false};
  return {int64_t{origin} + extent, -int64_t{extent}, true};
}

// The source index under the centre of destination pixel `index` of `destination`.
int64_t sourceIndex(int64_t index, const Span& source, const Span& destination) {
  const int64_t k = source.reversed != destination.reversed ? destination.length - 1 - index : index;
  return source.start + (2 * k + 1) * source.length / (2 * destination.length);
}

// The destination columns [first, end) whose source column lies inside the source, and for each
// its source column (`source[j - first]`). Source columns run monotonically with destination
// columns, so the columns left out lie at either end.
struct ColumnMap {
  int64_t first = 0;
  int64_t end = 0;
  bool contiguous = false;  // source column = source[0] + (j - first): rows are copied whole
  bool halving = false;     // source column = source[0] + 2 * (j - first)
  int64_t factor = 0;       // > 1: source column = sx.start + j / factor (an exact enlargement)
  std::vector<int32_t> source;
};

void mapColumns(const Span& sx, const Span& dx, int64_t firstColumn, int64_t endColumn, int sourceWidth,
                ColumnMap& map) {
  map.source.clear();
  map.first = endColumn;
  map.end = endColumn;
  for (int64_t j = firstColumn; j < endColumn; ++j) {
    const int64_t x = sourceIndex(j, sx, dx);
    if (x < 0 || x >= sourceWidth) continue;
    if (map.source.empty()) map.first = j;
    map.source.push_back(static_cast<int32_t>(x));
    map.end = j + 1;
  }
  map.contiguous = sx.length == dx.length && sx.reversed == dx.reversed;
  map.halving = sx.length == 2 * dx.length && sx.reversed == dx.reversed;
  const bool multiple = sx.reversed == dx.reversed && dx.length > sx.length && dx.length % sx.length == 0;
  map.factor = multiple ? dx.length / sx.length : 0;
}

// Writes each of the source pixels from `in` `factor` times into `out`, `count` pixels in all,
// the first pixel's copies starting at `phase` (its earlier ones are clipped).
template <uint32_t keep>
void widenRow(uint32_t* out, const uint32_t* in, size_t count, int64_t factor, int64_t phase) {
  size_t j = 0;
  if (phase != 0) {
    const uint32_t value = *in++ & keep;
    for (; phase < factor && j < count; ++phase) out[j++] = value;
  }
  const size_t group = static_cast<size_t>(factor);
  if (group == 2) {
    for (; j + 2 <= count; j += 2, ++in) out[j] = out[j + 1] = *in & keep;
  } else {
    for (; j + group <= count; j += group, ++in) std::fill_n(out + j, group, *in & keep);
  }
  if (j < count) std::fill_n(out + j, count - j, *in & keep);
}

template <uint32_t keep>
void stretch(const PixelSource& source, const Span& sx, const Span& sy, kvgdi::Surface& target, const Span& dx,
             const Span& dy) {
  if (sx.length == 0 || sy.length == 0 || dx.length == 0 || dy.length == 0) return;
  const int64_t firstRow = std::max<int64_t>(0, -dy.start);
  const int64_t endRow = std::min<int64_t>(dy.length, target.height - dy.start);
  const int64_t firstColumn = std::max<int64_t>(0, -dx.start);
  const int64_t endColumn = std::min<int64_t>(dx.length, target.width - dx.start);
  thread_local ColumnMap columns;
  mapColumns(sx, dx, firstColumn, endColumn, source.width, columns);
  const size_t count = columns.source.size();
  if (count == 0) return;
  const int32_t* map = columns.source.data();
  const int64_t rows = endRow - firstRow;
  if (columns.contiguous && sy.length == dy.length && sy.reversed == dy.reversed && source.pitch == source.width &&
      static_cast<int64_t>(count) == source.width && static_cast<int64_t>(count) == target.width &&
      sy.start + firstRow >= 0 && sy.start + endRow <= source.height) {
    // Whole rows on both sides, one under the other: one copy of the block.
    copyPixels<keep>(target.pixels.data() + (dy.start + firstRow) * target.width,
                     source.top + (sy.start + firstRow) * source.pitch + map[0], static_cast<size_t>(rows) * count);
    return;
  }
  const uint32_t* previousOut = nullptr;
  int64_t previousY = -1;
  for (int64_t i = firstRow; i < endRow; ++i) {
    const int64_t y = sourceIndex(i, sy, dy);
    if (y < 0 || y >= source.height) continue;
    uint32_t* out = target.pixels.data() + (dy.start + i) * target.width + dx.start + columns.first;
    if (y == previousY) {
      std::memcpy(out, previousOut, count * sizeof *out);  // a repeated source row
    } else if (columns.contiguous) {
      copyPixels<keep>(out, source.top + y * source.pitch + map[0], count);
    } else if (columns.halving) {
      kvgdi::halveRow_sse2(source.top + y * source.pitch + map[0], count, keep, out);
    } else if (columns.factor > 1) {
      widenRow<keep>(out, source.top + y * source.pitch + map[0], count, columns.factor,
                     columns.first % columns.factor);
    } else {
      const uint32_t* in = source.top + y * source.pitch;
      for (size_t j = 0; j < count; ++j) out[j] = in[map[j]] & keep;
    }
    previousY = y;
    previousOut = out;
  }
}

// Whether drawing the source spans into the destination spans writes every pixel of a target of
// `width` x `height`: the destination covers it and every pixel of it maps into the source.
bool coversWhole(const Span& sx, const Span& sy, int sourceWidth, int sourceHeight, const Span& dx, const Span& dy,
                 int width, int height) {
  return sx.length > 0 && sy.length > 0 && sx.start >= 0 && sx.start + sx.length <= sourceWidth && sy.start >= 0 &&
         sy.start + sy.length <= sourceHeight && dx.start <= 0 && dx.start + dx.length >= width && dy.start <= 0 &&
         dy.start + dy.length >= height;
}

// Whether `info` is BI_BITFIELDS with the masks of 8-8-8 RGB, which follow the 40-byte header.
bool colourMasks(const BITMAPINFO& info) {
  if (info.bmiHeader.biCompression != BI_BITFIELDS) return false;
  DWORD masks[3];
  std::memcpy(masks, reinterpret_cast<const uint8_t*>(&info) + sizeof(BITMAPINFOHEADER), sizeof masks);
  return masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
}

bool supportedRop(DWORD rop) {
  if (rop == SRCCOPY) return true;
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace

BOOL StretchBlt(HDC destination, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Surface* from = kvgdi::sourceOf(state, source);
  const kvgdi::Surface* seen = kvgdi::sourceOf(state, destination);
  if (seen == nullptr || from == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!supportedRop(rop)) return FALSE;
  const Span sx = spanOf(xSrc, widthSrc), sy = spanOf(ySrc, heightSrc);
  const Span dx = spanOf(xDest, widthDest), dy = spanOf(yDest, heightDest);
  kvgdi::Surface* target = kvgdi::targetOf(
      state, destination,
      from != seen && coversWhole(sx, sy, from->width, from->height, dx, dy, seen->width, seen->height));
  // A copy within one surface reads the pixels as they were before it.
  std::vector<uint32_t> before;
  if (from == target) before = from->pixels;
  const PixelSource pixels{from == target ? before.data() : from->pixels.data(), from->width, from->width,
                           from->height};
  stretch<kWholePixel>(pixels, sx, sy, *target, dx, dy);
  return TRUE;
}

int StretchDIBits(HDC destination, int xDest, int yDest, int widthDest, int heightDest, int xSrc, int ySrc,
                  int widthSrc, int heightSrc, const void* bits, const BITMAPINFO* info, UINT /*usage*/, DWORD rop) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  ++state.stretchDIBitsCalls;
  const kvgdi::Surface* seen = kvgdi::sourceOf(state, destination);
  if (seen == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (bits == nullptr || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 ||
      (header.biCompression != BI_RGB && !colourMasks(*info)) || header.biWidth < 1 || header.biHeight == 0 ||
      header.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!supportedRop(rop)) return 0;
  const int height = std::abs(header.biHeight);
  const auto* rows = static_cast<const uint32_t*>(bits);
  const bool bottomUp = header.biHeight > 0;
  const PixelSource pixels{bottomUp ? rows + static_cast<ptrdiff_t>(height - 1) * header.biWidth : rows,
                           bottomUp ? -ptrdiff_t{header.biWidth} : ptrdiff_t{header.biWidth}, header.biWidth, height};
  const Span sx = spanOf(xSrc, widthSrc), dx = spanOf(xDest, widthDest), dy = spanOf(yDest, heightDest);
  Span sy = spanOf(ySrc, heightSrc);
  if (bottomUp) sy.start = height - (sy.start + sy.length);  // measured from the bottom row
  kvgdi::Surface* target = kvgdi::targetOf(
      state, destination, coversWhole(sx, sy, header.biWidth, height, dx, dy, seen->width, seen->height));
  if (header.biCompression == BI_RGB)
    stretch<kWholePixel>(pixels, sx, sy, *target, dx, dy);
  else
    stretch<kColourBytes>(pixels, sx, sy, *target, dx, dy);
  return std::abs(heightSrc);
}
