// MMXDecoder_zest_analyze.cpp - the forward transform: frame buffer to quantised band planes.
#include <cstring>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/kernels/AnalysisFused.h"
#include "kvapi/kvcodec/kernels/AnalysisLuma.h"
#include "kvapi/kvcodec/kernels/AnalysisPlaneSteps.h"
#include "kvapi/kvcodec/kernels/AnalysisReduced.h"

namespace {

using namespace kvkernels;

constexpr uint32_t kChromaFlag = 0x1;
constexpr uint32_t kUnquantisedFlag = 0x80;
constexpr uint32_t kSseFlag = 0x100;

// Start is the margin origin, not sample (0, 0), and pitch counts samples, as in CoefficientPlane.
struct PlaneArg {
  int16_t* start;
  uint32_t pitch;
};

// The blocks of one component's bands, in the order the level chain produces them.
struct ComponentBlocks {
  int level1High;
  int hl[6], hh[6], lh[6];  // by level 2..5
  int ll;
};

// Rows are luma, Cb and Cr, and the inner arrays are indexed by level. Entries 0 and 1 are filler,
// while the 0 at luma hl[2] is the real block 0. Leaving the filler out, the three rows name each
// of the blocks 0 to 41 exactly once, so a changed number would make two bands share a plane.
constexpr ComponentBlocks kBlocks[3] = {{30, {0, 0, 0, 34, 40, 35}, {0, 0, 41, 32, 38, 37}, {0, 0, 1, 36, 39, 33}, 31},
                                        {28, {0, 0, 20, 8, 7, 19}, {0, 0, 24, 12, 3, 15}, {0, 0, 16, 4, 11, 23}, 27},
                                        {26, {0, 0, 18, 6, 9, 21}, {0, 0, 22, 10, 5, 17}, {0, 0, 14, 2, 13, 25}, 29}};

// The first-step members, indexed by frame-buffer type 1 to 5.
using FusedQuantising = decltype(&mmxAnalysisA01);
using FusedPlain = decltype(&mmxAnalysisA02);
using LumaQuantising = decltype(&mmxAnalysisA11);
using LumaPlain = decltype(&mmxAnalysisA12);
using ReducedColour = decltype(&mmxAnalysisA21);
using ReducedLuma = decltype(&mmxAnalysisA26);

// The fused members handle all three components in one pass and the luma ones just the first. Both
// come in a quantising and a plain form because at scale 0 they write finished level-1 bands. The
// reduced members write only column planes, so they need no multipliers.
struct FirstSteps {
  FusedQuantising fusedQ[5];
  FusedPlain fused[5];
  LumaQuantising lumaQ[5];
  LumaPlain luma[5];
  ReducedColour reducedColour[5];
  ReducedLuma reducedLuma[5];
};

// Types in order FRAMEBUF_RGB, FRAMEBUF_BGR, FRAMEBUF_YUY2, FRAMEBUF_RGB24, FRAMEBUF_BGR24.
constexpr FirstSteps kFirstStepsA = {{mmxAnalysisA05, mmxAnalysisA01, mmxAnalysisA09, mmxAnalysisA07, mmxAnalysisA03},
                                     {mmxAnalysisA06, mmxAnalysisA02, mmxAnalysisA10, mmxAnalysisA08, mmxAnalysisA04},
                                     {mmxAnalysisA13, mmxAnalysisA17, mmxAnalysisA11, mmxAnalysisA15, mmxAnalysisA19},
                                     {mmxAnalysisA14, mmxAnalysisA18, mmxAnalysisA12, mmxAnalysisA16, mmxAnalysisA20},
                                     {mmxAnalysisA23, mmxAnalysisA21, mmxAnalysisA25, mmxAnalysisA24, mmxAnalysisA22},
                                     {mmxAnalysisA27, mmxAnalysisA29, mmxAnalysisA26, mmxAnalysisA28, mmxAnalysisA30}};
// Must keep the same order of types and roles as kFirstStepsA, since analyze picks one of the two
// tables and then indexes both alike.
constexpr FirstSteps kFirstStepsB = {{mmxAnalysisB05, mmxAnalysisB01, mmxAnalysisB09, mmxAnalysisB07, mmxAnalysisB03},
                                     {mmxAnalysisB06, mmxAnalysisB02, mmxAnalysisB10, mmxAnalysisB08, mmxAnalysisB04},
                                     {mmxAnalysisB13, mmxAnalysisB17, mmxAnalysisB11, mmxAnalysisB15, mmxAnalysisB19},
                                     {mmxAnalysisB14, mmxAnalysisB18, mmxAnalysisB12, mmxAnalysisB16, mmxAnalysisB20},
                                     {mmxAnalysisB23, mmxAnalysisB21, mmxAnalysisB25, mmxAnalysisB24, mmxAnalysisB22},
                                     {mmxAnalysisB27, mmxAnalysisB29, mmxAnalysisB26, mmxAnalysisB28, mmxAnalysisB30}};

// The v members split columns vertically into two finished bands. The vh members split vertically
// too, but send the low rows straight on into the next level's column planes, which leaves one
// finished band and so one multiplier in vhQ.
struct LevelSteps {
  decltype(&mmxAnalysisA31) vhQ;
  decltype(&mmxAnalysisA32) vh;
  decltype(&mmxAnalysisA33) vQ;
  decltype(&mmxAnalysisA34) v;
};
constexpr LevelSteps kLevelStepsA = {mmxAnalysisA31, mmxAnalysisA32, mmxAnalysisA33, mmxAnalysisA34};
constexpr LevelSteps kLevelStepsB = {mmxAnalysisB31, mmxAnalysisB32, mmxAnalysisB33, mmxAnalysisB34};

}  // namespace

// Works in two stages: a first step turns the picture into column planes, then a chain per
// component runs from startLevel to 5, each level reading the columns the one before wrote. Scale
// 5 is refused because no level is left to split and a decoder built for it has no column planes.
void MMXDecoder_zest::analyze() {
  const int32_t scale = m_scale;
  if (scale < 0 || scale > 4) return;
  const uint32_t flags = m_decoderFlags;
  const bool colour = (flags & kChromaFlag) != 0;
  const bool quantise = (flags & kUnquantisedFlag) == 0;
  const bool setB = (flags & kSseFlag) != 0;
  const FirstSteps& first = setB ? kFirstStepsB : kFirstStepsA;
  const LevelSteps& steps = setB ? kLevelStepsB : kLevelStepsA;

  auto band = [this](int block) { return PlaneArg{m_bandPlanes[block].start, m_bandPlanes[block].pitch}; };
  auto column = [this](int component, int level, bool high) {
    const CoefficientPlane& p = high ? m_work[component].columnHigh[level] : m_work[component].columnLow[level];
    return PlaneArg{p.start, p.pitch};
  };
  // Read at the moment of each kernel call, so the quantiser pairs must be set before analyze
  // starts.
  auto m = [this](int block) { return static_cast<uint32_t>(quantiserPairs[block].multiplier); };

  // First step: the picture into the column planes of level max(2, s + 1).
  const uint32_t type = m_frameBufferType;
  // Scales 0 and 1 both start at level 2; scale 0 differs by also producing the level-1 bands.
  // Scale 3 starts at level 4, so its luma chain fills blocks 40, 38 and 39, then 35, 37, 31 and
  // 33.
  const int startLevel = scale < 2 ? 2 : scale + 1;
  if (type >= FRAMEBUF_RGB && type <= FRAMEBUF_BGR24) {
    // The tables start at type 1, and the range test above keeps the index within 0 to 4.
    const int t = static_cast<int>(type) - 1;
    const uint32_t width = static_cast<uint32_t>(m_outputWidth), rows = static_cast<uint32_t>(m_outputHeight);
    const uint32_t pitch = static_cast<uint32_t>(m_linePitch);
    const uint32_t x0 = static_cast<uint32_t>(m_regionX), x1 = static_cast<uint32_t>(m_regionX + m_regionWidth);
    const uint32_t y0 = static_cast<uint32_t>(m_regionY), y1 = static_cast<uint32_t>(m_regionY + m_regionHeight);
    // The kernels read whole YUY2 pixel pairs: at an odd width the last pair of a row ends one
    // chroma byte past the row, past the buffer on the last row. Such frames are read from a copy
    // whose byte after the last row is neutral chroma.
    std::vector<uint8_t> padded;
    const uint8_t* fb = m_outputBuffer;
    if (type == FRAMEBUF_YUY2 && (width & 1) != 0 && rows > 0) {
      // Pitch counts pixels of two bytes here. Width 5, pitch 8 and 3 rows give 2 * (2 * 8 + 5) =
      // 42 bytes to copy and 44 to allocate, and the last pair read covers bytes 40 to 43. The
      // last row counts by width, not pitch, so nothing behind the picture is read.
      const size_t bytes = 2 * (static_cast<size_t>(rows - 1) * pitch + width);
      padded.assign(bytes + 2, 0x80);
      std::memcpy(padded.data(), fb, bytes);
      // fb now points into padded, which is declared outside this block so that it lives until the
      // kernels have run.
      fb = padded.data();
    }
    // Low and high halves of the picture's columns, at the level where the luma chain will pick
    // them up.
    const PlaneArg yl = column(0, startLevel, false), yh = column(0, startLevel, true);
    if (scale == 0) {
      const PlaneArg y1b = band(30);
      if (colour) {
        const PlaneArg bl = column(1, 2, false), bh = column(1, 2, true), b1 = band(28);
        const PlaneArg rl = column(2, 2, false), rh = column(2, 2, true), r1 = band(26);
// One argument list for both fused calls, so the order of the planes cannot differ between the
// quantising and the plain form. The order is luma, Cb, Cr, each as low columns, high columns and
// level-1 band.
#define KV_FUSED_PLANES                                                                                           \
  yl.start, yl.pitch, yh.start, yh.pitch, y1b.start, y1b.pitch, bl.start, bl.pitch, bh.start, bh.pitch, b1.start, \
      b1.pitch, rl.start, rl.pitch, rh.start, rh.pitch, r1.start, r1.pitch, width, rows, fb, pitch
        if (quantise)
          first.fusedQ[t](KV_FUSED_PLANES, m(30), m(28), m(26), x0, x1, y0, y1);
        else
          first.fused[t](KV_FUSED_PLANES, x0, x1, y0, y1);
#undef KV_FUSED_PLANES
      } else if (quantise) {
        first.lumaQ[t](yl.start, yl.pitch, yh.start, yh.pitch, y1b.start, y1b.pitch, width, rows, fb, pitch, m(30), x0,
                       x1, y0, y1);
      } else {
        first.luma[t](yl.start, yl.pitch, yh.start, yh.pitch, y1b.start, y1b.pitch, width, rows, fb, pitch, x0, x1, y0,
                      y1);
      }
    } else if (colour) {
      // No quantising variant is chosen here: this step only fills column planes, and the chain
      // below applies the multipliers when it finishes a band.
      const PlaneArg bl = column(1, startLevel, false), bh = column(1, startLevel, true);
      const PlaneArg rl = column(2, startLevel, false), rh = column(2, startLevel, true);
      first.reducedColour[t](yl.start, yl.pitch, yh.start, yh.pitch, bl.start, bl.pitch, bh.start, bh.pitch, rl.start,
                             rl.pitch, rh.start, rh.pitch, width, rows, fb, pitch, x0, x1, y0, y1);
    } else {
      first.reducedLuma[t](yl.start, yl.pitch, yh.start, yh.pitch, width, rows, fb, pitch, x0, x1, y0, y1);
    }
  }

  // Level chains: luma, then Cb and Cr.
  for (int c = 0; c < (colour ? 3 : 1); ++c) {
    const ComponentBlocks& b = kBlocks[c];
    // Chroma widths lie one step further along than luma widths, the same shift allocateComponent
    // used to size the planes. Heights are not shifted.
    const int shift = c != 0 ? 1 : 0;
    for (int k = startLevel; k <= 5; ++k) {
      // Height of the column planes at level k, which is that of the next finer level; the
      // vertical split then divides these rows between low and high bands.
      const uint32_t rows = static_cast<uint32_t>(m_levels.H[k - 2]);
      const PlaneArg low = column(c, k, false), high = column(c, k, true);
      const uint32_t lowWidth = static_cast<uint32_t>(m_levels.W[k + shift]);
      const uint32_t highWidth = static_cast<uint32_t>(m_levels.w[k + shift]);
      const PlaneArg hl = band(b.hl[k]), hh = band(b.hh[k]);
      // The high columns are done after this vertical split: low rows become HL and high rows HH,
      // each with its own multiplier.
      if (quantise)
        steps.vQ(hl.start, hl.pitch, highWidth, rows, hh.start, hh.pitch, high.start, high.pitch, m(b.hl[k]),
                 m(b.hh[k]));
      else
        steps.v(hl.start, hl.pitch, highWidth, rows, hh.start, hh.pitch, high.start, high.pitch);
      const PlaneArg lh = band(b.lh[k]);
      if (k == 5) {
        // The last level has no successor, so its low rows are stored as the LL band and quantised
        // like the others.
        const PlaneArg ll = band(b.ll);
        if (quantise)
          steps.vQ(ll.start, ll.pitch, lowWidth, rows, lh.start, lh.pitch, low.start, low.pitch, m(b.ll), m(b.lh[k]));
        else
          steps.v(ll.start, ll.pitch, lowWidth, rows, lh.start, lh.pitch, low.start, low.pitch);
      } else {
        // The LL of this level is never stored: its rows are split at once into the columns of
        // level k + 1, which the next pass reads. The levels must therefore run in ascending
        // order, and lowBand stays untouched by the analysis.
        const PlaneArg nl = column(c, k + 1, false), nh = column(c, k + 1, true);
        if (quantise)
          steps.vhQ(nl.start, nl.pitch, nh.start, nh.pitch, lh.start, lh.pitch, lowWidth, rows, low.start, low.pitch,
                    m(b.lh[k]));
        else
          steps.vh(nl.start, nl.pitch, nh.start, nh.pitch, lh.start, lh.pitch, lowWidth, rows, low.start, low.pitch);
      }
    }
  }
}
