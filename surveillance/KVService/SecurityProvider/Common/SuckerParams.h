// SuckerParams.h - what a data channel asks of its sucker: a record {size, flags, value}.
//
// The size is 12. For audio both words are 0; for an intra-only video stream the value is the
// receiver's skip and the flags may ask for whole pictures of one field.
//
// Thread safety: a plain value.
#pragma once

#include <cstdint>

namespace kvsec_provider {

struct SuckerParams {
  static constexpr uint32_t kSize = 12;

  uint32_t size = kSize;
  uint32_t flags = 0;
  uint32_t value = 0;
};

}  // namespace kvsec_provider
