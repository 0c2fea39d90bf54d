// QuantiserPair.h - a subband's quantiser: the analysis band multiplier and the coded bin width.
//
// Thread safety: a plain record.
#pragma once

#include <cstdint>

struct QuantiserPair {
  int32_t multiplier;  // band multiplier of the forward transform
  int32_t binWidth;    // in sixteenths of a quantiser step
};
