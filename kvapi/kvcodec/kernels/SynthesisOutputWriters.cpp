// SynthesisOutputWriters.cpp - members 03 to 14: one level into a frame buffer.
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput_internal.h"
#include "kvapi/kvcodec/kernels/SynthesisWriter.h"

using namespace kvkernels;

namespace {

// Common body of the grey and colour members. The members differ only in the build, layout, byte
// pitch and chroma they pass. Grey members pass a null chroma; colour members pass the address of
// a local, which stays valid because the whole conversion finishes before this call returns.
void Write(SynthesisBuild build, const SynthesisBands& bands, const WriterChroma* chroma, uint8_t* fb,
           size_t pitchBytes, WriterLayout layout, uint32_t firstRow, uint32_t endRow, uint32_t firstColumn,
           uint32_t endColumn) {
  // The level keeps a reference to the operation table and its own copy of the band description.
  // Constructing it only computes sizes and pointers; no plane is touched until WriteLevel runs.
  SynthesisLevel level(ActiveSynthesisOps(), bands, build.nonTemporal);
  // Positional initialisation, so the order here must follow the fields of WriterTarget. Rows and
  // columns become signed because later steps subtract and clip them, so they must fit in an int.
  const WriterTarget target{fb,
                            pitchBytes,
                            static_cast<int>(firstRow),
                            static_cast<int>(endRow),
                            static_cast<int>(firstColumn),
                            static_cast<int>(endColumn),
                            layout,
                            chroma,
                            build.gain};
  WriteLevel(level, target);
}

}  // namespace

// The pitch arrives in units of `unit` bytes, and size_t{unit} widens the product before it can
// wrap at 32 bits. A pitch of 640 with unit 4 steps 2560 bytes per row.
#define KV_GREY_MEMBER(name, build, layout, unit)                                                               \
  KV_SYNTHESIS_GREY_WRITER(name) {                                                                              \
    Write(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), nullptr, fb, size_t{unit} * pitch, layout, firstRow, \
          endRow, firstColumn, endColumn);                                                                      \
  }
// Each layout appears as an A and Nt pair that must agree in everything but the build. The unit
// sets the row step only, not the pixel size: kGrey24 stores 3 bytes per pixel yet counts its
// pitch in 4-byte units.
KV_GREY_MEMBER(mmxOutput03, kBuildA, WriterLayout::kYuy2, 2)
KV_GREY_MEMBER(mmxOutputNt03, kBuildB, WriterLayout::kYuy2, 2)
KV_GREY_MEMBER(mmxOutput06, kBuildA, WriterLayout::kGrey32, 4)
KV_GREY_MEMBER(mmxOutputNt06, kBuildB, WriterLayout::kGrey32, 4)
KV_GREY_MEMBER(mmxOutput07, kBuildA, WriterLayout::kGrey24, 4)
KV_GREY_MEMBER(mmxOutputNt07, kBuildB, WriterLayout::kGrey24, 4)
KV_GREY_MEMBER(mmxOutput14, kBuildA, WriterLayout::kGrey8, 1)
KV_GREY_MEMBER(mmxOutputNt14, kBuildB, WriterLayout::kGrey8, 1)

#define KV_COLOUR_MEMBER(name, build, layout, unit, rowShift)                                                   \
  KV_SYNTHESIS_COLOUR_WRITER(name) {                                                                            \
    const WriterChroma chroma{cb, cbPitch, cr, crPitch, rowShift};                                              \
    Write(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), &chroma, fb, size_t{unit} * pitch, layout, firstRow, \
          endRow, firstColumn, endColumn);                                                                      \
  }
KV_COLOUR_MEMBER(mmxOutput04, kBuildA, WriterLayout::kYuy2, 2, 0)
KV_COLOUR_MEMBER(mmxOutputNt04, kBuildB, WriterLayout::kYuy2, 2, 0)
KV_COLOUR_MEMBER(mmxOutput05, kBuildA, WriterLayout::kYuy2, 2, 1)
KV_COLOUR_MEMBER(mmxOutputNt05, kBuildB, WriterLayout::kYuy2, 2, 1)
KV_COLOUR_MEMBER(mmxOutput08, kBuildA, WriterLayout::kRgb0, 4, 0)
KV_COLOUR_MEMBER(mmxOutputNt08, kBuildB, WriterLayout::kRgb0, 4, 0)
KV_COLOUR_MEMBER(mmxOutput09, kBuildA, WriterLayout::kBgr0, 4, 0)
KV_COLOUR_MEMBER(mmxOutputNt09, kBuildB, WriterLayout::kBgr0, 4, 0)
KV_COLOUR_MEMBER(mmxOutput10, kBuildA, WriterLayout::kBgr24, 4, 0)
KV_COLOUR_MEMBER(mmxOutputNt10, kBuildB, WriterLayout::kBgr24, 4, 0)
KV_COLOUR_MEMBER(mmxOutput11, kBuildA, WriterLayout::kRgb0, 4, 1)
KV_COLOUR_MEMBER(mmxOutputNt11, kBuildB, WriterLayout::kRgb0, 4, 1)
KV_COLOUR_MEMBER(mmxOutput12, kBuildA, WriterLayout::kBgr0, 4, 1)
KV_COLOUR_MEMBER(mmxOutputNt12, kBuildB, WriterLayout::kBgr0, 4, 1)
KV_COLOUR_MEMBER(mmxOutput13, kBuildA, WriterLayout::kBgr24, 4, 1)
KV_COLOUR_MEMBER(mmxOutputNt13, kBuildB, WriterLayout::kBgr24, 4, 1)
