// LowBytes16_scalar.cpp - reference low-byte extraction and insertion, one sample at a time.
#include "kvapi/KVKBase/kernels/LowBytes16.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Moves the low bytes of 16-bit samples to a byte plane and back one at a time, and also finishes
// the columns that the SSE2 twin leaves over.
void mmxLowBytesOf16_scalar(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(in[i] & 0xFF);
  }
}

void mmxInsertLowBytes16_scalar(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                                uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    uint16_t* out = areaRow(dst, dstPitch, y);
    // The destination is an input as well: 0x80AA with source byte 0x10 becomes 0x8010, so its
    // high bytes must already hold valid data.
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint16_t>((out[i] & 0xFF00) | in[i]);
  }
}
