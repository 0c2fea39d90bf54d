// ChunkBufferTest.h - a chunk buffer on counted heap chunks, for the js_ tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "kvapi/kvutils/jstreambuffer/js_buffer.h"
#include "kvapi/kvutils/jstreambuffer/js_publish.h"

// Owns a buffer record and its chunks; counts the chunks alive (readers attaching on several
// threads allocate at once) and can make the allocator fail.
class ChunkBuffer {
 public:
  ChunkBuffer() = default;
  ChunkBuffer(int32_t queue, int32_t extra) { EXPECT_EQ(0, create(queue, extra)); }
  // Lets go of every chunk a test left locked, so that js_destroy does not wait for it.
  ~ChunkBuffer() {
    if (!created) return;
    for (int32_t i = 0; i < b->slotCount.load(); ++i)
      if (b->slots[i].block.word[1] != 0) b->slots[i].lock.store(0);
    js_destroy(b);
  }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  int32_t create(int32_t queue, int32_t extra) {
    js_block header{};
    header.word[1] = reinterpret_cast<uintptr_t>(b);
    const int32_t result = js_create(b, header, queue, allocate, this, release, this, extra);
    created = result == 0;
    return result;
  }

  // Takes the oldest unheld slot, tags it and publishes it; returns the slot.
  int32_t publishOne(uint32_t tag = 0) {
    const int32_t slot = js_getoldest(b, 1);
    EXPECT_GE(slot, 0);
    b->slots[slot].tag.store(tag);
    js_publish(b, slot);
    return slot;
  }
  int32_t sequenceOf(int32_t slot) const { return b->slots[slot].sequence.load(); }
  uint32_t lockOf(int32_t slot) const { return b->slots[slot].lock.load(); }

  js_buffer* const b = static_cast<js_buffer*>(std::aligned_alloc(64, (sizeof(js_buffer) + 63) / 64 * 64));
  std::atomic<int> alive{0};        // chunks allocated and not yet given back
  std::atomic<int> allocations{0};  // every allocator call
  int failFrom = 1 << 30;           // the allocator call (counted from 0) from which it gives no memory

 private:
  static js_block allocate(void* context) {
    auto* self = static_cast<ChunkBuffer*>(context);
    js_block block{};
    if (self->allocations++ >= self->failFrom) return block;
    block.word[1] = reinterpret_cast<uintptr_t>(std::malloc(64));
    ++self->alive;
    return block;
  }
  static void release(js_block block, void* context) {
    std::free(block.address());
    --static_cast<ChunkBuffer*>(context)->alive;
  }

  std::unique_ptr<js_buffer, decltype(&std::free)> storage{b, &std::free};
  bool created = false;
};
