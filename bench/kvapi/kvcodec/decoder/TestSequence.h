// TestSequence.h - the benchmark's moving test pattern with noise, its field frames, and luma PSNR.
//
// Picture i of a sequence is 720 x 576 32-bit BGR. The noisy sequence: colour bars over the top
// third, a horizontal grey ramp and a vertical colour ramp below, a box moving 6 pixels right and
// 2 down per picture, and uniform noise of -10 to +10 levels from a generator seeded by i. The bars
// sequence: eight colour bars over the whole height with the same moving box, no noise. Luma is the
// studio-range BT.601 Y of each pixel, rounded.
//
// Thread safety: pure functions, except that encodeFields drives the encoder it is given.
#pragma once

#include <cstdint>
#include <vector>

class MMXDecoder_zest;

namespace kvbench {

inline constexpr int32_t kPictureWidth = 720;
inline constexpr int32_t kPictureHeight = 576;

enum class Pattern { kBars, kNoisy };

// Picture `index` of `pattern` into `bgr` (resized to width x height x 4 bytes).
void makePicture(Pattern pattern, int index, std::vector<uint8_t>& bgr);

// Pictures 0 .. count - 1 coded by `encoder` (made for 720 x 576 BGR, its quality set) as two
// field frames each, first field first, each frame kept within a chunk's payload; every frame
// holds its coded words and two spare words after them (the last a separator).
std::vector<std::vector<uint32_t>> encodeFields(MMXDecoder_zest& encoder, Pattern pattern, int count);

// Y, Cb, Cr planes of a BGR picture; chroma averaged over horizontal pixel pairs (4:2:2).
struct YuvPlanes {
  std::vector<uint8_t> y, cb, cr;
};
YuvPlanes toYuv422(const std::vector<uint8_t>& bgr, int32_t width, int32_t height);

// Sum of squared differences of `count` bytes, `aStride` and `bStride` apart.
uint64_t squaredError(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t count);

// PSNR in dB of a total squared error over `samples` 8-bit samples.
double psnr(uint64_t squaredErrorTotal, uint64_t samples);

}  // namespace kvbench
