// AnalysisOps_scalar.cpp - the reference analysis row primitives: the simplest correct loops.
#include "kvapi/kvcodec/kernels/AnalysisOps.h"

#include "kvapi/kvcodec/kernels/AnalysisFilters.h"
#include "kvapi/kvcodec/kernels/FrameBufferColour.h"

namespace kvkernels {
namespace {

// Computes each output entry of the row primitives on its own, one pixel, column or index per
// turn, and so defines the values the SIMD twins must reproduce. The filters and the colour
// conversion come from shared headers; Output adds the optional quantisation. The unnamed bool
// parameters are hints that change no value, so they are ignored.
int16_t Output(int16_t v, uint32_t factor) { return factor == kNoQuantiser ? v : Quantise(v, factor); }

void Convert(const uint8_t* pixels, uint32_t count, AnalysisLayout layout, const ConvertTargets& to, bool) {
  // Rounds up to whole passes of 8: count = 10 gives 2 passes, so positions 10 to 15 are written
  // as 0.
  const uint32_t passes = (count + 7) / 8;
  for (uint32_t p = 0; p < passes * 8; ++p) {
    // The test comes before ConvertPixel, so no pixel at or past count is read.
    const PixelSamples s = p < count ? ConvertPixel(pixels, p, layout) : PixelSamples{};
    (p % 2 == 0 ? to.ye : to.yo)[p / 2] = s.y;
    // Pixels 0, 2, 4 and 6 go to cbe[0], cbo[0], cbe[1] and cbo[1].
    if (to.cbe != nullptr && p % 2 == 0) {  // chroma index p / 2 from the even pixel of each pair
      const uint32_t c = p / 2;
      (c % 2 == 0 ? to.cbe : to.cbo)[c / 2] = s.cb;
      (c % 2 == 0 ? to.cre : to.cro)[c / 2] = s.cr;
    }
  }
}

void VerticalLow(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool) {
  for (uint32_t c = 0; c < n; ++c) out[c] = Output(AnalysisLowAt(s + c, pitch), factor);
}

void VerticalHigh(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool) {
  for (uint32_t c = 0; c < n; ++c) out[c] = Output(AnalysisHighAt(s + c, pitch), factor);
}

void VerticalLowSplit(int16_t* e, int16_t* o, const int16_t* s, ptrdiff_t pitch, uint32_t n) {
  for (uint32_t c = 0; c < n; ++c) (c % 2 == 0 ? e : o)[c / 2] = AnalysisLowAt(s + c, pitch);
}

void SplitRow(int16_t* low, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n, uint32_t factor, bool) {
  for (uint32_t k = 0; k < n; ++k) {
    low[k] = AnalysisLowSplit(e + k, o + k);
    high[k] = Output(AnalysisHighSplit(e + k, o + k), factor);
  }
}

void SplitRowToSplit(int16_t* le, int16_t* lo, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n,
                     uint32_t factor, bool) {
  for (uint32_t k = 0; k < n; ++k) {
    (k % 2 == 0 ? le : lo)[k / 2] = AnalysisLowSplit(e + k, o + k);
    // The high result is indexed by k itself; just the low half is split by parity.
    high[k] = Output(AnalysisHighSplit(e + k, o + k), factor);
  }
}

}  // namespace

const AnalysisOps kAnalysisOpsScalar = {Convert,          VerticalLow, VerticalHigh,
                                        VerticalLowSplit, SplitRow,    SplitRowToSplit};

}  // namespace kvkernels
