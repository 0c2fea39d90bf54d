// JFastIOSocket_test.cpp - the buffered recording read back exactly, the producer's waits, the
// notifications, direct writing after flush and rewind, and a full disk.
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JNoSpaceLeftError.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"
#include "platform/files/test_hooks.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using JFastIOSocketTest = FileSystemTest;

constexpr uint32_t kRecorderBufferSize = 524288;
constexpr uint32_t kRecorderBufferCount = 8;
constexpr uint64_t kRecordingBytes = 200ull << 20;

// The byte at `offset` of a test recording: not periodic in any buffer or sector size.
uint8_t patternAt(uint64_t offset) { return static_cast<uint8_t>((offset * 2654435761u) >> 13); }

std::vector<uint8_t> pattern(uint64_t from, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = patternAt(from + i);
  return bytes;
}

// Records when `done` was called: its place among all calls and the file's size at that moment.
class RecordingNotify : public JFastIOSocket::AsyncIONotify {
 public:
  struct Call {
    int id;
    uint64_t fileSize;
  };
  struct Log {
    std::string file;
    std::mutex mutex;
    std::vector<Call> calls;
  };
  RecordingNotify(Log& log, int id, bool fails = false) : log(log), id(id), fails(fails) {}
  void done() override {
    std::lock_guard<std::mutex> lock(log.mutex);
    log.calls.push_back({id, std::filesystem::file_size(log.file)});
    if (fails) throw new JTextError("notification failed");
  }

 private:
  Log& log;
  int id;
  bool fails;
};

// Keeps the writer thread inside `done` until released: to the producer, a stalled disk.
class GateNotify : public JFastIOSocket::AsyncIONotify {
 public:
  explicit GateNotify(std::shared_future<void> open) : open(std::move(open)) {}
  void done() override { open.wait(); }

 private:
  std::shared_future<void> open;
};

bool fileMatchesPattern(const std::string& file, uint64_t length) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  for (uint64_t offset = 0; offset < length; offset += chunk.size()) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(chunk.size(), length - offset));
    if (!in.read(chunk.data(), static_cast<std::streamsize>(size))) return false;
    const std::vector<uint8_t> expected = pattern(offset, size);
    if (std::memcmp(expected.data(), chunk.data(), size) != 0) return false;
  }
  return true;
}

TEST_F(JFastIOSocketTest, LargeRecordingReadsBackWithItsTrueLength) {
  const std::string file = path("recording.asf");
  const size_t chunkSizes[] = {1, 188, 65536, kRecorderBufferSize, 1000000, 4095, 3 * kRecorderBufferSize + 17};
  const uint64_t length = kRecordingBytes + 12345;  // ends inside a buffer and a sector
  const std::vector<uint8_t> source = pattern(0, static_cast<size_t>(length));
  {
    JFastIOSocket writer(file.c_str(), 2, kRecorderBufferSize, kRecorderBufferCount);
    uint64_t offset = 0;
    for (size_t i = 0; offset < length; ++i) {
      const auto size =
          static_cast<int32_t>(std::min<uint64_t>(chunkSizes[i % std::size(chunkSizes)], length - offset));
      ASSERT_EQ(size, writer.write(source.data() + offset, size));
      offset += static_cast<uint64_t>(size);
    }
  }
  EXPECT_EQ(length, std::filesystem::file_size(file));
  EXPECT_TRUE(fileMatchesPattern(file, length));
}

TEST_F(JFastIOSocketTest, LengthsAroundBufferBoundariesEndExact) {
  // 1,000,000 bytes: one buffer handed over while writing, the second padded at the end.
  // 1,048,576: two whole buffers, nothing to pad. A notification on the last write sees the
  // file in whole buffers before the truncation.
  const struct {
    uint64_t length;
    bool flushFirst;
    uint64_t sizeAtLastDone;
  } cases[] = {{1000000, false, 1048576}, {1000000, true, 1048576}, {1048576, false, 1048576},
               {1048576, true, 1048576},  {524288, false, 524288},  {1, true, 524288}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length=" << c.length << " flush=" << c.flushFirst);
    const std::string file = path("boundary");
    const std::vector<uint8_t> source = pattern(0, static_cast<size_t>(c.length));
    RecordingNotify::Log log{file, {}, {}};
    {
      JFastIOSocket writer(file.c_str(), 2, kRecorderBufferSize, kRecorderBufferCount);
      ASSERT_EQ(static_cast<int32_t>(c.length),
                writer.writeAsync(source.data(), static_cast<int32_t>(c.length), new RecordingNotify(log, 0)));
      if (c.flushFirst) {
        writer.flush();
        EXPECT_EQ(c.length, std::filesystem::file_size(file));
        writer.flush();  // a second flush changes nothing
      }
    }
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ(c.sizeAtLastDone, log.calls[0].fileSize);
    EXPECT_EQ(c.length, std::filesystem::file_size(file));
    EXPECT_TRUE(fileMatchesPattern(file, c.length));
  }
}

TEST_F(JFastIOSocketTest, ProducerWaitsOnlyWhenEveryBufferAwaitsTheDisk) {
  constexpr uint32_t kBufferSize = 65536;
  constexpr uint32_t kCount = 8;
  const std::string file = path("stalled");
  const std::vector<uint8_t> source = pattern(0, (kCount + 1) * kBufferSize);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::future<void> eighth;
  {
    JFastIOSocket writer(file.c_str(), 2, kBufferSize, kCount);
    // The first buffer's notification stalls the writer thread with that buffer still taken.
    ASSERT_EQ(int32_t{kBufferSize}, writer.writeAsync(source.data(), kBufferSize, new GateNotify(open)));
    for (uint32_t i = 1; i < kCount - 1; ++i) writer.write(source.data() + i * kBufferSize, kBufferSize);
    writer.write(source.data() + (kCount - 1) * kBufferSize, 100);
    EXPECT_EQ(0u, writer.getProducerWaits());

    std::atomic<bool> returned{false};
    eighth = std::async(std::launch::async, [&] {
      writer.write(source.data() + (kCount - 1) * kBufferSize + 100, kBufferSize);
      returned = true;
    });
    // A hang here means the producer never came to wait: the bound only ends the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (writer.getProducerWaits() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    EXPECT_EQ(1u, writer.getProducerWaits());
    EXPECT_FALSE(returned);
    gate.set_value();
    eighth.get();
    EXPECT_TRUE(returned);
    EXPECT_EQ(1u, writer.getProducerWaits());
    writer.write(source.data() + kCount * kBufferSize + 100, kBufferSize - 100);
  }
  EXPECT_EQ(source.size(), std::filesystem::file_size(file));
  EXPECT_TRUE(fileMatchesPattern(file, source.size()));
}

TEST_F(JFastIOSocketTest, NotificationsRunInOrderOnceTheirDataAreInTheFile) {
  constexpr uint32_t kBufferSize = 8192;
  const std::string file = path("notified");
  RecordingNotify::Log log{file, {}, {}};
  const int32_t sizes[] = {100, 0, 8092, 0, 20000, 1, 8191, 0, 3 * 8192, 5};
  std::vector<uint64_t> ends;
  uint64_t offset = 0;
  {
    JFastIOSocket writer(file.c_str(), 2, kBufferSize, 3);
    for (size_t i = 0; i < std::size(sizes); ++i) {
      const std::vector<uint8_t> data = pattern(offset, static_cast<size_t>(sizes[i]));
      // The third notification fails; the ones after it must still run.
      writer.writeAsync(data.data(), sizes[i], new RecordingNotify(log, static_cast<int>(i), i == 2));
      offset += static_cast<uint64_t>(sizes[i]);
      ends.push_back(offset);
    }
  }
  ASSERT_EQ(std::size(sizes), log.calls.size());
  for (size_t i = 0; i < log.calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<int>(i), log.calls[i].id);
    EXPECT_GE(log.calls[i].fileSize, ends[i]);
  }
  EXPECT_EQ(offset, std::filesystem::file_size(file));
  EXPECT_TRUE(fileMatchesPattern(file, offset));
}

TEST_F(JFastIOSocketTest, WritesGoStraightToTheFileAfterRewindAndFlush) {
  const std::string file = path("direct");
  const std::vector<uint8_t> first = pattern(0, 10000);
  {
    JFastIOSocket writer(file.c_str(), 2, 4096, 2);
    writer.write(first.data(), 10000);
    EXPECT_EQ(0, writer.rewind());
    EXPECT_EQ(10000u, std::filesystem::file_size(file));
    RecordingNotify::Log log{file, {}, {}};
    EXPECT_EQ(3, writer.writeAsync("XYZ", 3, new RecordingNotify(log, 7)));
    ASSERT_EQ(1u, log.calls.size());  // called before the write returned
    EXPECT_EQ(0, writer.rewind());
    EXPECT_EQ(1, writer.write("Q", 1));
  }
  std::string expected(first.begin(), first.end());
  expected.replace(0, 3, "QYZ");
  EXPECT_EQ(expected, readFile(file));

  // Two whole buffers and a flush: the unbuffered file stays, and takes whole sectors only.
  {
    JFastIOSocket writer(file.c_str(), 2, 4096, 2);
    const std::vector<uint8_t> whole = pattern(0, 8192);
    writer.write(whole.data(), 8192);
    writer.flush();
    const auto refused = sysErrorOf([&] { writer.write("abc", 3); });
    ASSERT_NE(nullptr, refused);
    EXPECT_STREQ("WriteFile", refused->function);
    void* sector = pageAlloc(4096, 4096);
    ASSERT_NE(nullptr, sector);
    std::memcpy(sector, pattern(8192, 4096).data(), 4096);
    EXPECT_EQ(4096, writer.write(sector, 4096));
    pageFree(sector);
  }
  EXPECT_EQ(12288u, std::filesystem::file_size(file));
  EXPECT_TRUE(fileMatchesPattern(file, 12288));
}

TEST_F(JFastIOSocketTest, RefusesOtherModesBeforeMakingAFile) {
  const std::string file = path("refused");
  for (int mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    try {
      JFastIOSocket writer(file.c_str(), mode, 4096, 2);
      ADD_FAILURE() << "no error";
    } catch (JError* error) {
      char text[256];
      error->describe(text, sizeof text);
      EXPECT_NE(nullptr, std::strstr(text, "JFastIOSocket only supports write only mode")) << text;
      delete error;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  const auto missingDirectory = sysErrorOf([&] { JFastIOSocket writer(path("no/such").c_str(), 2, 4096, 2); });
  EXPECT_NE(nullptr, missingDirectory);

  JFastIOSocket writer(file.c_str(), 2, 4096, 2);
  EXPECT_EQ("JFastIOSocket - filename=" + file, static_cast<JThread&>(writer).getName());
}

// Call k writes kChunk bytes of the value valueOf(k), so that the file shows which calls got in.
uint8_t valueOf(size_t call) { return static_cast<uint8_t>(call % 250 + 1); }

TEST_F(JFastIOSocketTest, FullDiskRaisesNoSpaceLeftAndLosesNothingAccepted) {
  constexpr uint32_t kBufferSize = 65536;
  constexpr int32_t kChunk = 10000;
  const std::string file = path("full");
  std::vector<bool> accepted;  // per call
  JFastIOSocket writer(file.c_str(), 2, kBufferSize, 4);
  const auto writeCall = [&] {
    const std::vector<uint8_t> data(kChunk, valueOf(accepted.size()));
    try {
      writer.write(data.data(), kChunk);
      accepted.push_back(true);
      return std::unique_ptr<JSysError>();
    } catch (JError* error) {
      accepted.push_back(false);
      auto* sysError = dynamic_cast<JSysError*>(error);
      if (sysError == nullptr) delete error;
      return std::unique_ptr<JSysError>(sysError);
    }
  };
  {
    // At a sector boundary: past one, an unbuffered write cut short by the limit is refused as
    // misaligned rather than as a full disk.
    kvtest::ScopedFileSizeLimit limit(3 * kBufferSize);
    if (!limit.active()) GTEST_SKIP() << "the file-size limit could not be set";
    // Each failed attempt of the writer thread reaches the producer in its turn.
    for (int failure = 0; failure < 2; ++failure) {
      SCOPED_TRACE(failure);
      std::unique_ptr<JSysError> error;
      for (int i = 0; i < 100 && !error; ++i) error = writeCall();
      ASSERT_NE(nullptr, error);
      EXPECT_NE(nullptr, dynamic_cast<JNoSpaceLeftError*>(error.get()));
      EXPECT_EQ(ERROR_DISK_FULL, error->code);
      EXPECT_EQ(3u * kBufferSize, std::filesystem::file_size(file));
    }
    // A flush on the full disk fails too, and leaves the drain to be completed later.
    const auto flushError = sysErrorOf([&] { writer.flush(); });
    EXPECT_NE(nullptr, dynamic_cast<JNoSpaceLeftError*>(flushError.get()));
  }
  // A failure that came before the limit was lifted may still be pending.
  std::unique_ptr<JSysError> error;
  for (int i = 0; i < 3 && (i == 0 || error); ++i) error = sysErrorOf([&] { writer.flush(); });
  EXPECT_EQ(nullptr, error);

  // Every accepted call is whole in the file, in order; of a failed call, a prefix may be.
  const std::string content = readFile(file);
  size_t position = 0;
  for (size_t call = 0; call < accepted.size(); ++call) {
    SCOPED_TRACE(call);
    size_t run = 0;
    while (position + run < content.size() && run < kChunk &&
           static_cast<uint8_t>(content[position + run]) == valueOf(call))
      ++run;
    if (accepted[call]) {
      EXPECT_EQ(size_t{kChunk}, run);
    }
    position += run;
  }
  EXPECT_EQ(content.size(), position);
}

TEST_F(JFastIOSocketTest, FlushWritesABufferWhoseWriteFailedWithNothingNewToHandOver) {
  constexpr uint32_t kBufferSize = 65536;
  const std::string file = path("retried");
  const std::vector<uint8_t> source = pattern(0, 4 * kBufferSize);
  JFastIOSocket writer(file.c_str(), 2, kBufferSize, 4);
  {
    kvtest::ScopedFileSizeLimit limit(3 * kBufferSize);
    if (!limit.active()) GTEST_SKIP() << "the file-size limit could not be set";
    for (uint32_t i = 0; i < 4; ++i) writer.write(source.data() + i * kBufferSize, kBufferSize);
    // Empty writes take the failure of the fourth buffer without handing anything over.
    std::unique_ptr<JSysError> error;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!error && std::chrono::steady_clock::now() < giveUp) error = sysErrorOf([&] { writer.write(nullptr, 0); });
    ASSERT_NE(nullptr, dynamic_cast<JNoSpaceLeftError*>(error.get()));
  }
  // The ring's current buffer is empty; the flush must still have the failed one written.
  std::unique_ptr<JSysError> error;
  for (int i = 0; i < 3 && (i == 0 || error); ++i) error = sysErrorOf([&] { writer.flush(); });
  EXPECT_EQ(nullptr, error);
  EXPECT_EQ(source.size(), std::filesystem::file_size(file));
  EXPECT_TRUE(fileMatchesPattern(file, source.size()));
}

}  // namespace
