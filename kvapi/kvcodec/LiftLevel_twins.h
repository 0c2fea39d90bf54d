// LiftLevel_twins.h - the twins of the 16-bit lane lifting of one level, behind the SSE2 forms.
//
// liftLevelSse2 lifts the level of `bands` (output width x height, rows of `lanes` 16-bit values,
// lanes = width rounded up to a multiple of 16, the columns from width on without meaning) with the
// arithmetic of SynthesizeLevel_sse2.h, finishing rows 0 .. height - 1 in order: straight into
// target.plane when it is set (rows of target.pitch samples, each written for `lanes` columns and
// read back while later rows are lifted), else through scratch rows handed to target.sink, one or
// two consecutive rows a call, valid only during the call. Every band row gets its two mirrored
// spare samples written after its end. The twins (16 lanes with AVX2, 8 with SSE2) give the same
// values; liftLevelSse2 runs the best one KernelIsa allows.
// REQUIRES: as SynthesizeLevel_sse2.h; band rows readable for lanes / 2 samples; a target plane
// overlaps no band.
//
// Thread safety: reentrant; a call keeps its scratch on its own stack (on the heap for wide rows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

struct LiftBands {
  int16_t *ll, *lh, *hl, *hh;
  int32_t llPitch, lhPitch, hlPitch, hhPitch;
};

// A row consumer: put(context, y, row, next), `next` row y + 1 when it is finished at once, else null.
struct RowSink {
  void (*put)(void* context, int32_t y, const int16_t* row, const int16_t* next);
  void* context;
  template <class F>
  static RowSink of(F& f) {
    return {[](void* c, int32_t y, const int16_t* row, const int16_t* next) { (*static_cast<F*>(c))(y, row, next); },
            &f};
  }
};

// Where the rows go: `plane` (null for the sink) with `pitch` samples per row, or `sink`.
struct LiftTarget {
  int16_t* plane;
  ptrdiff_t pitch;
  RowSink sink;
  static LiftTarget into(int16_t* plane, ptrdiff_t pitch) { return {plane, pitch, {}}; }
  static LiftTarget to(RowSink sink) { return {nullptr, 0, sink}; }
};

using LiftLevelFn = void (*)(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, LiftTarget target);
void liftLevelLanes16(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, LiftTarget target);
void liftLevelLanes8(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, LiftTarget target);

using LiftLevelTwin = KernelTwin<LiftLevelFn>;
inline constexpr LiftLevelTwin kLiftLevelTwins[] = {{"avx2", KernelIsa::kAvx2, liftLevelLanes16},
                                                    {"sse2", KernelIsa::kSse2, liftLevelLanes8}};

void liftLevelSse2(const LiftBands& bands, int32_t width, int32_t height, int32_t lanes, LiftTarget target);
