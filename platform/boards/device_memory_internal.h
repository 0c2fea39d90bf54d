// device_memory_internal.h - memory that a simulated board shares with the process.
//
// The drivers' replies carry memory addresses in 32-bit words, so device memory lies below 4 GB:
// an address converts to such a word and back without loss. Product code never includes this
// header; it reaches device memory only through the addresses the devices answer.
//
// Thread safety: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvboards {

// `bytes` of zero-filled, page-aligned memory below 4 GB; null when the system has none.
void* allocDeviceMemory(size_t bytes);
// Gives back a block of allocDeviceMemory with the size it was asked with; null does nothing.
void freeDeviceMemory(void* block, size_t bytes);

// The 32-bit word of a device-memory address, and the address of such a word.
inline uint32_t deviceAddress(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}
inline void* processAddress(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

}  // namespace kvboards
