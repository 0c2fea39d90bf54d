// HalveRow_scalar.cpp - the reference halved row, one pixel at a time.
#include "platform/gdi/HalveRow_twins.h"

namespace kvgdi {

void halveRow_scalar(const uint32_t* in, size_t count, uint32_t keep, uint32_t* out) {
  for (size_t j = 0; j < count; ++j) out[j] = in[2 * j] & keep;
}

}  // namespace kvgdi
