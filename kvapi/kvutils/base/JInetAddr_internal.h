// JInetAddr_internal.h - the texts of an IPv4 socket address, for JSockAddr's printing by family.
#pragma once

#include <cstdint>

// The shortest byte count that holds an IPv4 socket address's port and address.
inline constexpr uint32_t kInetAddressBytes = 8;

// "a.b.c.d:port" of the sockaddr_in at `address` (at least kInetAddressBytes bytes), cut to
// size - 1 characters; returns the formatter's result (-1 when cut).
int printInetAddress(const uint8_t* address, char* buffer, int size);
// "hostname:port" when the name service knows the address, else what printInetAddress writes.
// Never raises.
int printInetAddressResolved(const uint8_t* address, char* buffer, int size);
