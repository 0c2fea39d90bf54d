// TestSequence.cpp - pattern, noise, field frames, conversion and error sums.
#include "bench/kvapi/kvcodec/decoder/TestSequence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/PictureFields.h"

namespace kvbench {
namespace {

// Ordered from brightest to darkest, white down to black, at studio levels 16 and 235. makePicture
// picks the row with x * 8 / w, so at 720 wide each bar spans 90 pixels.
constexpr uint8_t kBars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                 {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};  // B, G, R

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The 16 << 8 term adds the studio offset before the shift and 128 rounds to nearest. Byte inputs
// give 16 (black) to 235 (white), so callers can narrow the result without clamping.
int lumaOf(int b, int g, int r) { return (66 * r + 129 * g + 25 * b + 128 + (16 << 8)) >> 8; }

}  // namespace

void makePicture(Pattern pattern, int index, std::vector<uint8_t>& bgr) {
  const int32_t w = kPictureWidth, h = kPictureHeight;
  bgr.resize(static_cast<size_t>(w) * h * 4);
  uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(index + 1);
  // The moduli keep the 96-pixel box inside the picture: boxX stays below 624 and boxY runs from
  // 200 to 478. At index 104 the box is back at the left edge. A negative index would break these
  // bounds.
  const int boxX = (index * 6) % (w - 96), boxY = 200 + (index * 2) % (h - 296);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int c[3];
      if (pattern == Pattern::kBars || y < h / 3) {
        for (int k = 0; k < 3; ++k) c[k] = kBars[x * 8 / w][k];
      } else if (y < 2 * h / 3) {
        c[0] = c[1] = c[2] = 16 + 219 * x / (w - 1);
      } else {
        c[0] = 16 + 219 * (y - 2 * h / 3) / (h / 3);
        c[1] = 128;
        c[2] = 235 - 219 * x / (w - 1);
      }
      // Drawn over the background but before the noise, so in the noisy pattern the box is noisy
      // too.
      if (x >= boxX && x < boxX + 96 && y >= boxY && y < boxY + 96) {
        c[0] = 40;
        c[1] = 200;
        c[2] = 220;
      }
      uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k) {
        state = state * 1664525u + 1013904223u;
        // The top five bits, 0 to 31, scale to 0 to 20 and then shift to -10 to +10. The low bits
        // of such a generator repeat quickly, so they are dropped.
        const int noise = pattern == Pattern::kNoisy ? static_cast<int>((state >> 27) * 21 / 32) - 10 : 0;
        p[k] = clampByte(c[k] + noise);
      }
      p[3] = 0;
    }
}

std::vector<std::vector<uint32_t>> encodeFields(MMXDecoder_zest& encoder, Pattern pattern, int count) {
  FramePayloadGuard guard(encoder);
  std::vector<std::vector<uint32_t>> frames;
  std::vector<uint8_t> bgr;
  std::vector<uint32_t> payload(FramePayloadGuard::kChunkPayloadWords);
  for (int i = 0; i < count; ++i) {
    makePicture(pattern, i, bgr);
    const PictureFields fields(bgr.data(), kPictureWidth, kPictureHeight, kPictureWidth, FRAMEBUF_BGR);
    for (int f = 0; f < 2; ++f) {
      const PictureFields::Field field = fields.field(f);
      const int32_t length = guard.encode(payload.data(), field.frameType, FRAMEBUF_BGR, field.pixels, field.linePitch);
      // Copied out because payload is reused for the next field. With the separator the frame is
      // length + 2 words, the two that BM_Frames subtracts.
      frames.emplace_back(payload.begin(), payload.begin() + length + 1);
      frames.back().push_back(kFrameSeparator);
    }
  }
  return frames;
}

// Width must be even, since each step reads two pixels and writes one chroma sample.
YuvPlanes toYuv422(const std::vector<uint8_t>& bgr, int32_t width, int32_t height) {
  YuvPlanes out;
  out.y.resize(static_cast<size_t>(width) * height);
  out.cb.resize(static_cast<size_t>(width / 2) * height);
  out.cr.resize(out.cb.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; x += 2) {
      const uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 4];
      out.y[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(lumaOf(p[0], p[1], p[2]));
      out.y[static_cast<size_t>(y) * width + x + 1] = static_cast<uint8_t>(lumaOf(p[4], p[5], p[6]));
      const int b = (p[0] + p[4] + 1) / 2, g = (p[1] + p[5] + 1) / 2, r = (p[2] + p[6] + 1) / 2;
      const size_t c = static_cast<size_t>(y) * (width / 2) + x / 2;
      out.cb[c] = clampByte((-38 * r - 74 * g + 112 * b + 128 + (128 << 8)) >> 8);
      out.cr[c] = clampByte((112 * r - 94 * g - 18 * b + 128 + (128 << 8)) >> 8);
    }
  return out;
}

uint64_t squaredError(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t count) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Widening the index before multiplying keeps large offsets from overflowing 32 bits.
    const int d = int{a[static_cast<std::ptrdiff_t>(i) * aStride]} - int{b[static_cast<std::ptrdiff_t>(i) * bStride]};
    sum += static_cast<uint64_t>(d * d);
  }
  return sum;
}

double psnr(uint64_t squaredErrorTotal, uint64_t samples) {
  // Identical inputs would divide by zero, so they report 99 dB. A mean squared error of 1 gives
  // about 48.1 dB.
  if (squaredErrorTotal == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / static_cast<double>(squaredErrorTotal));
}

}  // namespace kvbench
