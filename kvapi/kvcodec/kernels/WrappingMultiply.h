// WrappingMultiply.h - the lifting's product of a sample and a filter constant, shifted down, in
// 32-bit two's complement: the product wraps as the 32-bit machine product does.
//
// Thread safety: pure function.
#pragma once

#include <cstdint>

namespace kvkernels {

inline int32_t mulShift(int32_t a, int32_t c, int k) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(c)) >> k;
}

}  // namespace kvkernels
