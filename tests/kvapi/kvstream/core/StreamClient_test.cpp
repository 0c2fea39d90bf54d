// Tests of StreamClient: reading in order, skipping, filters, waiting, switching streams, attach
// failures, and many readers on one stream at once.
#include "kvapi/kvstream/core/StreamClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/LogCapture.h"

namespace {

// Tests StreamClient first on one thread, where the sequence numbers can be worked out by hand,
// then with many readers against a running writer. Frames come from test_frame and are numbered
// like the stream's sequences, so a reader can tell from a frame alone whether it is whole and the
// right one. The threaded tests use CheckingReader, which compares the gaps it sees with the
// losses the client counts.
constexpr uint32_t kMaxPayload = 263;
// 32 bytes of header and 263 of payload make 295.
constexpr uint32_t kChunk = 296;  // room for the longest test frame

// Publishes frames `from` to `to` - 1 of 16 bytes, each tagged tags(number) (0 without tags).
void publishFrames(JStream& stream, uint32_t from, uint32_t to, const std::function<uint32_t(uint32_t)>& tags = {}) {
  for (uint32_t n = from; n < to; ++n) {
    // The chunk is filled before publish, which makes it visible to readers; the next
    // getWriteBuffer call fetches the chunk for the next frame.
    test_frame::fill(stream.getWriteBuffer(), n, 16);
    stream.publish(1, tags ? tags(n) : 0);
  }
}

std::string errorText(const std::function<void()>& call) {
  try {
    call();
  } catch (JError* error) {
    char text[256];
    error->describe(text, sizeof text);
    // The error was thrown as a pointer and is freed here, after its text was copied. Without an
    // error the result is empty, which matches none of the expected texts.
    delete error;
    return text;
  }
  return "";
}

TEST(StreamClient, TheFirstReadIsTheNewestFrameAndNothingNewGivesNull) {
  JStream stream(kChunk, 5, false, 1, true);
  TestClient client;
  client.connect(&stream, nullptr);
  EXPECT_EQ(-1, client.read()) << "nothing published";
  publishFrames(stream, 0, 4);
  // Frames 0 to 2 are passed over: a client that holds nothing starts at the newest.
  EXPECT_EQ(3, client.read());
  const int32_t held = client.position;
  EXPECT_EQ(-1, client.read());
  EXPECT_EQ(held, client.position) << "the held frame is kept";
  publishFrames(stream, 4, 5);
  EXPECT_EQ(4, client.read());
  // What was published before the first read does not count as lost.
  EXPECT_EQ(0, client.lostFrames);
}

TEST(StreamClient, ReadsCountTheFramesOverwrittenUnseen) {
  // First row: frame 0 is held, 1 to 10 follow, 4 to 10 are left, so 4 is read and 1, 2, 3 are
  // lost. Second row: 10 is held, 14 to 20 are left; 11 and 12 are skipped on purpose, so only 13
  // is lost. Third row: skipping 11 to 15 leads to 16, which is still there, so nothing counts as
  // lost.
  const struct {
    const char* what;
    uint32_t firstFrames;  // published before the first read
    int32_t skip;
    int32_t expected;
    int32_t lost;
  } cases[] = {
      // Seven chunks are free while the client holds one: of frames after the one held, the
      // newest seven are still there.
      {"from frame 0", 1, 0, 4, 3},
      {"after 10, skipping 2", 11, 2, 14, 1},
      {"skipping what was lost anyway", 11, 5, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JStream stream(kChunk, 5, false, 1, true);
    TestClient client;
    client.connect(&stream, nullptr);
    publishFrames(stream, 0, c.firstFrames);
    ASSERT_EQ(static_cast<int32_t>(c.firstFrames) - 1, client.read());
    publishFrames(stream, c.firstFrames, c.firstFrames + 10);
    EXPECT_EQ(c.expected, client.read(c.skip));
    EXPECT_EQ(c.lost, client.lostFrames);
  }
}

TEST(StreamClient, TagsAndMasksSelectFrames) {
  JStream stream(kChunk, 5, false, 1, true);
  TestClient client;
  client.connect(&stream, nullptr);
  publishFrames(stream, 0, 6, [](uint32_t n) { return n == 0 || n == 2 ? 1u : 2u; });  // tags 1 2 1 2 2 2
  int32_t sequence = -1;
  client.lockFrame();
  EXPECT_NE(nullptr, client.getFrameMasked(&sequence, 0xF, 1, 0));
  EXPECT_EQ(2, sequence) << "the oldest match among the last four frames";
  // Goes on from frame 2, so the next one with tag 2 is frame 3, not frame 1.
  EXPECT_NE(nullptr, client.getFrameAt(&sequence, 2, 0));
  EXPECT_EQ(3, sequence);
  EXPECT_EQ(nullptr, client.getFrameAt(&sequence, 1, 0)) << "no newer frame with tag 1";
  // The failed read left the place at frame 3. Of the later frames with tag 2, a skip of 1 passes
  // over 4 and gives 5.
  EXPECT_NE(nullptr, client.getFrameMasked(&sequence, 0xF, 2, 1));
  EXPECT_EQ(5, sequence);
  client.releaseFrame();
}

TEST(StreamClient, LagAndFrameAgeNeedAHeldFrame) {
  JStream stream(kChunk, 5, false, 1, true);
  TestClient client;
  client.connect(&stream, nullptr);
  EXPECT_EQ(-1, client.lag());
  EXPECT_EQ(-1, client.frameAge());
  publishFrames(stream, 0, 1);
  client.read();
  publishFrames(stream, 1, 4);
  // Frame 0 is held and 3 is the newest, so the client is 3 frames behind.
  EXPECT_EQ(3, client.lag());
  EXPECT_GE(client.frameAge(), 0);
  // Gives up the frame and with it the place in the stream, so the next read starts at the newest
  // frame as if it were the first.
  client.releaseSlot();
  EXPECT_EQ(-1, client.frameAge());
  EXPECT_EQ(3, client.read()) << "after releaseSlot the newest frame";
}

TEST(StreamClient, WaitFrameEndsOnAFrameAStopOrTheTimeOut) {
  JStream stream(kChunk, 5, false, 1, true);
  TestClient client;
  client.connect(&stream, nullptr);
  client.setTimeout(0);
  ScopedLogCapture capture;
  // With a time-out of 0 and no frame, the wait ends in an error, not in null.
  EXPECT_EQ("Time out!", errorText([&] { client.waitFrame(nullptr, nullptr, 0, 0); }));
  const std::atomic<bool> stop{true};
  client.setTimeout(-5);
  // A stop that is already set gives null and no error, so callers can tell it from a time-out.
  EXPECT_EQ(nullptr, client.waitFrame(&stop, nullptr, 0, 0));

  std::thread producer([&] { publishFrames(stream, 0, 1); });
  int32_t sequence = -1;
  // The time-out of -5 is still in force, so the wait has to last until the producer publishes,
  // however late that thread starts.
  const uint8_t* chunk = client.waitFrame(nullptr, &sequence, 0, 0);
  producer.join();
  EXPECT_TRUE(test_frame::intact(chunk, 0, 16));
  EXPECT_EQ(0, sequence);
  client.releaseFrame();
}

TEST(StreamClient, SwitchingStreamsContinuesAfterThePlaceReached) {
  JStream first(kChunk, 5, false, 1, true), second(kChunk, 5, false, 1, true);
  // Frames 0 to 45, so the stream has both a successor to 41 and a newest frame that differs from
  // it.
  publishFrames(second, 0, 46);
  const struct {
    const char* what;
    uint32_t framesRead;  // on the first stream
    int32_t place, next;
  } cases[] = {{"held frame 41", 42, 41, 42}, {"nothing read: the newest frame", 0, -1, 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClient client;
    client.connect(&first, nullptr);
    if (c.framesRead > 0) {
      // The first stream lives on through all cases, so the numbering continues from its highest
      // sequence instead of starting at 0 again.
      publishFrames(first, first.getBuffer()->highestSequence.load() + 1, c.framesRead);
      client.read();
    }
    // A value that no case expects, to show that detaching writes the place.
    int32_t place = 99;
    client.switchStream(nullptr, &place);
    EXPECT_EQ(c.place, place);
    EXPECT_EQ(nullptr, client.getStream());
    EXPECT_EQ(0u, first.getBuffer()->readerBits.load()) << "detached";
    // The place reached is handed over: 41 makes 42 the next frame read. With -1 there is no place
    // to go on from, and the newest frame, 45, is read.
    client.switchStream(&second, &place);
    EXPECT_EQ(c.next, client.read());
    EXPECT_EQ(0, client.lostFrames);
  }
}

TEST(StreamClient, AFailedAttachLeavesTheClientWhereItWas) {
  JStream home(kChunk, 5, false, 1, true), crowded(kChunk, 5, false, 1, true);
  std::vector<std::unique_ptr<TestClient>> others(JS_MAXREADERS);
  // Fills every reader place of the stream. The clients must stay alive until the end of the test
  // to keep those places taken.
  for (auto& other : others) {
    other = std::make_unique<TestClient>();
    other->connect(&crowded, nullptr);
  }
  JStream roomy(kChunk, 5, false, 1, true);
  const struct {
    const char* what;
    JStream* target;
    int32_t chunksPerReader;
    const char* error;
  } cases[] = {{"32nd reader", &crowded, 1, "cannot listen: JS_MAXREADERS exceeded"},
               {"201st slot", &roomy, JS_MAXBUF, "cannot listen: JS_MAXBUF exceeded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClient client;
    client.connect(&home, nullptr);
    publishFrames(home, 0, 1);
    // Set after the client attached to its home stream, so that the larger demand applies to the
    // second attach alone.
    client.chunksPerReader = c.chunksPerReader;
    ScopedLogCapture capture;
    EXPECT_EQ(c.error, errorText([&] { client.connect(c.target, nullptr); }));
    EXPECT_EQ(&home, client.getStream());
    // Frame 0 of the home stream was published but not read yet; getting it shows that the old
    // attachment still works.
    EXPECT_NE(-1, client.read()) << "still reading its old stream";
    // Back to one chunk before the client goes out of scope and gives up its home stream.
    client.chunksPerReader = 1;
  }
}

// Reads on its own thread, checking each frame: whole, in order, gaps counted as lost, and no
// frame skipped that was still in the buffer.
class CheckingReader : public TestClient {
 public:
  // Adds up over several calls of readUntil. Gaps are worked out from the sequence numbers and
  // lost comes from the client's own counter, so the two check each other.
  struct Report {
    int64_t frames = 0, gaps = 0, lost = 0;
    int torn = 0, outOfOrder = 0, skippedPresent = 0;
  };

  // Reads until `stop` or `maxFrames` frames, from the newest frame on.
  void readUntil(const std::atomic<bool>& stop, int64_t maxFrames) {
    // The client's counter runs on between calls, so only the increase during this call is added.
    const int32_t lostBefore = lostFrames;
    // Each call starts without a predecessor, so the jump to the newest frame after attaching is
    // not taken for a gap.
    int32_t last = -1;
    // The limit applies to the total in report, not to this call: a caller who wants 25 more
    // frames has to raise it by 25.
    while (report.frames < maxFrames) {
      int32_t sequence = -1;
      const uint8_t* chunk = waitFrame(&stop, &sequence, 0, 0);
      // Null means stopped. A wait that runs out throws instead.
      if (chunk == nullptr) break;
      ++report.frames;
      report.outOfOrder += sequence <= last;
      // The writers number their frames from 0 in step with the stream, so the sequence is also
      // the number the contents must carry.
      report.torn += !test_frame::intact(chunk, static_cast<uint32_t>(sequence), kMaxPayload);
      if (last >= 0 && sequence > last + 1) {
        // After frame 5, reading frame 9 means a gap of 3: 6, 7 and 8.
        report.gaps += sequence - last - 1;
        report.skippedPresent += holdsFrameBetween(last, sequence);
      }
      last = sequence;
    }
    // The last frame is still held after the loop and is given back here, on the thread that read
    // it.
    releaseFrame();
    report.lost += lostFrames - lostBefore;
  }

  void expectClean(const char* what) const {
    SCOPED_TRACE(what);
    // Without it a reader that never got a frame would pass all the checks below.
    EXPECT_GT(report.frames, 0);
    EXPECT_EQ(0, report.torn);
    EXPECT_EQ(0, report.outOfOrder);
    EXPECT_EQ(0, report.skippedPresent);
    EXPECT_EQ(report.gaps, report.lost);
  }

  Report report;

 private:
  // True when a slot that the writer does not hold still has a frame between the two sequences:
  // that frame was published before `before` and never overwritten, so the read skipped it. The
  // lock is loaded with acquire, so the sequence loaded after it is at least that of the last
  // publication in the slot; seeing the same sequence again means none came since.
  bool holdsFrameBetween(int32_t after, int32_t before) const {
    for (int32_t i = 0; i < buffer->slotCount.load(std::memory_order_relaxed); ++i) {
      const js_slot& s = buffer->slots[i];
      const int32_t sequence = s.sequence.load(std::memory_order_relaxed);
      // Both ends are excluded: after is the frame read before, and before is the one just read.
      if (sequence <= after || sequence >= before) continue;
      // A slot with the writer bit set is being refilled, so its old frame no longer counts as
      // present.
      if ((s.lock.load(std::memory_order_acquire) & kJsWriterBit) == 0 &&
          s.sequence.load(std::memory_order_relaxed) == sequence)
        return true;
    }
    return false;
  }
};

class StreamConcurrency : public testing::Test {
 protected:
  void SetUp() override { kvtest::setTimeScale(1000); }  // the empty waits poll every 10 us
  // The time scale is global, so it is set back for the tests that follow.
  void TearDown() override { kvtest::setTimeScale(1); }
};

// Under ThreadSanitizer every atomic operation costs a clock merge over all 32 threads; a quarter
// of the frames keeps its run short and still interleaves the readers with the writer throughout.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kFrames = 50000;
#else
constexpr uint32_t kFrames = 200000;
#endif

TEST_F(StreamConcurrency, ThirtyOneReadersSeeEveryFrameInOrderOrCountItLost) {
  JStream stream(kChunk, 5, false, 1, true);
  // JS_MAXREADERS is the limit itself, so the client tried below is one too many.
  std::vector<std::unique_ptr<CheckingReader>> readers(JS_MAXREADERS);
  for (auto& reader : readers) {
    reader = std::make_unique<CheckingReader>();
    reader->connect(&stream, nullptr);
  }
  {
    TestClient refused;
    ScopedLogCapture capture;
    EXPECT_EQ("cannot listen: JS_MAXREADERS exceeded", errorText([&] { refused.connect(&stream, nullptr); }));
    EXPECT_EQ(nullptr, refused.getStream());
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // The reader's pointer is copied into r, because the loop variable is gone by the time the
  // thread runs.
  for (auto& reader : readers) threads.emplace_back([&, r = reader.get()] { r->readUntil(stop, INT64_MAX); });
  int32_t published = 0;
  for (uint32_t n = 0; n < kFrames; ++n) {
    // The length changes with the frame number, so remains of an older frame in the same chunk
    // would show up as a torn frame.
    test_frame::fill(stream.getWriteBuffer(), n, test_frame::lengthOf(n, kMaxPayload - 7));
    published = stream.publish(1, 0);
  }
  // Ends the waits of readers that have caught up. The reports are read only after the joins, so
  // they need no lock.
  stop = true;
  for (auto& thread : threads) thread.join();
  // publish returns one more than the sequence of the frame: the last one has 199999 when 200000
  // are written.
  EXPECT_EQ(static_cast<int32_t>(kFrames), published);
  for (const auto& reader : readers) reader->expectClean("reader");
}

TEST_F(StreamConcurrency, ReadersAttachAndDetachWhileTheWriterRuns) {
  constexpr int kReaders = 8, kRounds = 40;
  constexpr int64_t kFramesPerRound = 25;
  // Bounds the writer, so a reader that gets stuck makes the test fail instead of running for
  // ever.
  constexpr uint32_t kMaxFrames = 2000000;
  JStream stream(kChunk, 5, false, 1, true);
  std::atomic<bool> writerDone{false};
  std::atomic<int> finished{0};
  std::vector<CheckingReader> readers(kReaders);
  std::vector<std::thread> threads;
  for (auto& reader : readers)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds && !writerDone; ++round) {
        reader.connect(&stream, nullptr);
        // The limit grows with the round because the report counts all rounds together: 25, 50,
        // and so on up to 1000.
        reader.readUntil(writerDone, (round + 1) * kFramesPerRound);
        reader.connect(nullptr, nullptr);
      }
      ++finished;
    });
  uint32_t n = 0;
  // The writer has no fixed number of frames; it goes on until the last reader is through, so that
  // attaching and detaching always meet a running writer.
  for (; finished < kReaders && n < kMaxFrames; ++n) {
    test_frame::fill(stream.getWriteBuffer(), n, test_frame::lengthOf(n, kMaxPayload - 7));
    stream.publish(1, 0);
  }
  // Lets readers leave their waits and rounds if the writer stopped at its bound; otherwise they
  // have already finished.
  writerDone = true;
  for (auto& thread : threads) thread.join();
  ASSERT_LT(n, kMaxFrames) << "every reader finished its rounds";
  for (const auto& reader : readers) {
    reader.expectClean("churning reader");
    // 40 rounds of 25 frames make 1000, so no round was cut short.
    EXPECT_EQ(kRounds * kFramesPerRound, reader.report.frames);
  }
  const js_buffer* b = stream.getBuffer();
  EXPECT_EQ(0u, b->readerBits.load());
  int chunks = 0;
  // A slot counts when its block refers to a chunk. Seven is what the stream has without readers:
  // each attach adds one and the detach has to remove it, so a leak in any of the 320 rounds would
  // change the number.
  for (int32_t i = 0; i < b->slotCount.load(); ++i) chunks += b->slots[i].block.word[1] != 0;
  EXPECT_EQ(7, chunks) << "every reader took its chunk away again";
}

}  // namespace
