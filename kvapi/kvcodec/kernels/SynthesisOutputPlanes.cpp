// SynthesisOutputPlanes.cpp - members 01, 02, 15 and 16: levels stored as 16-bit or 8-bit planes.
#include <algorithm>

#include "kvapi/kvcodec/kernels/KernelConventions.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput_internal.h"
#include "kvapi/kvcodec/kernels/SynthesisWriter.h"

using namespace kvkernels;

namespace {

constexpr int kStepsPerChunk = 32;  // horizontal steps (or top-level groups) of 8 values per chunk

// 01: every step straight into the output row; the next level reads it at once, so build B stores
// it normally too.
void LevelToPlane(SynthesisBuild build, const SynthesisBands& bands, int16_t* out, uint32_t outPitch) {
  SynthesisLevel level(ActiveSynthesisOps(), bands, build.nonTemporal);
  level.ExtendVertically();
  const int steps = (bands.w + 7) / 8;
  for (int r = 0; r < bands.h; ++r) {
    level.PrepareRow(r);
    level.HorizontalSteps(NominalOrigin(out, outPitch) + static_cast<ptrdiff_t>(r) * outPitch, 0, steps);
  }
  if (build.nonTemporal) level.ops().storeFence();
}

// Signed bytes of n values at `row`: converted in place, or staged and streamed out by build B.
void StoreSigned8(const SynthesisOps& ops, bool nonTemporal, int8_t* row, const int16_t* v, int n) {
  if (!nonTemporal) {
    ops.toSigned8(row, v, n);
    return;
  }
  int8_t bytes[8 * kStepsPerChunk];
  ops.toSigned8(bytes, v, n);
  ops.storeBytes(reinterpret_cast<uint8_t*>(row), reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(n),
                 true);
}

// 02: 8*ceil(w/8) signed bytes per row.
void LevelToChroma(SynthesisBuild build, const SynthesisBands& bands, int16_t* out, uint32_t outPitch) {
  SynthesisLevel level(ActiveSynthesisOps(), bands, build.nonTemporal);
  const SynthesisOps& ops = level.ops();
  int16_t v[8 * kStepsPerChunk];
  level.ExtendVertically();
  const int steps = (bands.w + 7) / 8;
  for (int r = 0; r < bands.h; ++r) {
    level.PrepareRow(r);
    int8_t* row = ChromaRow(out, outPitch, r);
    for (int s = 0; s < steps; s += kStepsPerChunk) {
      const int n = std::min(kStepsPerChunk, steps - s);
      level.HorizontalSteps(v, s, n);
      StoreSigned8(ops, build.nonTemporal, row + 8 * s, v, 8 * n);
    }
  }
  if (build.nonTemporal) ops.storeFence();
}

// 15 and 16: both stages, 8*ceil(w/4) values per row. Member 16 writes byte row r only after the
// band row of X that shares its storage (row r - 2) has been consumed, so it may work in place.
template <bool kBytes>
void TwoStageToPlane(SynthesisBuild build, const SynthesisBands& bands, int16_t* x, uint32_t xPitch, int16_t* out,
                     uint32_t outPitch) {
  SynthesisLevel level(ActiveSynthesisOps(), bands, build.nonTemporal);
  SynthesisTopLevel top(level, x, xPitch, bands.w);
  const SynthesisOps& ops = level.ops();
  int16_t v[8 * kStepsPerChunk];
  level.ExtendVertically();
  const int groups = (bands.w + 3) / 4;
  for (int r = 0; r < bands.h; ++r) {
    top.PrepareRow(r);
    for (int g = 0; g < groups; g += kStepsPerChunk) {
      const int n = std::min(kStepsPerChunk, groups - g);
      if constexpr (kBytes) {
        top.Groups(v, g, n);
        StoreSigned8(ops, build.nonTemporal, ChromaRow(out, outPitch, r) + 8 * g, v, 8 * n);
      } else {
        top.Groups(NominalOrigin(out, outPitch) + static_cast<ptrdiff_t>(r) * outPitch + 8 * g, g, n);
      }
    }
  }
  if (build.nonTemporal) ops.storeFence();
}

}  // namespace

#define KV_PLANE_MEMBER(name, build, fn)                                                   \
  void name(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch) { \
    fn(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), out, outPitch);                    \
  }
KV_PLANE_MEMBER(mmxOutput01, kBuildA, LevelToPlane)
KV_PLANE_MEMBER(mmxOutputNt01, kBuildB, LevelToPlane)
KV_PLANE_MEMBER(mmxOutput02, kBuildA, LevelToChroma)
KV_PLANE_MEMBER(mmxOutputNt02, kBuildB, LevelToChroma)

#define KV_TWO_STAGE_PLANE_MEMBER(name, build, bytes)                                                  \
  KV_SYNTHESIS_TWO_STAGE_PLANE(name) {                                                                 \
    TwoStageToPlane<bytes>(build, MakeBands(KV_SYNTHESIS_BANDS_ARGS, w, h), x, xPitch, out, outPitch); \
  }
KV_TWO_STAGE_PLANE_MEMBER(mmxOutput15, kBuildA, false)
KV_TWO_STAGE_PLANE_MEMBER(mmxOutputNt15, kBuildB, false)
KV_TWO_STAGE_PLANE_MEMBER(mmxOutput16, kBuildA, true)
KV_TWO_STAGE_PLANE_MEMBER(mmxOutputNt16, kBuildB, true)
