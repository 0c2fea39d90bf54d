// Post filter kernels: the detection threshold and window, the modulo row sums, and the smoothing
// rule with its mask lookup.
#include "kvapi/kvcodec/kernels/PostFilterKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvkernels {
namespace {

// A band of width x height with a 4-sample border on every side, all zero.
struct Band {
  Band(int w, int h) : width(w), height(h), pitch(w + 8), samples(static_cast<size_t>(pitch) * (h + 8), 0) {}
  int16_t& At(int x, int y) { return samples[static_cast<size_t>(y + 4) * pitch + x + 4]; }
  int16_t* Origin() { return &At(0, 0); }
  int width, height, pitch;
  std::vector<int16_t> samples;
};

struct Detection {
  Detection(int w, int h) : current(w, h), history(w, h), mask(static_cast<size_t>(w) * h, 0x77) {}
  void Run(int sensitivity) {
    computeMotionMask(current.Origin(), current.pitch, history.Origin(), history.pitch, mask.data(), current.width,
                      current.width, current.height, sensitivity);
  }
  bool Marked(int x, int y) const { return mask[static_cast<size_t>(y) * current.width + x] == 0xFF; }
  // Marked positions; every other byte must be 0.
  int CountMarked() const {
    int n = 0;
    for (uint8_t m : mask) {
      EXPECT_TRUE(m == 0 || m == 0xFF) << int(m);
      n += m == 0xFF ? 1 : 0;
    }
    return n;
  }
  Band current, history;
  std::vector<uint8_t> mask;
};

TEST(ComputeMotionMask, ThresholdAndWindow) {
  const struct {
    int sensitivity;
    int16_t diff;
    int marked;
  } cases[] = {{970, 1531, 25}, {970, 1530, 0}, {1000, 1, 25}, {1000, 0, 0}, {1001, 0, 12 * 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << " diff " << c.diff);
    Detection d(12, 10);
    d.current.At(5, 4) = c.diff;
    d.Run(c.sensitivity);
    EXPECT_EQ(c.marked, d.CountMarked());
    if (c.marked == 25) {
      EXPECT_TRUE(d.Marked(3, 2) && d.Marked(7, 6) && !d.Marked(8, 4) && !d.Marked(5, 7));
    }
  }
}

TEST(ComputeMotionMask, WindowReachesTwoIntoTheBorders) {
  Detection d(12, 10);
  d.history.At(-2, -2) = 5000;  // seen from (0, 0) only
  d.history.At(-3, 4) = 5000;   // beyond every window
  d.Run(970);
  EXPECT_EQ(1, d.CountMarked());
  EXPECT_TRUE(d.Marked(0, 0));
}

// Two differences of 32768 side by side make a row sum of 65536, which the four older rows of the
// window keep as 0: only the window whose newest row holds them, and the windows that see one of
// them, are marked.
TEST(ComputeMotionMask, OlderRowSumsWrapAt65536) {
  Detection d(12, 10);
  d.current.At(5, 6) = 0, d.history.At(5, 6) = -32768;
  d.current.At(6, 6) = 0, d.history.At(6, 6) = -32768;
  d.Run(970);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool rowsSee = y >= 4 && y <= 8, seesOne = x == 3 || x == 4 + 4;
      const bool seesBoth = x >= 4 && x <= 7;
      const bool expected = rowsSee && (seesOne || (seesBoth && y == 4));
      EXPECT_EQ(expected, d.Marked(x, y)) << x << "," << y;
    }
}

TEST(SmoothBandSamples, RecursiveAverageAndExceptions) {
  const struct {
    int16_t history, value;
    uint8_t mask;
    int16_t kept, out;
  } cases[] = {{100, 120, 0, 32767, 105}, {-100, -120, 0, 32767, -105}, {100, 120, 0xFF, 32767, 120},
               {100, 0, 0, 0, 0},         {100, 0, 0, 32767, 75},       {-7, 32767, 0, 32767, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.history << " " << c.value << " mask " << int(c.mask) << " kept " << c.kept);
    int16_t band = c.value, history = c.history;
    smoothBandSamples(&band, 1, &history, 1, &c.mask, 1, 1, 1, 0, 1, c.kept);
    EXPECT_EQ(c.out, band);
    EXPECT_EQ(c.out, history);
  }
}

// Shift 1 reads mask (x >> 1, y >> 1) for luma and ((2 x) >> 1, y >> 1) for chroma.
TEST(SmoothBandSamples, MaskLookupFollowsShiftAndColumnScale) {
  const uint8_t mask[2 * 4] = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0};  // 4 x 2, pitch 4
  for (int columnScale : {1, 2}) {
    std::vector<int16_t> band(4 * 4, 40), history(4 * 4, 0);
    smoothBandSamples(band.data(), 4, history.data(), 4, mask, 4, 4, 4, 1, columnScale, 32767);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool changed = mask[(y >> 1) * 4 + ((columnScale * x) >> 1)] != 0;
        EXPECT_EQ(changed ? 40 : 10, band[y * 4 + x]) << "scale " << columnScale << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace kvkernels
