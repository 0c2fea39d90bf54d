// SynthesisColour.h - BT.601 studio-range conversion of one synthesised luma value and its chroma.
//
// Luma byte y8 (the 8-bit form + 128) loses its black level: yc = max(y8 - 16, 0). The luma term is
// floor(yc * 128 * 19077 / 65536) in build A and floor(yc * 256 * 9539 / 65536) (an unsigned
// product) in build B, which is one higher for 55 of the 240 values of yc. Chroma terms come from
// the signed chroma bytes; every term is in units of 1/32 and the channels are rounded by 16,
// shifted by 5 and clamped to 0..255.
//
// Thread safety: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kvapi/kvcodec/kernels/KernelConventions.h"
#include "kvapi/kvcodec/kernels/SynthesisFilters.h"

namespace kvkernels {

// Which multiplication forms the luma term.
enum class LumaGain { kBuildA, kBuildB };

struct Rgb {
  uint8_t r, g, b;
};

constexpr int16_t LumaTerm(int16_t v, LumaGain gain) {
  const int32_t yc = std::max(int32_t{LumaByte(v)} - 16, int32_t{0});
  if (gain == LumaGain::kBuildA) return MulHigh(static_cast<int16_t>(yc * 128), 19077);
  return static_cast<int16_t>((static_cast<uint32_t>(yc * 256) * 9539u) >> 16);
}

constexpr uint8_t ColourChannel(int32_t sum) { return static_cast<uint8_t>(std::clamp(Wrap16(sum + 16) >> 5, 0, 255)); }

// The pixel of synthesised luma `v` with chroma bytes `cb`, `cr` (component - 128).
constexpr Rgb ColourPixel(int16_t v, int8_t cb, int8_t cr, LumaGain gain) {
  const int16_t y = LumaTerm(v, gain);
  const int16_t cr7 = static_cast<int16_t>(cr * 128);
  const int16_t cb7 = static_cast<int16_t>(cb * 128);
  const int32_t rc = MulHigh(cr7, 26149);
  const int32_t gc = Wrap16(int32_t{MulHigh(cr7, 13320)} + MulHigh(cb7, 6419));
  const int32_t bc = Wrap16(2 * int32_t{MulHigh(cb7, 16525)});
  return Rgb{ColourChannel(Wrap16(y + rc)), ColourChannel(Wrap16(y - gc)), ColourChannel(Wrap16(y + bc))};
}

}  // namespace kvkernels
