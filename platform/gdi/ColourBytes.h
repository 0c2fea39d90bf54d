// ColourBytes.h - 32-bit pixels copied with their top byte cleared, as 0x00RRGGBB.
//
// Thread safety: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvgdi {

// out[j] = pixel j of `in` (stored blue byte first, any alignment) & 0x00FFFFFF, for j < count.
void copyColourBytes(const void* in, size_t count, uint32_t* out);

}  // namespace kvgdi
