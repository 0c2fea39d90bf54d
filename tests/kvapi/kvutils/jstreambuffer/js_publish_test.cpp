// Tests of the writer's side of the chunk buffer: which slot it takes, publication, wait mode.
#include "kvapi/kvutils/jstreambuffer/js_publish.h"

#include <gtest/gtest.h>

#include "tests/kvapi/kvutils/jstreambuffer/ChunkBufferTest.h"

namespace {

// The tests play the writer on one thread: they take a slot, publish it and check its sequence and
// lock word. A taken slot carries the writer bit and its old sequence until publication gives it
// the next number and clears the bit. Readers are imitated by storing their bits straight into a
// slot's lock.
TEST(JsPublish, FirstPublicationGetsSequenceZeroAndReturnsOne) {
  ChunkBuffer buffer(5, 1);
  const int32_t slot = js_getoldest(buffer.b, 1);
  EXPECT_EQ(0, slot) << "the first of the equally old free slots";
  EXPECT_EQ(kJsWriterBit, buffer.lockOf(slot));
  EXPECT_EQ(kJsFree, buffer.sequenceOf(slot)) << "the old sequence stays while writing";
  EXPECT_EQ(1, js_publish(buffer.b, slot));
  EXPECT_EQ(0, buffer.sequenceOf(slot));
  EXPECT_EQ(0u, buffer.lockOf(slot));
  EXPECT_EQ(slot, buffer.b->newestSlot.load());
  EXPECT_EQ(0, buffer.b->highestSequence.load());
}

TEST(JsPublish, NormalModeNeverTakesAChunkThatAReaderHolds) {
  ChunkBuffer buffer(2, 0);  // three slots
  const int32_t held = buffer.publishOne();
  buffer.b->slots[held].lock.store(1u << 4);
  // The held slot keeps sequence 0 while 1 to 20 go round the two other slots.
  for (int i = 0; i < 20; ++i) EXPECT_NE(held, buffer.publishOne());
  EXPECT_EQ(0, buffer.sequenceOf(held));
  EXPECT_EQ(20, buffer.b->highestSequence.load());
}

TEST(JsPublish, WaitModeGetsNothingWhileAReaderHoldsTheOldestChunk) {
  ChunkBuffer buffer(2, 0);
  const int32_t oldest = buffer.publishOne();
  buffer.publishOne();
  buffer.publishOne();
  buffer.b->slots[oldest].lock.store(1);
  // Sequences 1 and 2 are unheld, yet wait mode does not pass over the oldest chunk to reach them.
  EXPECT_EQ(-1, js_getwritebuf(buffer.b, 1));
  // With slot -1 there is nothing to publish; the call only tries to take a slot.
  EXPECT_EQ(-1, js_publishtry(buffer.b, -1));
  buffer.b->slots[oldest].lock.store(0);
  EXPECT_EQ(oldest, js_getwritebuf(buffer.b, 1));
}

TEST(JsPublish, LimitBoundsTheSequencesThatMayBeTaken) {
  ChunkBuffer buffer(2, 0);
  for (int i = 0; i < 3; ++i) buffer.publishOne();  // sequences 0, 1, 2 in slots 0, 1, 2
  buffer.b->slots[0].lock.store(1);
  buffer.b->slots[1].lock.store(1);
  // Limit 2 admits sequences 0 and 1, both held. Limit 3 also admits sequence 2.
  const struct { int32_t limit, slot; } cases[] = {{2, -1}, {3, 2}, {1, 2}};  // 1: above everything published
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(c.slot, js_trygetoldest(buffer.b, c.limit));
    // Slot 2 was not published, so after the unlock it still has sequence 2 for the next case.
    if (c.slot >= 0) js_unlock(buffer.b, c.slot, kJsWriterBit);
  }
}

TEST(JsPublish, TakingFailsWhenEveryChunkIsHeld) {
  ChunkBuffer buffer(1, 0);  // two slots
  const int32_t a = buffer.publishOne();
  const int32_t b = buffer.publishOne();
  buffer.b->slots[a].lock.store(1);
  buffer.b->slots[b].lock.store(2);
  EXPECT_EQ(-1, js_trygetoldest(buffer.b, 1));
  EXPECT_EQ(-1, js_publishget(buffer.b, -1));
  EXPECT_EQ(-1, js_getwritebuf(buffer.b, 1));
}

TEST(JsPublish, PublishGetPublishesThenTakesTheOldestUnheldChunk) {
  ChunkBuffer buffer(1, 0);
  const int32_t first = js_getoldest(buffer.b, 1);
  const int32_t next = js_publishget(buffer.b, first);
  EXPECT_EQ(0, buffer.sequenceOf(first));
  // The other slot was never published, so it counts as older than sequence 0.
  EXPECT_EQ(1 - first, next);
  EXPECT_EQ(kJsWriterBit, buffer.lockOf(next));
  const int32_t again = js_publishtry(buffer.b, next);
  EXPECT_EQ(1, buffer.sequenceOf(next));
  EXPECT_EQ(first, again) << "sequence 0 is now the oldest";
}

}  // namespace
