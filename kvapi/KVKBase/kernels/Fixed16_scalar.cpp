// Fixed16_scalar.cpp - reference fixed-point conversions, one sample at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/Fixed16.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// A 16-bit lane's sum shifted right arithmetically by 4 and narrowed with clamping.
uint8_t narrowSixteenths(int sum) { return static_cast<uint8_t>(std::clamp(static_cast<int16_t>(sum) >> 4, 0, 255)); }

}  // namespace

// Besides serving as a twin of its own, this finishes the 1 to 15 columns the vector twins leave
// over, so any change in its arithmetic has to be made there too.
void mmxBytesToFixed16_scalar(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    // The subtraction is done in int, giving -2048 for byte 0, 0 for 128 and 2032 for 255. It
    // multiplies rather than shifts left because the value can be negative.
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<int16_t>((in[i] - 128) * 16);
  }
}

void mmxFixed16ToBytes_scalar(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // The sum is formed in int, and narrowSixteenths then cuts it to 16 bits to reproduce lane
    // wraparound: 30712 + 2056 = 32768 becomes -32768 and yields 0, not 255.
    for (uint32_t i = 0; i < width; ++i) out[i] = narrowSixteenths(in[i] + 2056);
  }
}

void mmxDiffBytesToFixed16_scalar(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                                  int32_t dstPitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    // No centre is subtracted here, so equal bytes give 0 and the extremes are -4080 and 4080.
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<int16_t>((ra[i] - rb[i]) * 16);
  }
}

void mmxAddFixed16ToBytes_scalar(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                                 int32_t dstPitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* rb = areaRow(b, bPitch, y);
    const int16_t* rf = areaRow(f, fPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // The 8 rounds to nearest. Feeding in an unmodified difference a - b restores a exactly, since
    // (16b + 16(a - b) + 8) >> 4 = a.
    for (uint32_t i = 0; i < width; ++i) out[i] = narrowSixteenths(16 * rb[i] + rf[i] + 8);
  }
}
