// OutputConversion_twins.h - the row converters of the output conversion, best first, reference last.
//
// A colour row converter writes `pairs` pixel pairs from luma samples 0 .. 2 x pairs - 1 and chroma
// samples 0 .. pairs - 1; a grey one writes `pixels` pixels. Every twin writes the same bytes as the
// reference for every input (no tolerance) and nothing past the row.
//
// Thread safety: constant tables of pure functions.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

namespace kvkernels {

using ColourRowFn = void (*)(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs);
using GreyRowFn = void (*)(const int16_t* y, uint8_t* out, int pixels);

struct OutputConversionRows {
  ColourRowFn yuy2, rgb, bgr, bgr24;
  GreyRowFn greyYuy2, grey32, grey24, grey8;
};

extern const OutputConversionRows kOutputConversionScalar;
extern const OutputConversionRows kOutputConversionSse2;
extern const OutputConversionRows kOutputConversionAvx2;

using OutputConversionTwin = KernelTwin<const OutputConversionRows*>;

inline constexpr OutputConversionTwin kOutputConversionTwins[] = {
    {"avx2", KernelIsa::kAvx2, &kOutputConversionAvx2},
    {"sse2", KernelIsa::kSse2, &kOutputConversionSse2},
    {"scalar", KernelIsa::kScalar, &kOutputConversionScalar}};

}  // namespace kvkernels
