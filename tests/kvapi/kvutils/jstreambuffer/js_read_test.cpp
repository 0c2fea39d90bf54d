// Tests of the readers' side of the chunk buffer: positions, ordering, filters, releasing.
#include "kvapi/kvutils/jstreambuffer/js_read.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/kvapi/kvutils/jstreambuffer/ChunkBufferTest.h"

namespace {

// One reader index on one thread reads chunks published beforehand. A read takes a position: a
// negative one counts back from the highest sequence, 0 to 199 is a slot whose sequence the reader
// has read, and 200 + s means after sequence s. It returns a slot with the reader's bit set in its
// lock, or -1 when it has none to give, so the tests check both the sequence and the bit.
constexpr int32_t kReader = 3;
constexpr uint32_t kBit = 1u << kReader;

TEST(JsRead, NothingPublishedGivesMinusOneToEveryRead) {
  ChunkBuffer buffer(5, 1);
  js_buffer* b = buffer.b;
  const std::function<int32_t()> reads[] = {
      [&] { return js_read(b, -1, kReader); },           [&] { return js_readnewest(b, 200, kReader); },
      [&] { return js_readtag(b, -1, kReader, 1); },     [&] { return js_readnewesttag(b, -1, kReader, 1); },
      [&] { return js_readmask(b, -1, kReader, 1, 1); }, [&] { return js_readnewestmask(b, -1, kReader, 1, 1); },
      [&] { return js_next(b, -1, kReader); },           [&] { return js_nexttag(b, -1, kReader, 1); }};
  // Free slots must not match, not even in the tag reads that fall back to a chunk of any tag.
  for (const auto& read : reads) EXPECT_EQ(-1, read());
}

// Four chunks: sequences 0 to 3 with tags 5, 7, 5, 7.
class JsReadPositions : public testing::Test {
 protected:
  // Seven slots for four publications: nothing is overwritten, so slotOf stays valid for the whole
  // test.
  JsReadPositions() {
    const uint32_t tags[4] = {5, 7, 5, 7};
    for (int i = 0; i < 4; ++i) slotOf[i] = buffer.publishOne(tags[i]);
  }
  // The sequence of the slot a read locked (-1: none), after checking and letting go of the lock.
  int32_t sequenceLocked(int32_t slot) {
    if (slot < 0) return -1;
    EXPECT_TRUE(buffer.lockOf(slot) & kBit);
    const int32_t sequence = buffer.sequenceOf(slot);
    // Letting go here makes each case start without a lock of this reader.
    js_unlock(buffer.b, slot, kBit);
    return sequence;
  }

  ChunkBuffer buffer{5, 1};
  int32_t slotOf[4] = {};
};

TEST_F(JsReadPositions, EachReadTakesTheChunkItsPositionAndFilterSelect) {
  js_buffer* b = buffer.b;
  // Position -3 means after 3 - 3 = 0, so sequence 1 comes next. The tag reads fall back to the
  // oldest chunk after the position, even when the newest was asked for: from 200 that is sequence
  // 1, from -100 sequence 0. The mask reads have no such fall-back. Tag 5 & 2 is 0 and 7 & 2 is 2,
  // which splits the chunks into 0, 2 and 1, 3.
  const struct {
    const char* what;
    std::function<int32_t()> read;
    int32_t sequence;
  } cases[] = {
      {"-1 gives the newest", [&] { return js_read(b, -1, kReader); }, 3},
      {"-3 starts after highest - 3", [&] { return js_read(b, -3, kReader); }, 1},
      {"far back starts at the oldest", [&] { return js_read(b, -100, kReader); }, 0},
      {"absolute continues after 200 + s", [&] { return js_read(b, 201, kReader); }, 2},
      {"nothing after the newest", [&] { return js_read(b, 203, kReader); }, -1},
      {"newest", [&] { return js_readnewest(b, -100, kReader); }, 3},
      {"oldest with tag 7", [&] { return js_readtag(b, -100, kReader, 7); }, 1},
      {"no tag 9: oldest of any tag", [&] { return js_readtag(b, 200, kReader, 9); }, 1},
      {"newest with tag 5", [&] { return js_readnewesttag(b, -100, kReader, 5); }, 2},
      {"no newest tag 9: oldest of any tag", [&] { return js_readnewesttag(b, -100, kReader, 9); }, 0},
      {"oldest with tag & 2 == 2", [&] { return js_readmask(b, -100, kReader, 2, 2); }, 1},
      {"newest with tag & 2 == 0", [&] { return js_readnewestmask(b, -100, kReader, 2, 0); }, 2},
      {"mask without a match", [&] { return js_readmask(b, -100, kReader, 0xF0, 0x10); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.sequence, sequenceLocked(c.read()));
  }
}

TEST_F(JsReadPositions, AReaderThatHoldsAChunkKeepsItWhenNothingMatches) {
  js_buffer* b = buffer.b;
  const int32_t held = slotOf[1];
  b->slots[held].lock.fetch_or(kBit);
  // Getting its own position back tells the reader that there is nothing new, and its lock stays.
  EXPECT_EQ(held, js_readtag(b, held, kReader, 9)) << "no fall-back for a reader that holds a chunk";
  EXPECT_EQ(held, js_readmask(b, held, kReader, 0xF0, 0x10));
  b->slots[slotOf[3]].lock.fetch_or(kBit);
  EXPECT_EQ(slotOf[3], js_next(b, slotOf[3], kReader)) << "nothing newer than the newest";
  EXPECT_TRUE(buffer.lockOf(slotOf[3]) & kBit);
}

TEST_F(JsReadPositions, ALockTouchesOnlyTheReadersOwnBit) {
  js_buffer* b = buffer.b;
  constexpr uint32_t kOther = kBit << 1;  // where a second add of the reader's bit would carry
  // With both bits set the lock is 8 + 16 = 24. Adding 8 once more would give 32: both holders
  // lost and a third one made up.
  b->slots[slotOf[2]].lock.fetch_or(kBit | kOther);
  EXPECT_EQ(slotOf[2], js_read(b, 201, kReader)) << "the chunk after 1, which the reader holds already";
  EXPECT_EQ(kBit | kOther, buffer.lockOf(slotOf[2]));
  b->slots[slotOf[3]].lock.fetch_or(kOther);
  EXPECT_EQ(slotOf[3], js_next(b, slotOf[2], kReader));
  EXPECT_EQ(kBit | kOther, buffer.lockOf(slotOf[3]));
  EXPECT_EQ(kOther, buffer.lockOf(slotOf[2])) << "the other reader still holds the chunk let go";
}

TEST_F(JsReadPositions, NextReleasesTheChunkHeldBeforeAndReadDoesNot) {
  js_buffer* b = buffer.b;
  const int32_t first = js_read(b, -100, kReader);
  const int32_t second = js_read(b, first, kReader);
  EXPECT_EQ(slotOf[1], second);
  // js_read leaves the earlier lock in place, so the caller has to release that chunk itself;
  // js_next releases the slot passed as its position.
  EXPECT_TRUE(buffer.lockOf(first) & kBit);
  const int32_t third = js_next(b, second, kReader);
  EXPECT_EQ(slotOf[2], third);
  EXPECT_FALSE(buffer.lockOf(second) & kBit);
  EXPECT_EQ(slotOf[3], js_nexttag(b, third, kReader, 7));
  EXPECT_FALSE(buffer.lockOf(third) & kBit);
}

TEST(JsRead, AReaderThatFellBehindContinuesWithTheOldestChunkStillThere) {
  ChunkBuffer buffer(2, 0);  // three slots
  buffer.publishOne();
  const int32_t held = js_next(buffer.b, -1, kReader);
  for (int i = 0; i < 6; ++i) buffer.publishOne();  // 1 to 6 go round the two other slots
  // The held chunk could not be overwritten, so its slot still stands for sequence 0. Only 5 and 6
  // are left after it, and 5 is the older.
  const int32_t next = js_next(buffer.b, held, kReader);
  EXPECT_EQ(5, buffer.sequenceOf(next)) << "1 to 4 were overwritten";
  EXPECT_EQ(0u, buffer.lockOf(held));
}

}  // namespace
