// StreamMemoryProviders.h - the board memory that stream chunks come from while a board is open.
//
// Three process-wide slots, one per board family, asked in this order: the boards' base device,
// a first-generation board, a second-generation board. The board subsystem fills a slot when it
// opens a board of that family and clears it when it closes the board; allocateStreamBlock uses
// the first filled slot and falls back to the heap when all are empty.
//
// Each block is given back to what made it, whatever the slots hold by then: the heap, or the
// provider that made it while that provider lives. A provider that retires (its board closing)
// takes its blocks with its device: freeing one afterwards gives nothing back.
//
// Thread safety: the slots are atomic; the block record has its own lock, held while a provider
// frees a block and while a provider retires, so a retiring provider is never called afterwards.
// A provider must stay alive while it is in a slot.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/js_block.h"

class StreamMemoryProvider {
 public:
  StreamMemoryProvider() = default;
  // Retires the provider.
  virtual ~StreamMemoryProvider();
  StreamMemoryProvider(const StreamMemoryProvider&) = delete;
  StreamMemoryProvider& operator=(const StreamMemoryProvider&) = delete;

  // A block whose word 1 is the usable address. `size` is in 32-bit words for the base device and
  // in bytes for the boards. Raises the board's JSysError.
  virtual js_block getMem(uint32_t size) = 0;
  // Gives back a block that getMem made.
  virtual void freeMem(const js_block& block) = 0;

 protected:
  // From now on blocks of this provider are no longer given back to it. A derived class calls it
  // before it closes its device; later calls do nothing.
  void retire();
};

enum StreamMemoryProviderKind { kBaseDeviceMemory = 0, kFirstGenerationMemory = 1, kSecondGenerationMemory = 2 };

inline constexpr int kStreamMemoryProviderCount = 3;

// Indexed by StreamMemoryProviderKind; null = no board of that family is open.
extern std::atomic<StreamMemoryProvider*> streamMemoryProviders[kStreamMemoryProviderCount];

// `size` bytes of chunk memory from the first filled slot (in words for the base device), else
// from the heap. The provider's errors pass.
js_block allocateStreamBlock(uint32_t size);
// Gives `block` back to what made it (see above).
void freeStreamBlock(const js_block& block);
