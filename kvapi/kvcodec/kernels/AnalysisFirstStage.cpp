// AnalysisFirstStage.cpp - region handling, conversion and the horizontal levels of one row.
#include "kvapi/kvcodec/kernels/AnalysisFirstStage.h"

#include <algorithm>
#include <cstddef>

#include "kvapi/kvcodec/kernels/AnalysisFilters.h"

namespace kvkernels {
namespace {

// Each picture row goes through one short pipeline: convert the pixels into split even and odd
// lines, mirror the ends, then filter into band planes, once or twice depending on the stage. The
// two stage functions share the helpers here and differ in the number of levels and in where their
// lines live. Lines are borrowed from the output planes' top margins and reused for every row, so
// a row must be fully filtered before the next is converted. Rows above and below the region skip
// the pipeline and are zeroed directly.
constexpr ptrdiff_t kLineBufferStart = 16;
// Separates two halves held in one margin: extension writes up to three entries past the even half
// and two before the odd half, and must not reach the other half's samples.
constexpr ptrdiff_t kLineBufferGap = 16;

uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }
uint32_t Half(uint32_t n) { return (n + 1) / 2; }

// Both pointers address entry 0 of borrowed storage. ExtendSplit writes at indices -1 and -2, so
// there must be room in front.
struct SplitLine {
  int16_t* even;
  int16_t* odd;
};

int16_t* Row(const StagePlane& p, uint32_t y) { return NominalOrigin(p.margin, p.pitch) + ptrdiff_t{y} * p.pitch; }

// The minimum of 4 matters for a zero-width band, where RoundUp gives 0; a width of 5 clears 8
// samples.
void ZeroRow(const StagePlane& p, uint32_t y) { std::fill_n(Row(p, y), std::max(4u, RoundUp(p.width, 4)), 0); }

// Converts frame-buffer row `row` of the region into the component inputs, with the columns
// outside the region set to 0.
void ConvertRow(const AnalysisOps& ops, const StageFrame& frame, const uint8_t* row, uint32_t width,
                const SplitLine* in, int count) {
  const bool colour = count == 3;
  if (frame.x0 > 0) {
    // Clears whole groups of 8 pixels, which may run into the region, so this has to precede the
    // conversion. With x0 = 12 there are 2 passes: luma entries 0..7 of each half are cleared, and
    // conversion then rewrites from entry 6.
    const uint32_t passes = (frame.x0 + 7) / 8;
    std::fill_n(in[0].even, 4 * passes, 0);
    std::fill_n(in[0].odd, 4 * passes, 0);
    for (int c = 1; c < count; ++c) {
      std::fill_n(in[c].even, 2 * passes, 0);
      std::fill_n(in[c].odd, 2 * passes, 0);
    }
  }
  // Each luma half takes every second pixel, hence x0 / 2. Chroma has one sample per pixel pair
  // and is split again, hence x0 / 4: x0 = 8 starts luma at entry 4 and chroma at entry 2.
  ConvertTargets to{in[0].even + frame.x0 / 2, in[0].odd + frame.x0 / 2, nullptr, nullptr, nullptr, nullptr};
  if (colour) {
    to.cbe = in[1].even + frame.x0 / 4;
    to.cbo = in[1].odd + frame.x0 / 4;
    to.cre = in[2].even + frame.x0 / 4;
    to.cro = in[2].odd + frame.x0 / 4;
  }
  ops.convert(row, frame.x1 - frame.x0, frame.layout, to, frame.prefetch);
  if (frame.x1 < width) {
    // Runs after the conversion, so it also overwrites anything that left just past x1. With width
    // 22 and x1 = 16, steps is 2: four entries per luma half from 8, two per chroma half from 4.
    const uint32_t steps = (width - frame.x1 + 3) / 4;
    std::fill_n(in[0].even + frame.x1 / 2, 2 * steps, 0);
    std::fill_n(in[0].odd + frame.x1 / 2, 2 * steps, 0);
    for (int c = 1; c < count; ++c) {
      std::fill_n(in[c].even + frame.x1 / 4, steps, 0);
      std::fill_n(in[c].odd + frame.x1 / 4, steps, 0);
    }
  }
}

const uint8_t* FrameRow(const StageFrame& frame, uint32_t y) {
  const size_t unit = frame.layout == AnalysisLayout::kYuy2 ? 2 : 4;
  // The buffer starts at the region's first row, so y0 is subtracted; y below y0 would wrap
  // around.
  return frame.pixels + size_t{y - frame.y0} * frame.pitch * unit;
}

uint32_t SignalLength(uint32_t width, int component) { return component == 0 ? width : Half(width); }

}  // namespace

void RunTwoLevelStage(const StageFrame& frame, uint32_t width, uint32_t rows, const TwoLevelComponent* components,
                      int count, bool nonTemporal) {
  const AnalysisOps& ops = ActiveAnalysisOps();
  SplitLine input[3], low1[3];
  for (int c = 0; c < count; ++c) {
    const TwoLevelComponent& k = components[c];
    const uint32_t n = SignalLength(width, c);
    input[c].even = k.high1.margin + kLineBufferStart;
    // For n = 1920 the even half starts at 16 and the odd half at 16 + 960 + 16 = 992.
    input[c].odd = input[c].even + Half(n) + kLineBufferGap;
    low1[c] = {k.low2.margin + kLineBufferStart, k.high2.margin + kLineBufferStart};
  }
  const auto zeroRows = [&](uint32_t from, uint32_t to) {
    for (uint32_t y = from; y < to; ++y)
      for (int c = 0; c < count; ++c) {
        ZeroRow(components[c].low2, y);
        ZeroRow(components[c].high2, y);
        ZeroRow(components[c].high1, y);
      }
  };
  zeroRows(0, frame.y0);
  for (uint32_t y = frame.y0; y < frame.y1; ++y) {
    ConvertRow(ops, frame, FrameRow(frame, y), width, input, count);
    for (int c = 0; c < count; ++c) {
      const TwoLevelComponent& k = components[c];
      const uint32_t n = SignalLength(width, c);
      ExtendSplit(input[c].even, input[c].odd, n);
      // The length is rounded up to whole 16-sample passes and halved to count outputs per band: n
      // = 20 gives 16, though only 10 are meaningful.
      ops.splitRowToSplit(low1[c].even, low1[c].odd, Row(k.high1, y), input[c].even, input[c].odd, RoundUp(n, 16) / 2,
                          k.factor, nonTemporal);
      // Has to follow the first level, because the mirrored entries replace whatever the rounded
      // pass left past the end. ExtendSplit needs 5 samples: a colour width of 17 gives chroma 9
      // and then exactly 5 here.
      ExtendSplit(low1[c].even, low1[c].odd, Half(n));
      ops.splitRow(Row(k.low2, y), Row(k.high2, y), low1[c].even, low1[c].odd, RoundUp(Half(n), 8) / 2, kNoQuantiser,
                   false);
    }
  }
  zeroRows(frame.y1, rows);
}

void RunOneLevelStage(const StageFrame& frame, uint32_t width, uint32_t rows, const OneLevelComponent* components,
                      int count) {
  const AnalysisOps& ops = ActiveAnalysisOps();
  SplitLine input[3];
  // Even and odd halves sit in different planes' margins, so no gap has to be computed.
  for (int c = 0; c < count; ++c)
    input[c] = {components[c].low.margin + kLineBufferStart, components[c].high.margin + kLineBufferStart};
  const auto zeroRows = [&](uint32_t from, uint32_t to) {
    for (uint32_t y = from; y < to; ++y)
      for (int c = 0; c < count; ++c) {
        ZeroRow(components[c].low, y);
        ZeroRow(components[c].high, y);
      }
  };
  zeroRows(0, frame.y0);
  for (uint32_t y = frame.y0; y < frame.y1; ++y) {
    ConvertRow(ops, frame, FrameRow(frame, y), width, input, count);
    for (int c = 0; c < count; ++c) {
      const uint32_t n = SignalLength(width, c);
      ExtendSplit(input[c].even, input[c].odd, n);
      // A single level rounds to 8 samples: n = 10 gives 8 outputs per band.
      ops.splitRow(Row(components[c].low, y), Row(components[c].high, y), input[c].even, input[c].odd,
                   RoundUp(n, 8) / 2, kNoQuantiser, false);
    }
  }
  zeroRows(frame.y1, rows);
}

}  // namespace kvkernels
