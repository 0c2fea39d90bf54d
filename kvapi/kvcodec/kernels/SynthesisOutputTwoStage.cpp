// SynthesisOutputTwoStage.cpp - members 17 to 24: the last two levels into a frame buffer.
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput_internal.h"
#include "kvapi/kvcodec/kernels/SynthesisWriter.h"

using namespace kvkernels;

namespace {

// Shared body of members 17 to 24. A null `chroma` marks a grey member: 17 and 18 pass the same
// YUY2 layout and unit, so the pointer alone tells them apart. `pitchBytes` is already in bytes,
// while the window stays in pixels of the top level's output.
void Write(SynthesisBuild build, const SynthesisBands& bands, int16_t* x, uint32_t xPitch, const WriterChroma* chroma,
           uint8_t* fb, size_t pitchBytes, WriterLayout layout, uint32_t firstRow, uint32_t endRow,
           uint32_t firstColumn, uint32_t endColumn) {
  // The row primitives are fetched once per call, so both stages of a picture run on the same
  // twin.
  SynthesisLevel level(ActiveSynthesisOps(), bands, build.nonTemporal);
  // Built on `level`, so it must be declared after it. `bands.w` is the low band's width: with w =
  // 360 the top level makes 720 columns, and the window may reach column 720.
  SynthesisTopLevel top(level, x, xPitch, bands.w);
  // The values are matched to fields by position, and swapped window bounds would still compile.
  // The casts are needed because braces reject narrowing from uint32_t to int.
  const WriterTarget target{fb,
                            pitchBytes,
                            static_cast<int>(firstRow),
                            static_cast<int>(endRow),
                            static_cast<int>(firstColumn),
                            static_cast<int>(endColumn),
                            layout,
                            chroma,
                            build.gain};
  WriteTwoStage(level, top, target);
}

}  // namespace

// `size_t{unit}` widens the product before multiplying, so on a 64-bit target a large pitch can't
// wrap at 32 bits.
#define KV_TWO_STAGE_GREY_MEMBER(name, build, layout, unit)                                                      \
  KV_SYNTHESIS_TWO_STAGE_GREY(name) {                                                                            \
    Write(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), x, xPitch, nullptr, fb, size_t{unit} * pitch, layout, \
          firstRow, endRow, firstColumn, endColumn);                                                             \
  }
// With pitch 720, rows lie 1440 bytes apart for 17, 2880 for 19 and 20, and 720 for 24. Both
// builds of a member need the same layout and unit.
KV_TWO_STAGE_GREY_MEMBER(mmxOutput17, kBuildA, WriterLayout::kYuy2, 2)
KV_TWO_STAGE_GREY_MEMBER(mmxOutputNt17, kBuildB, WriterLayout::kYuy2, 2)
KV_TWO_STAGE_GREY_MEMBER(mmxOutput19, kBuildA, WriterLayout::kGrey32, 4)
KV_TWO_STAGE_GREY_MEMBER(mmxOutputNt19, kBuildB, WriterLayout::kGrey32, 4)
KV_TWO_STAGE_GREY_MEMBER(mmxOutput20, kBuildA, WriterLayout::kGrey24, 4)
KV_TWO_STAGE_GREY_MEMBER(mmxOutputNt20, kBuildB, WriterLayout::kGrey24, 4)
KV_TWO_STAGE_GREY_MEMBER(mmxOutput24, kBuildA, WriterLayout::kGrey8, 1)
KV_TWO_STAGE_GREY_MEMBER(mmxOutputNt24, kBuildB, WriterLayout::kGrey8, 1)

#define KV_TWO_STAGE_COLOUR_MEMBER(name, build, layout, unit)                                                    \
  KV_SYNTHESIS_TWO_STAGE_COLOUR(name) {                                                                          \
    const WriterChroma chroma{cb, cbPitch, cr, crPitch, 0};                                                      \
    Write(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), x, xPitch, &chroma, fb, size_t{unit} * pitch, layout, \
          firstRow, endRow, firstColumn, endColumn);                                                             \
  }
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutput18, kBuildA, WriterLayout::kYuy2, 2)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutputNt18, kBuildB, WriterLayout::kYuy2, 2)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutput21, kBuildA, WriterLayout::kRgb0, 4)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutputNt21, kBuildB, WriterLayout::kRgb0, 4)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutput22, kBuildA, WriterLayout::kBgr0, 4)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutputNt22, kBuildB, WriterLayout::kBgr0, 4)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutput23, kBuildA, WriterLayout::kBgr24, 4)
KV_TWO_STAGE_COLOUR_MEMBER(mmxOutputNt23, kBuildB, WriterLayout::kBgr24, 4)
