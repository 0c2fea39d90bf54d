// blit.cpp - stretched copies between contexts and from DIBs.
#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/lasterror.h"
#include "platform/kernel/winerror.h"

namespace {

// Pixels to read from: row y starts at top + y * pitch (pitch in pixels, negative for rows stored
// bottom row first).
struct PixelSource {
  const uint32_t* top;
  ptrdiff_t pitch;
  int width;
  int height;
};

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

void stretch(const PixelSource& source, const Span& sx, const Span& sy, kvgdi::Surface& target, const Span& dx,
             const Span& dy) {
  if (sx.length == 0 || sy.length == 0 || dx.length == 0 || dy.length == 0) return;
  const int64_t firstRow = std::max<int64_t>(0, -dy.start);
  const int64_t endRow = std::min<int64_t>(dy.length, target.height - dy.start);
  const int64_t firstColumn = std::max<int64_t>(0, -dx.start);
  const int64_t endColumn = std::min<int64_t>(dx.length, target.width - dx.start);
  if (firstColumn >= endColumn) return;
  // Unstretched and unmirrored, destination column j reads source column sx.start + j: rows copy
  // as runs. Otherwise each destination column's source column is found once (-1: outside).
  const bool straight = sx.length == dx.length && sx.reversed == dx.reversed;
  const int64_t runStart = std::max(firstColumn, -sx.start);
  const int64_t runEnd = std::min<int64_t>(endColumn, source.width - sx.start);
  std::vector<int64_t> columns;
  if (!straight) {
    columns.resize(static_cast<size_t>(endColumn - firstColumn));
    for (int64_t j = firstColumn; j < endColumn; ++j) {
      const int64_t x = sourceIndex(j, sx, dx);
      columns[static_cast<size_t>(j - firstColumn)] = x >= 0 && x < source.width ? x : -1;
    }
  }
  for (int64_t i = firstRow; i < endRow; ++i) {
    const int64_t y = sourceIndex(i, sy, dy);
    if (y < 0 || y >= source.height) continue;
    const uint32_t* in = source.top + y * source.pitch;
    uint32_t* out = target.pixels.data() + (dy.start + i) * target.width + dx.start;
    if (straight) {
      if (runStart < runEnd) std::copy(in + sx.start + runStart, in + sx.start + runEnd, out + runStart);
      continue;
    }
    for (int64_t j = firstColumn; j < endColumn; ++j) {
      const int64_t x = columns[static_cast<size_t>(j - firstColumn)];
      if (x >= 0) out[j] = in[x];
    }
  }
}

bool supportedRop(DWORD rop) {
  if (rop == SRCCOPY) return true;
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace

BOOL StretchBlt(HDC destination, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc,
                int ySrc, int widthSrc, int heightSrc, DWORD rop) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Surface* target = kvgdi::targetOf(state, destination);
  const kvgdi::Surface* from = kvgdi::targetOf(state, source);
  if (target == nullptr || from == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!supportedRop(rop)) return FALSE;
  // A copy within one surface reads the pixels as they were before it.
  std::vector<uint32_t> before;
  if (from == target) before = from->pixels;
  const PixelSource pixels{from == target ? before.data() : from->pixels.data(), from->width, from->width,
                           from->height};
  stretch(pixels, spanOf(xSrc, widthSrc), spanOf(ySrc, heightSrc), *target, spanOf(xDest, widthDest),
          spanOf(yDest, heightDest));
  return TRUE;
}

int StretchDIBits(HDC destination, int xDest, int yDest, int widthDest, int heightDest, int xSrc, int ySrc,
                  int widthSrc, int heightSrc, const void* bits, const BITMAPINFO* info, UINT /*usage*/,
                  DWORD rop) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Surface* target = kvgdi::targetOf(state, destination);
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (bits == nullptr || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
      header.biWidth < 1 || header.biHeight == 0 || header.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!supportedRop(rop)) return 0;
  const int height = std::abs(header.biHeight);
  const auto* rows = static_cast<const uint32_t*>(bits);
  const bool bottomUp = header.biHeight > 0;
  const PixelSource pixels{bottomUp ? rows + static_cast<ptrdiff_t>(height - 1) * header.biWidth : rows,
                           bottomUp ? -ptrdiff_t{header.biWidth} : ptrdiff_t{header.biWidth}, header.biWidth,
                           height};
  Span sy = spanOf(ySrc, heightSrc);
  if (bottomUp) sy.start = height - (sy.start + sy.length);  // measured from the bottom row
  stretch(pixels, spanOf(xSrc, widthSrc), sy, *target, spanOf(xDest, widthDest), spanOf(yDest, heightDest));
  return std::abs(heightSrc);
}
