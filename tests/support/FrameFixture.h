// FrameFixture.h - real frames for decoder tests: levels placed in a decoder's planes and packed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/support/PlaneDecoder.h"

// Fills every subband with pseudo-random levels (zeros, runs and escapes; never a lone +-1, which
// the detail packers drop) and packs them into a frame of `type`; returns the frame words,
// sized to the packed length (the final separator is not counted). A `binWidth` other than 0 is
// written as every block's bin width.
inline std::vector<uint32_t> packRandomFrame(int32_t width, int32_t height, uint32_t seed, uint32_t type,
                                             PlaneDecoder* levelsOut = nullptr, int32_t binWidth = 0) {
  PlaneDecoder source(width, height, 0, kDecoderPlanesOnly);
  if (binWidth != 0)
    for (QuantiserPair& pair : source.quantiserPairs) pair.binWidth = binWidth;
  uint32_t state = seed;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const SubbandDescriptor& d = source.subbands[n];
    const bool low = packedBlockKind(n) == kBlockLowLuma || packedBlockKind(n) == kBlockLowChroma;
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        const uint32_t r = next() >> 8;
        int32_t v = 0;
        if (r % 4 == 0) v = 2 + static_cast<int32_t>(r / 4 % 30);
        if (r % 97 == 1) v = 40 + static_cast<int32_t>(r / 97 % (low ? 30000 : 8000));
        source.set(n, x, y, static_cast<int16_t>((r & 0x10000) ? v : -v));
      }
  }
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height + 4096, 0xDEADBEEFu);
  const int32_t length = source.encodeInto(frame.data(), 2, nullptr, 0);
  frame[1] = type;
  frame.resize(static_cast<size_t>(length));
  if (levelsOut != nullptr)
    for (int n = 0; n < kFrameBlockCount; ++n)
      for (int32_t y = 0; y < source.subbands[n].height; ++y)
        for (int32_t x = 0; x < source.subbands[n].width; ++x) levelsOut->set(n, x, y, source.at(n, x, y));
  return frame;
}

// `frame` with two spare 0xFFFFFFFF words after it: the decoder overwrites a frame's last two
// words with 1-bits, so a buffer handed over with its length keeps room for them.
inline std::vector<uint32_t> withSpareWords(std::vector<uint32_t> frame) {
  frame.push_back(0xFFFFFFFFu);
  frame.push_back(0xFFFFFFFFu);
  return frame;
}

// The text of a thrown error, deleting it.
inline std::string errorText(JError* error) {
  char text[1024];
  error->describe(text, sizeof text);
  delete error;
  return text;
}
