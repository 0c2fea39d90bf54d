// upscaleLinear2x.cpp - linear doubling with the previous doubled row kept in a buffer.
#include "kvapi/KVKBase/upscaleLinear2x.h"

#include <cstddef>
#include <cstring>

#include "kvapi/KVKBase/LeakArray.h"

namespace {

// Inputs 10, 13 give 10, 12, 13, 13: the average (10 + 13 + 1) >> 1 is 12, and the last sample has
// no right neighbour, so it is written twice. With width 1 the loop does not run.
void doubleRow(const uint8_t* in, uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x + 1 < width; ++x) {
    out[2 * x] = in[x];
    out[2 * x + 1] = static_cast<uint8_t>((in[x] + in[x + 1] + 1) >> 1);
  }
  out[2 * width - 2] = in[width - 1];
  out[2 * width - 1] = in[width - 1];
}

}  // namespace

void upscaleLinear2x(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t height) {
  const uint32_t n = 2 * width;
  LeakArray<uint8_t> previous(n);
  doubleRow(src, previous.data(), width);
  std::memcpy(dst, previous.data(), n);
  for (uint32_t r = 1; r < height; ++r) {
    uint8_t* even = dst + static_cast<ptrdiff_t>(2 * r) * dstPitch;
    // For r = 1, `even` is output row 2 and `between` row 1, which can be filled only now that
    // both its neighbours exist.
    uint8_t* between = even - dstPitch;
    doubleRow(src + static_cast<ptrdiff_t>(r) * srcPitch, even, width);
    for (uint32_t c = 0; c < n; ++c) between[c] = static_cast<uint8_t>((previous[c] + even[c] + 1) >> 1);
    std::memcpy(previous.data(), even, n);
  }
  std::memcpy(dst + static_cast<ptrdiff_t>(2 * height - 1) * dstPitch, previous.data(), n);
}
