// downscale121.cpp - 1-2-1 halving, plain and interlace-aware.
#include "kvapi/KVKBase/downscale121.h"

#include <algorithm>
#include <cstddef>

#include "kvapi/KVKBase/LeakArray.h"

namespace {

// The horizontal 1-2-1 sum at x.
inline int f121(const uint8_t* r, uint32_t x) { return r[x - 1] + 2 * r[x] + r[x + 1]; }

inline const uint8_t* rowAt(const uint8_t* base, int32_t pitch, uint32_t y) {
  return base + static_cast<ptrdiff_t>(y) * pitch;
}
inline uint8_t* rowAt(uint8_t* base, int32_t pitch, uint32_t y) { return base + static_cast<ptrdiff_t>(y) * pitch; }

// Output row from one source row, horizontal filter only; the odd-width column copies the last sample.
void filterRowAlone(const uint8_t* in, uint8_t* out, uint32_t width) {
  const uint32_t h = width / 2;
  out[0] = in[0];
  for (uint32_t k = 1; k < h; ++k) out[k] = static_cast<uint8_t>(f121(in, 2 * k) >> 2);
  if (width % 2 != 0) out[h] = in[width - 1];
}

// Keeps the filtered odd row in t for the next output row.
void keepOddRow(const uint8_t* odd, uint16_t* t, uint32_t width) {
  t[0] = odd[0];
  for (uint32_t k = 1; k < width / 2; ++k) t[k] = static_cast<uint16_t>(f121(odd, 2 * k));
}

// Output row from the kept row above, the even row and the odd row below; then keeps the odd row.
void filterRow(const uint8_t* even, const uint8_t* odd, uint16_t* t, uint8_t* out, uint32_t width) {
  const uint32_t h = width / 2;
  out[0] = static_cast<uint8_t>((t[0] + 2 * even[0] + odd[0]) >> 2);
  for (uint32_t k = 1; k < h; ++k)
    out[k] = static_cast<uint8_t>((t[k] + 2 * f121(even, 2 * k) + f121(odd, 2 * k)) >> 4);
  if (width % 2 != 0) out[h] = even[width - 1];
  keepOddRow(odd, t, width);
}

// Row 2j + 1 held between rows 2j and 2j + 2: the median of the three.
void medianRow(const uint8_t* above, const uint8_t* odd, const uint8_t* below, uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x)
    out[x] = std::max(std::min(above[x], odd[x]), std::min(std::max(above[x], odd[x]), below[x]));
}

}  // namespace

void downscale121(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                  uint32_t height) {
  LeakArray<uint16_t> t(width / 2);
  filterRowAlone(src, dst, width);
  keepOddRow(rowAt(src, srcPitch, 1), t.data(), width);
  for (uint32_t j = 1; j < height / 2; ++j)
    filterRow(rowAt(src, srcPitch, 2 * j), rowAt(src, srcPitch, 2 * j + 1), t.data(), rowAt(dst, dstPitch, j), width);
  if (height % 2 != 0) filterRowAlone(rowAt(src, srcPitch, height - 1), rowAt(dst, dstPitch, (height - 1) / 2), width);
}

void downscale121Interlaced(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t height) {
  // One buffer: the kept filtered row, then the median row.
  LeakArray<uint16_t> buffer(width / 2 + (width + 1) / 2);
  uint16_t* t = buffer.data();
  uint8_t* median = reinterpret_cast<uint8_t*>(buffer.data() + width / 2);
  filterRowAlone(src, dst, width);
  medianRow(src, rowAt(src, srcPitch, 1), rowAt(src, srcPitch, 2), median, width);
  keepOddRow(median, t, width);
  const uint32_t last = (height - 1) / 2;
  for (uint32_t j = 1; j < last; ++j) {
    medianRow(rowAt(src, srcPitch, 2 * j), rowAt(src, srcPitch, 2 * j + 1), rowAt(src, srcPitch, 2 * j + 2), median,
              width);
    filterRow(rowAt(src, srcPitch, 2 * j), median, t, rowAt(dst, dstPitch, j), width);
  }
  filterRowAlone(rowAt(src, srcPitch, 2 * last), rowAt(dst, dstPitch, last), width);
}
