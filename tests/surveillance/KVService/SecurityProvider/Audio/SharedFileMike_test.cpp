// Shared file microphones: the file list, playing WAVE files written by the WAVE writer in turn
// with end-of-file notifications, the end of a list that does not loop, a missing file, and the
// place kept between two clients.
#include "surveillance/KVService/SecurityProvider/Audio/SharedFileMike.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "platform/win32.h"
#include "tests/support/HeldSource.h"
#include "tests/support/RecordingNotifier.h"

namespace {

// The fixture tests write short WAVE files into a temporary directory, join their paths with
// commas and let SharedMike::create build a source that plays the list. Adding a client starts
// playback, and the tests then follow the notifier's up and down events, the source's description
// and its current file until the client is removed. Playback runs by itself after addClient, so
// the checks wait for events or poll, with kBoundMs as the limit in milliseconds.
constexpr int kBoundMs = 5000;

class SharedFileMikeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the binary apart, and the counter keeps fixtures
    // within one process apart, so TearDown removes only its own files.
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("kv-filemike-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A WAVE file of 8000 Hz, 16-bit mono holding `bytes` bytes of `fill`, written by WAVEOutput.
  std::string wave(const char* name, uint8_t fill, size_t bytes = 1600) {
    const std::string path = (dir / name).string();
    const std::vector<uint8_t> data(bytes, fill);
    WAVEOutput out(new JFileSocket(path.c_str(), 2, false), "sound");
    EXPECT_EQ(1, out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)));
    out.begin(nullptr);
    // At 8000 samples of 2 bytes a second, the default 1600 bytes play for 0.1 s and 16000 bytes
    // for 1 s.
    out.writeSample(1, static_cast<uint32_t>(data.size()), data.data(), 0, 25, true, 0, 0);
    return path;
  }

  static MikeDesc files(const std::string& list, bool looping) {
    MikeDesc desc;
    desc.setType(MikeDesc::kFile);
    desc.setFileName(list);
    desc.setLooping(looping);
    return desc;
  }

  std::filesystem::path dir;
};

using Held = HeldSource<SharedMike, SharedFileMike>;

TEST(SharedFileMikeList, SplitsOnCommas) {
  const struct {
    const char* text;
    // Empty entries at the end are dropped, both of them in "a,b,,", while one between two names
    // stays.
    std::vector<std::string> entries;
  } cases[] = {{"a,b,,", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"", {""}}, {"x.mp3,", {"x.mp3"}}, {"one", {"one"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.entries, SharedFileMike::splitFileList(c.text));
  }
}

TEST_F(SharedFileMikeTest, ALoopingListPlaysItsFilesInTurn) {
  const std::string list = wave("a.wav", 0xA1) + "," + wave("b.wav", 0xB2);
  Held held(SharedMike::create(files(list, true)));
  RecordingNotifier notifier;
  int32_t id = 0;
  held.source->addClient(id, &notifier, 3, false, false);
  ASSERT_TRUE(held.source->isStarted());
  // Five events are a up and down, b up and down, and a third up that can only come from starting
  // the list again.
  ASSERT_TRUE(notifier.waitForEvents(5, kBoundMs));
  // Playback goes on while the test reads, so this copy may hold more than five events and only
  // its first five are compared.
  const std::vector<std::string> got = notifier.summary();
  EXPECT_EQ((std::vector<std::string>{"up", "down:EOF", "up", "down:EOF", "up"}),
            std::vector<std::string>(got.begin(), got.begin() + 5));
  for (const auto& e : notifier.events()) EXPECT_EQ(3u, e.context);
  MikeDesc desc;
  held.source->getDesc(desc);
  EXPECT_EQ(8000, desc.getSamplesPerSec());
  EXPECT_EQ(MikeDesc::kPcm, desc.getCompression());
  EXPECT_EQ(0, held.source->removeClient(id));
  EXPECT_FALSE(held.source->isStarted());
}

TEST_F(SharedFileMikeTest, AListThatDoesNotLoopEndsAndSetsItsEndEvent) {
  const std::string list = wave("a.wav", 0xA1) + "," + wave("b.wav", 0xB2);
  Held held(SharedMike::create(files(list, false)));
  RecordingNotifier notifier;
  int32_t id = 0;
  held.source->addClient(id, &notifier, 0, false, false);
  // The source stops on its own here. Waiting for the end event first makes the stopped state and
  // the complete event list below stable to read.
  ASSERT_TRUE(
      within(kBoundMs, [&] { return WaitForSingleObject(held.source->getEndEvent().handle, 0) == WAIT_OBJECT_0; }));
  EXPECT_FALSE(held.source->isStarted());
  EXPECT_EQ((std::vector<std::string>{"up", "down:EOF", "up", "down:EOF"}), notifier.summary());
  MikeDesc desc;
  held.source->getDesc(desc);
  EXPECT_EQ(&held.source->getEndEvent(), desc.getEndEvent()) << "copies carry the end event";
  EXPECT_EQ(0, held.source->removeClient(id));
}

TEST_F(SharedFileMikeTest, AMissingFileIsSkipped) {
  const std::string list = wave("a.wav", 0xA1) + "," + (dir / "missing.wav").string() + "," + wave("c.wav", 0xC3);
  Held held(SharedMike::create(files(list, true)));
  RecordingNotifier notifier;
  int32_t id = 0;
  held.source->addClient(id, &notifier, 0, false, false);
  ASSERT_TRUE(notifier.waitForEvents(3, kBoundMs));
  // The list loops, so c.wav is current for only part of each round; polling catches it whenever
  // it comes up.
  ASSERT_TRUE(within(kBoundMs, [&] {
    std::string name;
    int32_t bitRate = 0;
    held.source->getCurrentFile(name, bitRate);
    return name.find("c.wav") != std::string::npos;
  }));
  const std::vector<std::string> got = notifier.summary();
  // The missing file leaves no trace in the events: the up after a's end of file belongs to c.
  EXPECT_EQ((std::vector<std::string>{"up", "down:EOF", "up"}), std::vector<std::string>(got.begin(), got.begin() + 3));
  EXPECT_EQ(0, held.source->removeClient(id));
}

TEST_F(SharedFileMikeTest, AClientThatComesBackResumesInTheSameFile) {
  // One second per file leaves time to remove the client while b is still playing.
  const std::string a = wave("a.wav", 0xA1, 16000);
  const std::string b = wave("b.wav", 0xB2, 16000);
  const std::string c = wave("c.wav", 0xC3, 16000);
  Held held(SharedMike::create(files(a + "," + b + "," + c, true)));
  RecordingNotifier notifier;
  int32_t id = 0;
  held.source->addClient(id, &notifier, 0, false, false);
  ASSERT_TRUE(notifier.waitForEvents(3, kBoundMs)) << "b plays";
  EXPECT_EQ(0, held.source->removeClient(id));
  MikeDesc kept;
  held.source->getDesc(kept);
  // The description is rotated rather than cut: a, which has already played, moves to the end, so
  // the loop keeps all three files.
  EXPECT_EQ(b + "," + c + "," + a, kept.getFileName()) << "the list starts with the current file";
  // A place within b; one frame before its start (frame -1) when no frame of b was delivered yet.
  EXPECT_GE(kept.getPosition(), -0.025);
  EXPECT_LT(kept.getPosition(), 1.0);

  RecordingNotifier again;
  held.source->addClient(id, &again, 0, false, false);
  std::string name;
  int32_t bitRate = 0;
  held.source->getCurrentFile(name, bitRate);
  EXPECT_EQ(b, name);
  // 8000 samples a second of 16 bits make 128000 bits a second, the same as 8 times 16000 bytes.
  EXPECT_EQ(8 * 16000, bitRate);
  EXPECT_EQ(0, held.source->removeClient(id));
}

}  // namespace
