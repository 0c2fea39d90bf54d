// StreamMemoryProviders.cpp - the provider slots, empty until a board is opened, and the record
// of which provider made each block.
#include "kvapi/kvstream/core/StreamMemoryProviders.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

std::atomic<StreamMemoryProvider*> streamMemoryProviders[kStreamMemoryProviderCount];

namespace {

// Blocks made by providers, by address; a retired provider's blocks map to null.
struct BlockRecord {
  std::mutex lock;
  std::unordered_map<uintptr_t, StreamMemoryProvider*> makers;
};

BlockRecord& blockRecord() {
  static BlockRecord* record = new BlockRecord;  // outlives the streams freed at exit
  return *record;
}

}  // namespace

StreamMemoryProvider::~StreamMemoryProvider() { retire(); }

void StreamMemoryProvider::retire() {
  BlockRecord& record = blockRecord();
  std::lock_guard guard(record.lock);
  for (auto& [address, maker] : record.makers)
    if (maker == this) maker = nullptr;
}

js_block allocateStreamBlock(uint32_t size) {
  for (int kind = 0; kind < kStreamMemoryProviderCount; ++kind) {
    StreamMemoryProvider* provider = streamMemoryProviders[kind].load(std::memory_order_acquire);
    if (provider == nullptr) continue;
    const uint64_t units = kind == kBaseDeviceMemory ? (uint64_t{size} + 3) / 4 : size;
    const js_block block = provider->getMem(static_cast<uint32_t>(units));
    if (block.word[1] != 0) {
      BlockRecord& record = blockRecord();
      std::lock_guard guard(record.lock);
      record.makers[block.word[1]] = provider;
    }
    return block;
  }
  js_block block{};
  block.word[1] = reinterpret_cast<uintptr_t>(std::malloc(size));
  return block;
}

void freeStreamBlock(const js_block& block) {
  if (block.word[1] == 0) return;
  BlockRecord& record = blockRecord();
  std::lock_guard guard(record.lock);
  const auto found = record.makers.find(block.word[1]);
  if (found == record.makers.end()) {
    std::free(block.address());
    return;
  }
  StreamMemoryProvider* maker = found->second;
  record.makers.erase(found);
  if (maker != nullptr) maker->freeMem(block);
}
