// SynthesisOutput_internal.h - what the member files share: the two builds and argument bundling.
//
// Thread safety: stateless.
#pragma once

#include "kvapi/kvcodec/kernels/SynthesisOps.h"
#include "kvapi/kvcodec/kernels/SynthesisRowPass.h"

namespace kvkernels {

// Build A stores normally; build B stores non-temporally, fences at the end and forms the RGB
// writers' luma term with the unsigned multiplication.
struct SynthesisBuild {
  bool nonTemporal;
  LumaGain gain;
};
inline constexpr SynthesisBuild kBuildA{false, LumaGain::kBuildA};
inline constexpr SynthesisBuild kBuildB{true, LumaGain::kBuildB};

#define KV_SYNTHESIS_BANDS_ARGS ll, llPitch, lh, lhPitch, hl, hlPitch, hh, hhPitch

inline SynthesisBands MakeBands(int16_t* ll, uint32_t llPitch, int16_t* lh, uint32_t lhPitch, int16_t* hl,
                                uint32_t hlPitch, int16_t* hh, uint32_t hhPitch, uint32_t w, uint32_t h) {
  return SynthesisBands{ll, llPitch, lh, lhPitch, hl, hlPitch, hh, hhPitch, static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace kvkernels
