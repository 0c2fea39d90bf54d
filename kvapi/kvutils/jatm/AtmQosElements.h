// AtmQosElements.h - ATM traffic parameters in cells, and the QoS information elements of ATM sockets.
//
// The provider-specific buffer of an ATM socket's QoS block is 115 bytes of four elements
// packed without padding: AAL parameters (offset 0, 24 bytes), traffic descriptor (24, 68),
// broadband bearer capability (92, 13) and QoS class (105, 10). Service categories: 2 constant
// bit rate, 3 real-time and 4 non-real-time variable bit rate; any other is unspecified.
#pragma once

#include <cstdint>

inline constexpr uint32_t kAtmQosElementsSize = 115;
inline constexpr int32_t kMaxCellRate = 365566;

// Bytes (per second) as cells: -1 for any negative value (not given), else (bytes + 52) / 48
// clamped to [1, 365566].
int32_t bytesToCells(int32_t bytes);

// One direction's settings; -1 = not given.
struct AtmDirectionSettings {
  int32_t category;
  int32_t scr;
  int32_t pcr;
  int32_t mbs;
  int32_t mtu;
};

// Fills `block` (kAtmQosElementsSize bytes, zeroed by the caller) with the elements of `tx`
// (forward) and `rx` (backward). A value of -1 is written as the field-absent marker 0xFFFFFFFE.
void fillAtmQosElements(uint8_t* block, const AtmDirectionSettings& tx, const AtmDirectionSettings& rx);
