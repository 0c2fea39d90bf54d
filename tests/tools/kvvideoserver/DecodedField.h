// DecodedField.h - a coded field decoded to 32-bit BGR at scale 0 by the suite's decoder, and
// what the tests read from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"

struct Bgr {
  int b, g, r;
};

class DecodedField {
 public:
  // `frame`: the bytes of a field frame of a `width` x 2 `fieldHeight` picture.
  DecodedField(int32_t width, int32_t fieldHeight, const std::vector<uint8_t>& frame)
      : width(width),
        height(fieldHeight),
        pitch((width + 31) & ~31),
        pixels(static_cast<size_t>(pitch) * fieldHeight * 4),
        codec(width, fieldHeight * 2, 0, FRAMEBUF_BGR, pixels.data(), pitch, nullptr, 3, nullptr, "") {
    std::vector<uint32_t> words(frame.size() / 4 + 2, kFrameSeparator);  // two spare words
    std::memcpy(words.data(), frame.data(), frame.size());
    codec.decodeTimedWithLength(words.data(), static_cast<int32_t>(words.size()), FRAMEBUF_BGR, pixels.data(), pitch);
  }

  int32_t outputWidth() const { return codec.outputWidth(); }
  int32_t outputHeight() const { return codec.outputHeight(); }
  Bgr at(int32_t x, int32_t y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * pitch + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // The first column of line `y` whose pixels are all brighter than bar white (the box), or -1.
  int32_t firstBright(int32_t y) const {
    for (int32_t x = 0; x < width; ++x) {
      const Bgr c = at(x, y);
      if (c.b > 225 && c.g > 225 && c.r > 225) return x;
    }
    return -1;
  }
  // The number of bright pixels in the lines from `top` to `bottom`.
  int brightPixels(int32_t top, int32_t bottom) const {
    int count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < width; ++x) count += at(x, y).g > 160;
    return count;
  }
  // PSNR in dB of this picture against `other` over all three colours.
  double psnr(const DecodedField& other) const {
    double sum = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const Bgr a = at(x, y), b = other.at(x, y);
        sum += (a.b - b.b) * (a.b - b.b) + (a.g - b.g) * (a.g - b.g) + (a.r - b.r) * (a.r - b.r);
      }
    const double mse = sum / (3.0 * width * height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  }

 private:
  int32_t width;
  int32_t height;
  int32_t pitch;
  std::vector<uint8_t> pixels;
  MMXDecoder_zest codec;
};
