// Tests of the chunk buffer under a running writer: counting, losses, readers coming and going;
// and of the lookups that stand in for scans (the sequence table, the writer's publication order).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/js_read.h"
#include "tests/kvapi/kvutils/jstreambuffer/ChunkBufferTest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);
constexpr int32_t kFromOldest = -(1 << 30);  // a relative position before everything published

int32_t frameIn(const js_buffer* b, int32_t slot) {
  int32_t frame;
  std::memcpy(&frame, b->slots[slot].block.address(), sizeof frame);
  return frame;
}

// Takes a slot in normal mode, writes its coming sequence into the chunk and publishes it.
// Returns the sequence.
int32_t publishNumbered(js_buffer* b, int32_t* limit) {
  const int32_t slot = js_getoldest(b, *limit);
  const int32_t sequence = b->highestSequence.load() + 1;
  std::memcpy(b->slots[slot].block.address(), &sequence, sizeof sequence);
  *limit = js_publish(b, slot);
  return *limit - 1;
}

// One attached reader on its own thread: reads with js_next until it has read `last`, checking
// that sequences rise and that every chunk holds its own sequence.
class Reader {
 public:
  Reader(js_buffer* b, int32_t index) : b(b), index(index) {}

  // One js_next; false when it brought no new chunk.
  bool readOne() {
    const int32_t slot = js_next(b, position, index);
    if (slot < 0 || slot == position) return false;
    position = slot;
    const int32_t sequence = b->slots[slot].sequence.load(std::memory_order_relaxed);
    if (sequence <= seen || frameIn(b, slot) != sequence) ++faults;
    lost += sequence - seen - 1;
    seen = sequence;
    ++read;
    acknowledged.store(sequence, std::memory_order_release);
    return true;
  }
  // Reads every chunk it can get until it has read `last`, or the patience runs out.
  void readUntil(const std::atomic<int32_t>& last) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (readOne()) continue;
      const int32_t wanted = last.load(std::memory_order_acquire);
      if (wanted >= 0 && seen >= wanted) break;
      std::this_thread::yield();
    }
  }
  void release() {
    js_removereader1(b, index, position);
    position = kFromOldest;
  }

  js_buffer* const b;
  const int32_t index;
  int32_t position = kFromOldest;
  int32_t seen = -1;
  int64_t read = 0, lost = 0, faults = 0;
  std::atomic<int32_t> acknowledged{-1};
};

std::vector<std::unique_ptr<Reader>> attach(js_buffer* b, int count) {
  std::vector<std::unique_ptr<Reader>> readers;
  for (int i = 0; i < count; ++i) readers.push_back(std::make_unique<Reader>(b, js_addreader1(b)));
  return readers;
}

// Runs every reader on its own thread until it has read `last`, while `writer` runs here.
template <class Writer>
void runReaders(std::vector<std::unique_ptr<Reader>>& readers, std::atomic<int32_t>& last, Writer writer) {
  std::vector<std::thread> threads;
  for (auto& reader : readers) threads.emplace_back([&reader, &last] { reader->readUntil(last); });
  writer();
  for (auto& thread : threads) thread.join();
}

TEST(JsConcurrency, EveryReaderGetsEveryFrameOnceWhenTheWriterStaysWithinTheQueue) {
  constexpr int kReaders = 8;
  constexpr int32_t kFrames = 3000;
  constexpr int32_t kQueue = 5;
  ChunkBuffer buffer(kQueue, 1);
  auto readers = attach(buffer.b, kReaders);
  std::atomic<int32_t> last{-1};
  runReaders(readers, last, [&] {
    int32_t limit = 1;
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (int32_t sequence = 0; sequence < kFrames && Clock::now() < deadline;) {
      bool ahead = false;  // more than the queue ahead of a reader: the next chunk might be unread
      for (const auto& reader : readers) ahead |= reader->acknowledged.load() < sequence - kQueue + 1;
      if (ahead) {
        std::this_thread::yield();
        continue;
      }
      sequence = publishNumbered(buffer.b, &limit) + 1;
    }
    last.store(kFrames - 1);
  });
  for (const auto& reader : readers) {
    EXPECT_EQ(kFrames, reader->read) << "reader " << reader->index;
    EXPECT_EQ(0, reader->lost);
    EXPECT_EQ(0, reader->faults);
    reader->release();
  }
}

TEST(JsConcurrency, ReadersUnderAWriterAtFullSpeedCountWhatTheyLost) {
  constexpr int kReaders = 4;
  constexpr int32_t kFrames = 20000;
  ChunkBuffer buffer(5, 1);
  auto readers = attach(buffer.b, kReaders);
  std::atomic<int32_t> last{-1};
  runReaders(readers, last, [&] {
    int32_t limit = 1;
    for (int32_t i = 0; i < kFrames; ++i) publishNumbered(buffer.b, &limit);
    last.store(kFrames - 1);
  });
  for (const auto& reader : readers) {
    EXPECT_EQ(kFrames, reader->read + reader->lost) << "reader " << reader->index;
    EXPECT_EQ(kFrames - 1, reader->seen);
    EXPECT_EQ(0, reader->faults) << "a sequence went back or a chunk was overwritten while held";
    reader->release();
  }
}

TEST(JsConcurrency, ReadersAttachAndDetachWhileTheWriterRuns) {
  constexpr int kThreads = 4;
  constexpr int kVisits = 50;
  ChunkBuffer buffer(5, 1);
  js_buffer* b = buffer.b;
  std::atomic<int> visitsLeft{kThreads * kVisits};
  std::atomic<int64_t> faults{0}, refused{0};
  std::vector<std::thread> visitors;
  for (int t = 0; t < kThreads; ++t)
    visitors.emplace_back([&] {
      for (int visit = 0; visit < kVisits; ++visit) {
        const int32_t index = js_addreader1(b);
        if (index < 0) {
          ++refused;
          continue;
        }
        Reader reader(b, index);
        for (int attempt = 0; attempt < 100 && reader.read < 20; ++attempt)
          if (!reader.readOne()) std::this_thread::yield();
        faults += reader.faults;
        reader.release();
        --visitsLeft;
      }
    });
  int32_t limit = 1;
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (visitsLeft.load() > 0 && Clock::now() < deadline) publishNumbered(b, &limit);
  for (auto& visitor : visitors) visitor.join();
  EXPECT_EQ(0, visitsLeft.load());
  EXPECT_EQ(0, faults.load());
  EXPECT_EQ(0, refused.load());
  EXPECT_EQ(0u, b->readerBits.load());
  EXPECT_EQ(7, buffer.alive) << "each visitor's chunk went with it";
  for (int i = 0; i < 5; ++i) publishNumbered(b, &limit);  // the writer still finds chunks
}

TEST(JsConcurrency, AReaderOvertakenByMoreThanTheSequenceTableGetsTheOldestChunkLeft) {
  ChunkBuffer buffer(2, 0);
  const int32_t holder = js_addreader1(buffer.b);
  const int32_t behind = js_addreader1(buffer.b);  // five slots
  int32_t limit = 1;
  publishNumbered(buffer.b, &limit);
  const int32_t held = js_next(buffer.b, -1, holder);
  int32_t behindPosition = js_next(buffer.b, -1, behind);  // also holds sequence 0
  js_unlock(buffer.b, behindPosition, 1u << behind);
  behindPosition = 200;  // after sequence 0
  for (int i = 0; i < 2 * kJsSequenceRing; ++i) publishNumbered(buffer.b, &limit);
  const int32_t next = js_next(buffer.b, behindPosition, behind);
  EXPECT_EQ(2 * kJsSequenceRing - 3, buffer.sequenceOf(next)) << "the oldest of the four other slots";
  // The chunk held since the start is the oldest: the writer takes it once it is released.
  js_unlock(buffer.b, held, 1u << holder);
  js_unlock(buffer.b, next, 1u << behind);
  EXPECT_EQ(held, js_getoldest(buffer.b, limit));
}

TEST(JsConcurrency, TheWriterTakesChunksGivenBackOrAddedBeforePublishedOnes) {
  ChunkBuffer buffer(3, 0);  // four slots
  int32_t limit = 1;
  for (int i = 0; i < 4; ++i) publishNumbered(buffer.b, &limit);
  const int32_t given = js_getoldest(buffer.b, limit);
  buffer.b->slots[given].sequence.store(kJsFree);
  js_unlock(buffer.b, given, kJsWriterBit);
  EXPECT_EQ(given, js_getoldest(buffer.b, limit)) << "a chunk given back unpublished";
  js_publish(buffer.b, given);
  limit = js_publish(buffer.b, js_getoldest(buffer.b, limit));
  ASSERT_EQ(0, js_newbuf(buffer.b));
  const int32_t added = js_getoldest(buffer.b, limit);
  EXPECT_EQ(kJsNew, buffer.sequenceOf(added)) << "a chunk added by js_newbuf";
  js_publish(buffer.b, added);
}

}  // namespace
