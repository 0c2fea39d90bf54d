// AddSigned_scalar.cpp - reference signed-term additions, one sample at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/AddSigned.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Computes each sum in int, where it cannot overflow, and clamps it to the destination range
// before narrowing. The SIMD twins end in these functions for columns that do not fill a vector,
// so a change to the arithmetic here must be matched there or the right edge of a row will differ
// from the rest.
void mmxAddTwiceSigned8_scalar(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                               int32_t dstPitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(std::clamp(ra[i] + 2 * (rb[i] - 128), 0, 255));
  }
}

void mmxAddSigned16To8_scalar(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                              int32_t dstPitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const int16_t* rd = areaRow(d, dPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // The int sum lies within -32768..33022: 200 + 100 is stored as 255 and 200 - 300 as 0.
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(std::clamp(ra[i] + rd[i], 0, 255));
  }
}

void mmxAddSaturated16_scalar(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                              int32_t dstPitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* ra = areaRow(a, aPitch, y);
    const int16_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    // The sum can reach -65536 or 65534, so the clamp must come before the cast.
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<int16_t>(std::clamp(ra[i] + rb[i], -32768, 32767));
  }
}
