// AreaRows.h - row addressing of a sample area given by its top-left sample and a byte pitch.
//
// Row r of an area starts at pointer + r * pitch bytes, whatever the sample type; a pitch may be
// negative. Columns count samples of the pointer's type.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The first sample of row `row` of the area at `base` with `pitch` bytes between rows.
template <typename T>
inline T* areaRow(T* base, int32_t pitch, uint32_t row) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<ptrdiff_t>(pitch) * row);
}
