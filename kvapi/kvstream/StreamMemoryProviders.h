// StreamMemoryProviders.h - the board memory that stream chunks come from while a board is open.
//
// Three process-wide slots, one per board family, asked in this order: the boards' base device,
// a first-generation board, a second-generation board. The board subsystem fills a slot when it
// opens a board of that family and clears it when it closes the board; JStream::allocBlock and
// JStream::freeBlock use the first filled slot and fall back to the heap when all are empty.
//
// Thread safety: the slots are atomic; a provider must stay alive while it is in a slot and while
// blocks it made are still in use.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/js_block.h"

class StreamMemoryProvider {
 public:
  virtual ~StreamMemoryProvider() = default;
  // A block whose word 1 is the usable address. `size` is in 32-bit words for the base device and
  // in bytes for the boards. Raises the board's JSysError.
  virtual js_block getMem(uint32_t size) = 0;
  // Gives back a block that getMem made.
  virtual void freeMem(const js_block& block) = 0;
};

enum StreamMemoryProviderKind { kBaseDeviceMemory = 0, kFirstGenerationMemory = 1, kSecondGenerationMemory = 2 };

inline constexpr int kStreamMemoryProviderCount = 3;

// Indexed by StreamMemoryProviderKind; null = no board of that family is open.
extern std::atomic<StreamMemoryProvider*> streamMemoryProviders[kStreamMemoryProviderCount];
