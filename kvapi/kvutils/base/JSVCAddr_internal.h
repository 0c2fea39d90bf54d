// JSVCAddr_internal.h - the text of an ATM socket address, for JSockAddr's printing by family.
#pragma once

#include <cstdint>

// The shortest byte count that holds the 20 address bytes of an ATM socket address.
inline constexpr uint32_t kAtmAddressBytes = 32;
// Offset of the 20 address bytes in the ATM socket address.
inline constexpr uint32_t kAtmNumberOffset = 12;

// The 20 address bytes of the sockaddr_atm at `address` (at least kAtmAddressBytes bytes) as
// dotted lower-case hexadecimal pairs (59 characters), cut to size - 1 characters; returns the
// formatter's result (-1 when cut).
int printAtmAddress(const uint8_t* address, char* buffer, int size);
