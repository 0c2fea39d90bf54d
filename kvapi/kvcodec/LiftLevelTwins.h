// LiftLevelTwins.h - the twins of the 16-bit lane lifting of one level, behind the SSE2 forms.
//
// liftLevelSse2 lifts the level of `bands` (output width x height, rows of `lanes` 16-bit values,
// lanes = width rounded up to a multiple of 16, the columns from width on without meaning) with the
// arithmetic of SynthesizeLevelSse2.h, and hands each finished row to `sink` in row order
// 0 .. height - 1; the row is valid only during the call. Every band row gets its two mirrored
// spare samples written after its end. The twins (16 lanes with AVX2, 8 with SSE2) give the same
// values; liftLevelSse2 runs the best one KernelIsa allows.
// REQUIRES: as SynthesizeLevelSse2.h; band rows readable for lanes / 2 samples.
//
// Thread safety: reentrant; a call allocates its own scratch.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/kernels/KernelIsa.h"

struct LiftBands {
  int16_t *ll, *lh, *hl, *hh;
  int32_t llPitch, lhPitch, hlPitch, hhPitch;
};

// A row consumer: put(context, y, row).
struct RowSink {
  void (*put)(void* context, int32_t y, const int16_t* row);
  void* context;
  template <class F>
  static RowSink of(F& f) {
    return {[](void* c, int32_t y, const int16_t* row) { (*static_cast<F*>(c))(y, row); }, &f};
  }
};

using LiftLevelFn = void (*)(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, RowSink sink);
void liftLevelLanes16(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, RowSink sink);
void liftLevelLanes8(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, RowSink sink);

using LiftLevelTwin = KernelTwin<LiftLevelFn>;
inline constexpr LiftLevelTwin kLiftLevelTwins[] = {{"avx2", KernelIsa::kAvx2, liftLevelLanes16},
                                                    {"sse2", KernelIsa::kSse2, liftLevelLanes8}};

void liftLevelSse2(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, RowSink sink);
