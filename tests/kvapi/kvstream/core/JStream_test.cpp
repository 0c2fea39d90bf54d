// Tests of JStream: set-up and its failures, chunk memory, the producer's writes, the client list,
// the descriptor, and the steady state that allocates nothing and takes no stream lock.
#include "kvapi/kvstream/core/JStream.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/js_read.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvstream/core/CountingAllocator.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr uint32_t kPayload = 1024;
// A chunk holds the frame header and then the payload, so a full frame of kPayload bytes just
// fits.
constexpr uint32_t kChunk = kPayload + FrameHeader::kSize;

// Formats one or two pointers the way the log does. With a format that has a single %p the second
// argument is ignored, and text beyond 255 characters is cut.
std::string formatted(const char* format, const void* a, const void* b = nullptr) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Board memory that counts its blocks; it can refuse from a given request on, by throwing or by
// giving a block without memory.
class FakeProvider : public StreamMemoryProvider {
 public:
  // The request number is compared before it is raised, so failFrom 3 serves requests 0, 1 and 2
  // and refuses the fourth and all later ones. A refusal either throws or returns the zeroed
  // block, whose address word is 0.
  js_block getMem(uint32_t size) override {
    lastSize = size;
    js_block block{};
    if (requests++ >= failFrom) {
      if (throwing) throw new JSysError(31, "DeviceIoControl(IOCTL_GET_MAPPED_MEM)", __FILE__, __LINE__);
      return block;
    }
    // Marks the block as this class's own; freeMem checks the mark.
    block.word[0] = 0xB0A4D;
    // The base device slot is asked in 32-bit words and the generation slots in bytes, so four
    // times the size is enough for either. Widening to size_t first keeps the product from
    // overflowing 32 bits.
    block.word[1] = reinterpret_cast<uintptr_t>(std::malloc(size_t{size} * 4));
    ++alive;
    return block;
  }
  // Each block given back lowers `alive`, so 0 means that nothing leaked and a negative value
  // means that a block came here that was never handed out.
  void freeMem(const js_block& block) override {
    EXPECT_EQ(0xB0A4Du, block.word[0]) << "a block this provider made";
    std::free(block.address());
    --alive;
  }

  // The default failFrom is far beyond the requests of these tests, so a provider refuses only
  // when a test lowers it.
  int requests = 0, alive = 0, failFrom = 1 << 30;
  bool throwing = false;
  uint32_t lastSize = 0;
};

// Fills the provider slots (base device, first and second generation) and empties them again.
class ProviderSlots {
 public:
  // Writes every slot, the null ones included, so nothing set earlier stays visible. The providers
  // must outlive this object: declare them before it, so that the slots are emptied before a
  // provider is destroyed.
  explicit ProviderSlots(const std::array<StreamMemoryProvider*, kStreamMemoryProviderCount>& filled) {
    for (int kind = 0; kind < kStreamMemoryProviderCount; ++kind) streamMemoryProviders[kind].store(filled[kind]);
  }
  ~ProviderSlots() {
    for (auto& slot : streamMemoryProviders) slot.store(nullptr);
  }
};

// A constructor that throws gets no destructor call, so init itself has to return the blocks it
// took before the failure. With failFrom 3 the board has handed out three blocks by then, and
// `alive` must still come back to 0.
TEST(JStream, InitSaysWhyTheStreamHasNoBuffer) {
  const struct {
    const char* what;
    int32_t queue;
    int failFrom;
    bool throwing;
    const char* error;
  } cases[] = {
      {"too many chunks", 250, 1 << 30, false, "cannot init stream: donno why"},
      {"the board fails the header block", 5, 0, true, "cannot init stream: out of buffers"},
      {"the board has no memory for the header block", 5, 0, false, "cannot init stream: out of buffers"},
      {"the board fails a chunk", 5, 3, true, "cannot init stream: out of buffers"},
      {"the board has no memory for a chunk", 5, 3, false, "cannot init stream: out of buffers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture capture;
    FakeProvider board;
    board.failFrom = c.failFrom;
    board.throwing = c.throwing;
    ProviderSlots slots({nullptr, nullptr, &board});
    try {
      // The last argument is false here, which lets the stream ask the board; the heap-only
      // streams of the other tests pass true.
      JStream stream(kChunk, c.queue, false, 1, false);
      ADD_FAILURE() << "no error";
    } catch (JError* error) {
      char text[256];
      error->describe(text, sizeof text);
      // Errors are thrown as pointers, so whoever catches one deletes it.
      delete error;
      EXPECT_STREQ(c.error, text);
    }
    EXPECT_EQ(0, board.alive) << "everything given back";
  }
}

// The slots are tried in index order and the first filled one serves the request. The base device
// is asked in words, rounded up: 101 bytes become 26 words, since 25 words would hold only 100
// bytes. The two generations get the byte count as it is.
TEST(JStream, ChunkMemoryComesFromTheFirstOpenBoardFamilyElseTheHeap) {
  FakeProvider base, first, second;
  const struct {
    const char* what;
    std::array<StreamMemoryProvider*, kStreamMemoryProviderCount> open;
    FakeProvider* expected;
    uint32_t size;
  } cases[] = {
      {"base device first, in words", {&base, nullptr, &second}, &base, 26},
      {"first generation before second", {nullptr, &first, &second}, &first, 101},
      {"second generation", {nullptr, nullptr, &second}, &second, 101},
      {"heap", {nullptr, nullptr, nullptr}, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProviderSlots slots(c.open);
    const js_block block = JStream::allocBlock(101);
    ASSERT_NE(0u, block.word[1]);
    if (c.expected == nullptr) {
      // Word 2 stays 0 for a heap block.
      EXPECT_EQ(0u, block.word[2]);
    } else {
      EXPECT_EQ(1, c.expected->alive);
      EXPECT_EQ(c.size, c.expected->lastSize);
    }
    JStream::freeBlock(block);
    for (const FakeProvider* p : {&base, &first, &second}) EXPECT_EQ(0, p->alive);
  }
}

// A provider that can retire as a closing board does.
class RetiringProvider : public FakeProvider {
 public:
  using StreamMemoryProvider::retire;
};

// freeBlock must go by what the block itself records and not by the slots, which may hold another
// provider by the time the block is freed.
TEST(JStream, ABlockGoesBackToWhatMadeItWhateverTheSlotsHoldByThen) {
  RetiringProvider first, second;
  js_block heapBlock{}, firstBlock{};
  {
    ProviderSlots none({nullptr, nullptr, nullptr});
    heapBlock = JStream::allocBlock(64);
  }
  {
    ProviderSlots slots({nullptr, nullptr, &first});
    firstBlock = JStream::allocBlock(64);
  }
  ProviderSlots slots({nullptr, nullptr, &second});
  JStream::freeBlock(heapBlock);
  // Had the block gone to `second`, its `alive` would be -1 and the sum would not be 0.
  EXPECT_EQ(0, second.requests + second.alive) << "a heap block goes back to the heap";
  JStream::freeBlock(firstBlock);
  EXPECT_EQ(0, first.alive) << "given back to the board that made it, no longer in a slot";

  const js_block retired = JStream::allocBlock(64);
  // The address is kept because freeBlock will not pass the block to the retired provider, which
  // leaves the test to free the memory.
  void* memory = retired.address();
  second.retire();
  JStream::freeBlock(retired);
  EXPECT_EQ(1, second.alive) << "a retired board is not called again: its blocks went with its device";
  std::free(memory);
}

// The payload is what has to be aligned, so each check adds the header size to the block's address
// before taking the remainder. The stream's own header block is placed by the same rule.
TEST(JStream, HeapOnlyStreamsPutEveryPayloadOnA64ByteBoundary) {
  FakeProvider board;
  ProviderSlots slots({&board, nullptr, nullptr});
  JStream stream(100, 5, false, 1, true);
  EXPECT_EQ(0, board.requests);
  const js_buffer* b = stream.getBuffer();
  EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(b) + FrameHeader::kSize) % 64);
  for (int32_t i = 0; i < b->slotCount.load(); ++i)
    EXPECT_EQ(0u, (b->slots[i].block.word[1] + FrameHeader::kSize) % 64) << i;
}

// Covers both ways to publish: publishFrame takes the tag from the payload, while publish gets it
// as an argument. Either one without a held chunk changes nothing and returns the current limit.
TEST(JStream, PublishStampsTheChunkAndReturnsTheNextWriteLimit) {
  JStream stream(kChunk, 5, false, 1, true);
  js_buffer* b = stream.getBuffer();
  EXPECT_EQ(1, stream.publish(1, 5)) << "nothing held: nothing published";
  EXPECT_EQ(-1, b->highestSequence.load());

  uint8_t* chunk = stream.getWriteBuffer();
  const uint32_t words[2] = {17, 0xC0FFEE};
  std::memcpy(chunk + FrameHeader::kSize, words, sizeof words);
  // The clock is read on both sides of the publish, so the stamp must lie between the two
  // readings.
  const uint32_t before = static_cast<uint32_t>(JTime::preciseNow().toMilliseconds());
  EXPECT_EQ(1, stream.publishFrame());
  const uint32_t after = static_cast<uint32_t>(JTime::preciseNow().toMilliseconds());
  const js_slot& slot = b->slots[b->newestSlot.load()];
  EXPECT_EQ(chunk, slot.block.address());
  EXPECT_EQ(0xC0FFEEu, slot.tag.load()) << "the second payload word";
  EXPECT_LE(before, slot.time.load());
  EXPECT_GE(after, slot.time.load());

  stream.getWriteBuffer();
  EXPECT_EQ(2, stream.publish(1, 9));
  EXPECT_EQ(9u, b->slots[b->newestSlot.load()].tag.load());
  EXPECT_EQ(2, stream.publish(1, 9)) << "nothing held: the write limit stays";
  // Two chunks were published, with sequences 0 and 1; the two calls without a chunk used up no
  // sequence.
  EXPECT_EQ(1, b->highestSequence.load());
}

TEST(JStream, WriteFrameCopiesTheWordsBehindAFrameHeader) {
  // The chunk has room for exactly three payload words, so three fit and a fourth does not.
  JStream stream(FrameHeader::kSize + 12, 1, false, 0, true);
  TestClient client;
  client.connect(&stream, nullptr);
  const uint32_t words[4] = {1, 2, 3, 4};
  stream.writeFrame(words, 3);
  int32_t sequence = -1;
  client.lockFrame();
  const auto* header = reinterpret_cast<const FrameHeader*>(client.getFrameAt(&sequence, 0, 0));
  ASSERT_NE(nullptr, header);
  EXPECT_EQ(0, sequence);
  // The length is in bytes: 3 words of 4 bytes make 12.
  EXPECT_EQ(12u, header->getLength());
  EXPECT_EQ(0u, header->getNumber());
  EXPECT_EQ(0u, header->getTimestamp());
  EXPECT_EQ(0, std::memcmp(words, header->payload(), 12));
  // The tag is the second payload word here as well, which is 2.
  EXPECT_EQ(2u, stream.getBuffer()->slots[client.position].tag.load());
  client.releaseFrame();

  ScopedLogCapture capture;
  try {
    stream.writeFrame(words, 4);
    ADD_FAILURE() << "the words do not fit";
  } catch (JError* error) {
    char text[256];
    error->describe(text, sizeof text);
    delete error;
    EXPECT_STREQ("Frame too large for stream chunk", text);
  }
  // The refused write took no sequence, so the first frame is still the newest and the client
  // finds nothing to read.
  EXPECT_EQ(0, stream.getBuffer()->highestSequence.load());
  EXPECT_EQ(-1, client.read()) << "nothing new";
}

// Frames 0 and 1 fill both chunks, so the next write buffer is the chunk of frame 0. Once it has
// been handed out its old content no longer counts as a frame, even if it is returned unpublished,
// so a new reader must start at frame 1.
TEST(JStream, AChunkGivenBackUnpublishedNeverReachesAReader) {
  JStream stream(kChunk, 1, false, 0, true);  // two chunks
  js_buffer* b = stream.getBuffer();
  test_frame::publish(stream, 0, 16);
  test_frame::publish(stream, 1, 16);
  uint8_t* scribbled = stream.getWriteBuffer();  // the chunk of frame 0
  std::memset(scribbled, 0xEE, kChunk);
  stream.releaseWriteBuffer();
  const int32_t reader = js_addreader(b, 0);
  const int32_t slot = js_read(b, -100, reader);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(1, b->slots[slot].sequence.load()) << "the oldest frame still whole";
  EXPECT_NE(scribbled, b->slots[slot].block.address());
  js_removereader(b, reader, slot, 0);
  EXPECT_EQ(scribbled, stream.getWriteBuffer()) << "the free chunk is written next";
  stream.releaseWriteBuffer();
}

// The client holds frame 0 while frames 1 and 2 fill the other two chunks, so the fourth write
// finds none free. In wait mode it must wait for frame 0's chunk and not overwrite the newer frame
// 1, which no one holds.
TEST(JStream, WaitModeWaitsForTheReaderThatHoldsTheOldestChunk) {
  kvtest::setTimeScale(100);
  JStream stream(kChunk, 1, true, 0, true);  // two chunks, and one of the client's
  TestClient client;
  client.connect(&stream, nullptr);
  test_frame::publish(stream, 0, 16);
  ASSERT_EQ(0, client.read());
  const uint8_t* held = stream.getBuffer()->slots[client.position].block.address();
  test_frame::publish(stream, 1, 16);
  test_frame::publish(stream, 2, 16);
  std::atomic<const uint8_t*> taken{nullptr};
  // The write runs on its own thread because it can block until this thread lets the chunk go. If
  // the release comes first, the writer gets the same chunk without waiting, so the result does
  // not depend on timing.
  std::thread writer([&] { taken = stream.getWriteBuffer(); });
  client.releaseSlot();
  writer.join();
  EXPECT_EQ(held, taken.load()) << "the oldest chunk, once let go, and no other";
  stream.releaseWriteBuffer();
  kvtest::setTimeScale(1);
}

// Notes its destruction.
class WatchedStream : public JStream {
 public:
  // The flag is held by reference and written in the destructor, so it must outlive the stream.
  WatchedStream(bool& destroyed) : JStream(kChunk, 5, false, 1, true), destroyed(destroyed) {}
  ~WatchedStream() override { destroyed = true; }

 private:
  bool& destroyed;
};

TEST(JStream, AStreamDeletedWhenOrphanedGoesWithItsLastClient) {
  bool destroyed = false;
  auto* stream = new WatchedStream(destroyed);
  TestClient a, b;
  a.connect(stream, nullptr);
  b.connect(stream, nullptr);
  // Two clients are still connected, so this call only arms the deletion. The first to leave
  // changes nothing and the second deletes the stream, after which the pointer must not be used.
  stream->setDeleteWhenOrphaned(true);
  a.connect(nullptr, nullptr);
  EXPECT_FALSE(destroyed);
  b.connect(nullptr, nullptr);
  EXPECT_TRUE(destroyed);

  destroyed = false;
  (new WatchedStream(destroyed))->setDeleteWhenOrphaned(true);
  EXPECT_TRUE(destroyed) << "no client: at once";
}

// Removing a client that is not listed leaves the list as it was, which is why the deletion still
// reports 1 client.
TEST(JStream, ClientListMistakesAreLogged) {
  ScopedLogCapture capture;
  TestClient listed, stranger;
  auto* stream = new JStream(kChunk, 5, false, 1, true);
  stream->addClient(&listed);
  stream->removeClient(&stranger);
  EXPECT_EQ(
      1u,
      capture->linesContaining(formatted("trying to remove non stream client %p from stream %p\n", &stranger, stream))
          .size());
  // The text is made before the delete, while the pointer is still valid to print.
  const std::string deletion = formatted("stream %p deleted with 1 clients still connected\n", stream);
  delete stream;
  const auto lines = capture->linesContaining(deletion);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(3, lines[0].level);
}

TEST(JStream, TheDescriptorIsCopiedInAndOut) {
  JStream stream(kChunk, 5, false, 1, true);
  EXPECT_EQ(nullptr, stream.getStreamInfo());
  // The sevens show whether getVideoInfo wrote anything: without a video descriptor they must
  // survive.
  uint32_t values[5] = {7, 7, 7, 7, 7};
  stream.getVideoInfo(&values[0], &values[1], &values[2], &values[3], &values[4]);
  EXPECT_EQ(7u, values[0]) << "no video descriptor: nothing written";

  stream.setVideoInfo(352, 288, kVideoFormatPalBghi, 1250, 3);
  stream.getVideoInfo(&values[0], &values[1], &values[2], &values[3], &values[4]);
  const uint32_t expected[5] = {352, 288, kVideoFormatPalBghi, 1250, 3};
  EXPECT_EQ(0, std::memcmp(expected, values, sizeof values));

  StreamInfo* audio = StreamInfo::fromWaveFormat(8000, 16, 1, 160);
  stream.setStreamInfo(audio);
  StreamInfo* copy = stream.getStreamInfo();
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(audio, copy);
  EXPECT_EQ(0, std::memcmp(audio, copy, audio->infoSize));
  // The copy belongs to the caller, who releases it with std::free.
  std::free(copy);
}

// Exposes the stream's two locks.
class LockedStream : public JStream {
 public:
  using JStream::clientLock;
  using JStream::JStream;
  using JStream::streamLock;
};

// One client reads every frame and the other each tenth one, while a second thread holds both
// stream locks for the whole measured run. Publishing and reading must get through 10000 steps
// without those locks and without a call to operator new on this thread.
TEST(JStream, SteadyStatePublishAndReadAllocateNothingAndTakeNoStreamLock) {
  LockedStream stream(kChunk, 5, false, 1, true);
  TestClient every, sometimes;
  every.connect(&stream, nullptr);
  sometimes.connect(&stream, nullptr);
  int mistakes = 0;
  int32_t last = -1;
  int64_t gaps = 0;
  auto step = [&](uint32_t number) {
    test_frame::publish(stream, number, test_frame::lengthOf(number, kPayload - 8));
    // Frames are numbered from 0 without a gap, so the frame number is also the sequence that read
    // returns. Mismatches are counted and checked after the run, which keeps test assertions out
    // of the measured steps.
    mistakes += every.read() != static_cast<int32_t>(number);
    if (number % 10 == 0) {  // this one falls behind and loses frames
      int32_t sequence = -1;
      const uint8_t* chunk = sometimes.waitFrame(nullptr, &sequence, 0, 0);
      mistakes += chunk == nullptr || sequence <= last || !test_frame::intact(chunk, sequence, kPayload);
      // Sequences skipped between two reads: a step from 0 to 6 adds 5. The first read has no
      // predecessor and adds nothing.
      if (last >= 0) gaps += sequence - last - 1;
      last = sequence;
      sometimes.releaseFrame();
    }
  };
  // A hundred steps run before the count is taken, so that one-time allocations of the first
  // publishes and reads are left out.
  for (uint32_t n = 0; n < 100; ++n) step(n);

  JFlag locked(true, false), done(true, false);
  std::atomic<bool> gaveUp{false};
  std::thread holder([&] {
    JAutoLock descriptor(stream.streamLock);
    JAutoLock clients(stream.clientLock);
    locked.set();
    // Bounded, so that a path that takes one of the locks fails the test instead of hanging it.
    gaveUp = WaitForSingleObject(done.handle, 60000) != WAIT_OBJECT_0;
  });
  // Without this wait the steps could start, or even finish, before the locks are held, and the
  // test would prove nothing about them.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(locked.handle, INFINITE));
  // The counter is per thread, so what the holder thread allocates does not show up here.
  const uint64_t before = allocationCount();
  for (uint32_t n = 100; n < 10100; ++n) step(n);
  const uint64_t allocations = allocationCount() - before;
  done.set();
  holder.join();
  EXPECT_EQ(0u, allocations);
  EXPECT_FALSE(gaveUp.load());
  EXPECT_EQ(0, mistakes);
  // Shows that the slow client really lost frames; otherwise the comparison with its own count
  // could pass as 0 against 0. Both totals include the warm-up steps.
  EXPECT_GT(gaps, 0);
  EXPECT_EQ(gaps, sometimes.lostFrames);
}

}  // namespace
