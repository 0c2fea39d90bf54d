// Tests of the chunk buffer's life cycle: creation, chunks, readers, deletion, destruction.
#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvutils/jstreambuffer/ChunkBufferTest.h"

namespace {

// Each test builds a small ChunkBuffer, calls the js_ functions on it and reads the outcome
// straight from the slot table: sequence, lock word and memory. slotCount counts slots in use,
// alive the chunks not yet given back. The two part when a slot is deleted or gets no memory, so
// this helper counts the slots whose block has a non-zero word 1. failFrom makes allocations fail
// from that number on.
int chunksWithMemory(const js_buffer* b) {
  int count = 0;
  for (int32_t i = 0; i < b->slotCount.load(); ++i) count += b->slots[i].block.word[1] != 0;
  return count;
}

// Queue 5 plus extra 1 plus one gives slots 0 to 6. The others keep the writer bit, so they look
// taken until js_newbuf fills them.
TEST(JsBuffer, CreateMakesQueuePlusExtraPlusOneFreeChunksAndReservesTheRest) {
  ChunkBuffer buffer(5, 1);
  const js_buffer* b = buffer.b;
  EXPECT_EQ(7, b->slotCount.load());
  EXPECT_EQ(5, b->ownChunks);
  EXPECT_EQ(-1, b->newestSlot.load());
  EXPECT_EQ(-1, b->highestSequence.load());
  EXPECT_EQ(0u, b->readerBits.load());
  EXPECT_EQ(7, buffer.alive);
  for (int32_t i = 0; i < JS_MAXBUF; ++i) {
    SCOPED_TRACE(i);
    const bool inUse = i < 7;
    EXPECT_EQ(inUse ? kJsFree : kJsReserved, b->slots[i].sequence.load());
    EXPECT_EQ(inUse ? 0u : kJsWriterBit, b->slots[i].lock.load());
    EXPECT_EQ(inUse, b->slots[i].block.word[1] != 0);
  }
}

// With failFrom 3 the fourth allocation fails and the three chunks made before it must go back.
// The last two rows are refused for their size: 199 + 1 + 1 is 201, over the 200 slots, and -1 + 0
// + 1 is 0.
TEST(JsBuffer, CreateFailsWithoutLeavingAnythingAllocated) {
  const struct {
    int32_t queue, extra, failFrom, result;
  } cases[] = {{5, 1, 3, -2}, {5, 1, 0, -2}, {199, 1, 1 << 30, -1}, {-1, 0, 1 << 30, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queue << "+" << c.extra << " failing from " << c.failFrom);
    ChunkBuffer buffer;
    buffer.failFrom = c.failFrom;
    EXPECT_EQ(c.result, buffer.create(c.queue, c.extra));
    EXPECT_EQ(0, buffer.alive);
  }
}

TEST(JsBuffer, NewbufFillsTheTableUpTo200Slots) {
  ChunkBuffer buffer(5, 1);
  for (int32_t i = 7; i < JS_MAXBUF; ++i) ASSERT_EQ(0, js_newbuf(buffer.b));
  EXPECT_EQ(-1, js_newbuf(buffer.b));
  EXPECT_EQ(JS_MAXBUF, buffer.b->slotCount.load());
  EXPECT_EQ(kJsNew, buffer.sequenceOf(JS_MAXBUF - 1));
  EXPECT_EQ(0u, buffer.lockOf(JS_MAXBUF - 1));
}

TEST(JsBuffer, NewbufWithoutMemoryLeavesTheSlotReserved) {
  ChunkBuffer buffer(1, 0);
  // The very next allocation fails. The slot is counted all the same, so slotCount goes from 2 to
  // 3.
  buffer.failFrom = buffer.allocations;
  EXPECT_EQ(-2, js_newbuf(buffer.b));
  EXPECT_EQ(3, buffer.b->slotCount.load());
  EXPECT_EQ(kJsReserved, buffer.sequenceOf(2));
  EXPECT_EQ(kJsWriterBit, buffer.lockOf(2));
}

TEST(JsBuffer, DeleteOldestTakesUnpublishedChunksFirstAndNewbufReusesTheSlot) {
  ChunkBuffer buffer(1, 0);  // two slots
  const int32_t published = buffer.publishOne();
  const int32_t unpublished = 1 - published;
  js_delete_oldest(buffer.b);
  EXPECT_EQ(kJsFree, buffer.sequenceOf(unpublished));
  // A deleted slot reads free like an unused one. The writer bit and the empty block tell them
  // apart, and the bit keeps a slot without memory from being taken.
  EXPECT_EQ(kJsWriterBit, buffer.lockOf(unpublished));
  EXPECT_EQ(0u, buffer.b->slots[unpublished].block.word[1]);
  EXPECT_EQ(0, buffer.sequenceOf(published));
  EXPECT_EQ(1, buffer.alive);

  EXPECT_EQ(0, js_newbuf(buffer.b));
  EXPECT_EQ(2, buffer.b->slotCount.load()) << "the deleted slot is reused";
  EXPECT_EQ(kJsNew, buffer.sequenceOf(unpublished));
  EXPECT_EQ(0u, buffer.lockOf(unpublished));
  EXPECT_EQ(2, buffer.alive);
}

// From 5 to 8 adds three chunks, 7 to 10; down to 2 deletes six and leaves 4.
TEST(JsBuffer, SetQueueAddsAndDeletesTheOwnersChunks) {
  ChunkBuffer buffer(5, 1);
  EXPECT_EQ(0, js_setqueue(buffer.b, 8));
  EXPECT_EQ(8, buffer.b->ownChunks);
  EXPECT_EQ(10, buffer.alive);
  EXPECT_EQ(0, js_setqueue(buffer.b, 2));
  EXPECT_EQ(2, buffer.b->ownChunks);
  EXPECT_EQ(4, buffer.alive);
  EXPECT_EQ(4, chunksWithMemory(buffer.b));
  // One more allocation works and the second fails, so the count stops at 2 + 1.
  buffer.failFrom = buffer.allocations + 1;
  EXPECT_EQ(-2, js_setqueue(buffer.b, 5));
  EXPECT_EQ(3, buffer.b->ownChunks) << "counted up to the failure";
}

TEST(JsBuffer, AddReaderRefusesThe32ndReader) {
  ChunkBuffer buffer(5, 1);
  for (int32_t r = 0; r < JS_MAXREADERS; ++r) ASSERT_EQ(r, js_addreader1(buffer.b));
  EXPECT_EQ(0x7FFFFFFFu, buffer.b->readerBits.load());
  EXPECT_EQ(-4, js_addreader1(buffer.b));
  EXPECT_EQ(7 + JS_MAXREADERS, buffer.alive);
  // -1 means that the reader holds no slot. The chunk that came with the reader goes too, 38 to
  // 37.
  js_removereader1(buffer.b, 12, -1);
  EXPECT_EQ(12, js_addreader(buffer.b, 0)) << "the lowest free index, no chunk added";
  EXPECT_EQ(7 + JS_MAXREADERS - 1, buffer.alive);
}

TEST(JsBuffer, AddReaderGivesItsIndexBackWhenTheTableIsFull) {
  ChunkBuffer buffer(5, 1);
  while (buffer.b->slotCount.load() < JS_MAXBUF - 1) js_newbuf(buffer.b);
  // One slot is left: the first of the two chunks takes it, the second fails, and the reader's bit
  // is cleared again.
  EXPECT_EQ(-1, js_addreader(buffer.b, 2));
  EXPECT_EQ(0u, buffer.b->readerBits.load());
  EXPECT_EQ(JS_MAXBUF, buffer.b->slotCount.load()) << "the chunk added before the failure stays";
}

TEST(JsBuffer, RemoveReaderReleasesItsSlotDeletesItsChunksAndFreesItsIndex) {
  ChunkBuffer buffer(5, 1);
  const int32_t reader = js_addreader(buffer.b, 3);
  const int32_t slot = buffer.publishOne();
  buffer.b->slots[slot].lock.fetch_or(1u << reader);
  js_removereader(buffer.b, reader, slot, 3);
  EXPECT_EQ(0u, buffer.lockOf(slot));
  EXPECT_EQ(0u, buffer.b->readerBits.load());
  EXPECT_EQ(7, buffer.alive);
}

TEST(JsBuffer, DestroyGivesBackEveryChunk) {
  ChunkBuffer buffer(5, 1);
  const int32_t reader = js_addreader(buffer.b, 2);
  buffer.publishOne();
  js_removereader(buffer.b, reader, -1, 1);  // leaves one of its chunks behind
  js_delete_oldest(buffer.b);                // and a deleted slot
  // 7 + 2 chunks, less one removed with the reader and one deleted.
  EXPECT_EQ(7, buffer.alive);
  js_destroy(buffer.b);
  EXPECT_EQ(0, buffer.alive);
  EXPECT_EQ(nullptr, buffer.b->allocator);
  EXPECT_EQ(0, buffer.create(1, 0)) << "the record can be built again";
}

TEST(JsBuffer, WordOperations) {
  std::atomic<uint32_t> word{0};
  EXPECT_EQ(1, js_trylock(&word));
  EXPECT_EQ(1u, word.load());
  EXPECT_EQ(0, js_trylock(&word));
  EXPECT_EQ(1u, js_cas(&word, 7u, 9u)) << "no exchange: the value before";
  EXPECT_EQ(1u, js_cas(&word, 1u, 9u));
  EXPECT_EQ(9u, word.load());
  ChunkBuffer buffer(1, 0);
  buffer.b->slots[0].lock.store(0x80000005u);
  // Bits 31 and 0 are let go; bit 2 belongs to another holder and must stay, which leaves 4.
  js_unlock(buffer.b, 0, 0x80000001u);
  EXPECT_EQ(4u, buffer.lockOf(0));
}

TEST(JsBuffer, DumpDescribesEverySlotInUse) {
  ChunkBuffer buffer(1, 1);  // three slots
  const int32_t first = buffer.publishOne(0x01000000u);
  buffer.b->slots[first].lock.store(1);
  const int32_t writing = js_getoldest(buffer.b, 1);
  char text[256] = {};
  FILE* out = fmemopen(text, sizeof text, "w");
  js_dump(buffer.b, out);
  std::fclose(out);
  std::string expected = "lo=" + std::to_string(first) + " ";
  for (int32_t i = 0; i < 3; ++i) expected += i == first ? " [R 0 1]" : i == writing ? " [W -1 0]" : " [  -1 0]";
  EXPECT_EQ(expected + "\n", text);
}

// Queue 0 plus extra 0 plus one is a single slot, and its lock is never cleared, so nothing can be
// deleted. The process must end with code 42 and the message on stderr, where the death test looks
// for it.
TEST(JsBufferDeathTest, DeleteOldestEndsTheProcessWhenEveryChunkStaysHeld) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kvtest::setDebugOutputEcho(true);
        kvtest::setTimeScale(100000);
        ChunkBuffer buffer(0, 0);
        buffer.b->slots[0].lock.store(1);  // a reader never lets go
        js_delete_oldest(buffer.b);
      },
      testing::ExitedWithCode(42), "js_delete_oldest must kill");
}

}  // namespace
