// Tests of the remote copy: a fake storage manager answers the media description, then connects
// back to the port named in rpc_remoteCopy and sends the framed archive data; the file written
// is read back with the media readers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// The two texts show both accepted forms: with the zone suffix and padded digits, and without
// either. The counts are microseconds from the start of 1601, so 04:00:00 less 03:04:05 gives 3355
// seconds, the difference between 12780648000 and 12780644645.
const char kStart[] = "01/02/2006 03:04:05.000006UTC";  // 12780644645000006
const char kEnd[] = "1/2/2006 4:00:00.0";               // 12780648000000000
constexpr uint64_t kFirstStamp = 12780644645000006;

struct Frame {
  uint64_t timestamp;
  uint32_t extra;
  std::vector<uint8_t> bytes;
};

// Writes the low byte first whatever the byte order of the host: 0x01020304 becomes 04 03 02 01.
void appendWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

// The copy stream of `frames`, with the end marker when `marker`.
std::vector<uint8_t> copyStream(const std::vector<Frame>& frames, bool marker) {
  // Each frame is a header of four words (low half of the time, high half, extra, payload length)
  // and then the payload, so a frame of 9 bytes takes 25 bytes of the stream.
  std::vector<uint8_t> out;
  for (const Frame& f : frames) {
    appendWord(out, static_cast<uint32_t>(f.timestamp));
    appendWord(out, static_cast<uint32_t>(f.timestamp >> 32));
    appendWord(out, f.extra);
    appendWord(out, static_cast<uint32_t>(f.bytes.size()));
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
  }
  // The end marker is a header of 16 zero bytes, that is, time 0 and length 0 with no payload
  // after it.
  if (marker) out.resize(out.size() + 16, 0);
  return out;
}

// "name=[hex]" of a description block.
std::string binaryParameter(const char* name, const void* block, size_t length) {
  JVariant value = JVariant::fromBinary(name, static_cast<const uint8_t*>(block), static_cast<uint32_t>(length));
  std::string text;
  value.toString(text);
  return text;
}

// Describes MP3 sound at 44100 Hz and 16000 bytes a second, which is the 128 kbit/s of mp3Frame().
// A frame of 1152 samples lasts 1152 / 44100 s, about 26122 microseconds, the step between the
// time stamps used in the tests.
std::string soundInfoAnswer() {
  StreamAudioPart part{};
  part.chunk = 1152;
  part.wfx = {kWaveFormatMp3, 2, 44100, 16000, 1, 0, 12};
  // 417 is the frame length at these rates in whole bytes: 144 * 128000 / 44100 = 417.9, cut off.
  const StreamMp3Format mp3{1, 2, 417, 1, 0};
  std::memcpy(part.extra, &mp3, sizeof mp3);
  // Sends only the 22 bytes ahead of the extra data and the MP3 format itself, not the whole of
  // StreamAudioPart. The last field of wfx, 12, announces how much extra data follows.
  return "OK " + binaryParameter("SoundInfo2", &part, 22 + sizeof mp3) +
         ", authoringApp=\"Archive 2\", equipment=\"rack 4\"";
}

// Describes 352 x 288 video at 25 frames a second, so frames are 40000 microseconds apart. Here
// the whole structure is sent, as it carries no extra data of variable length.
std::string videoInfoAnswer() {
  StreamVideoPart part{};
  part.vidx = 352;
  part.vidy = 288;
  part.fpsNumerator = 25;
  part.fpsDenominator = 1;
  part.bmi = {40, 352, 288, 1, 16, fourCC("KVV2"), 0, 0, 0, 0, 0};
  return "OK " + binaryParameter("VideoInfo3", &part, sizeof part);
}

std::vector<uint8_t> mp3Frame() {
  const JMP3SilentFrame& silent = *JMP3::silentFrame(128000);
  return std::vector<uint8_t>(silent.frame, silent.frame + silent.length);
}

// The storage manager: answers rpc_getVideoSoundInfo and rpc_remoteCopy as set, and on
// rpc_remoteCopy connects to its BackupPort from a thread of its own and sends `stream`. That
// connection is held open (after a shutdown when `shutdownAfter`) until the test releases it.
class FakeStorageManager {
 public:
  FakeStorageManager()
      : peer([this](const std::string& line) -> std::optional<std::string> {
          // The answer function reads fields that a test changes between copies, so the fixture's
          // script() and the tests take this same mutex when they set them.
          std::lock_guard guard(mutex);
          // An empty optional means that the call gets no answer at all, which the time-out cases
          // rely on.
          if (line.rfind("rpc_getVideoSoundInfo(", 0) == 0) return infoAnswer;
          if (line.rfind("rpc_remoteCopy(BackupPort=", 0) != 0) return "OK ";
          // Needs BackupPort as the first parameter. The conversion stops at the comma, so "4711,
          // TsBackupEndDate=..." gives 4711.
          const uint16_t port =
              static_cast<uint16_t>(std::stoi(line.substr(std::strlen("rpc_remoteCopy(BackupPort="))));
          // Assigning to a std::thread that is still joinable ends the process, so a new sender
          // starts only after finishSender() has joined the last one. The new thread waits in
          // send() until this function gives up the mutex.
          if (connectBack && !sender.joinable()) sender = std::thread([this, port] { send(port); });
          return copyAnswer;
        }) {}
  ~FakeStorageManager() { finishSender(); }

  // Lets the connection of the last copy go and waits for its thread.
  void finishSender() {
    // The order matters: the flag lets send() leave its wait, the join makes sure it has seen it,
    // and only then is the flag cleared so that the next copy's connection is held open again.
    released = true;
    if (sender.joinable()) sender.join();
    released = false;
  }

  std::mutex mutex;
  std::optional<std::string> infoAnswer;
  std::optional<std::string> copyAnswer = "OK ";
  bool connectBack = true;
  std::vector<uint8_t> stream;
  // When false, the receiver is left with an open connection on which nothing more arrives, rather
  // than one that has ended.
  bool shutdownAfter = true;
  bool strangerFirst = false;  // another host of the loopback range connects first
  // Atomic because the sender thread polls it without taking the mutex.
  std::atomic<bool> released{false};

 private:
  void send(uint16_t port) {
    std::vector<uint8_t> bytes;
    {
      // The stream is copied so that the mutex is not held during the writes and the long wait
      // below, where it would block the answers of the peer.
      std::lock_guard guard(mutex);
      bytes = stream;
    }
    // An exception that left this function would end the process, since it runs as the body of a
    // thread.
    try {
      // Declared outside the condition so that the stranger's connection stays open while the real
      // one is served.
      std::unique_ptr<JTCPSocket> stranger;
      if (strangerFirst) {
        stranger = std::make_unique<JTCPSocket>(nullptr, "stranger");
        stranger->JSocket::bind(JInetAddr("127.0.0.2", 0));
        stranger->connect(loopback(port));
        // Sixteen zero bytes are a complete end marker: a receiver that read them would end the
        // copy with no frame and still report success.
        const std::vector<uint8_t> marker(16, 0);
        stranger->write(marker.data(), 16);
      }
      JTCPSocket connection(loopback(port), nullptr, "storage manager copy");
      // A write may take only part of the data, so the loop goes on from the count already sent.
      for (size_t sent = 0; sent < bytes.size();)
        sent += static_cast<size_t>(connection.write(bytes.data() + sent, static_cast<int32_t>(bytes.size() - sent)));
      if (shutdownAfter) connection.shutdown();
      // The wait has a bound, so the thread ends even when a failing test never releases it.
      eventually([this] { return released.load(); }, 3 * kBoundMs);
    } catch (JError* error) {  // the receiver may close first
      // Errors are thrown as pointers to heap objects, so the handler has to free them.
      delete error;
    }
  }

  std::thread sender;

 public:
  LinePeer peer;  // built last: it answers from the fields above
};

class RemoteCopyTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() / ("kv-remote-copy-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    manager = std::make_unique<FakeStorageManager>();
    controller = std::make_unique<StorageAccessController>(nullptr);
    controller->setHost("127.0.0.1");
    controller->setPort(manager->peer.port());
    controller->setBlocking(true);
    ASSERT_EQ(0, controller->connect());
  }
  // The sender is released first, so that no thread is left in its wait when the manager goes. The
  // folder is removed last, once the controller that writes into it is gone.
  void TearDown() override {
    manager->finishSender();
    controller.reset();
    manager.reset();
    // With an error code the removal does not throw, so a failed cleanup cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    SocketTest::TearDown();
  }
  // Sets the parts that differ in nearly every copy. The fields copyAnswer, connectBack and
  // strangerFirst are left as they are, and a test that needs them sets them itself under the
  // mutex.
  void script(std::optional<std::string> info, const std::vector<uint8_t>& stream, bool shutdownAfter = true) {
    std::lock_guard guard(manager->mutex);
    manager->infoAnswer = std::move(info);
    manager->stream = stream;
    manager->shutdownAfter = shutdownAfter;
  }
  // Copies to `name` in the scratch folder; the copy's result.
  int32_t copy(int32_t fps, const char* name) {
    const int32_t result = controller->remoteCopy("cam 1", fps, (dir / name).string().c_str(), kStart, kEnd);
    // Joins the sender after each copy, so a test can copy several times in a loop. While
    // remoteCopy runs, the sender still holds its connection open, so the copy must end by the
    // data or the shutdown and not by a close.
    manager->finishSender();
    return result;
  }
  // Every frame of the file `name`: {stream, time, key frame, bytes}.
  struct ReadFrame {
    uint64_t time;
    bool key;
    std::vector<uint8_t> bytes;
  };
  std::vector<ReadFrame> readBack(const char* name, bool* mp3 = nullptr) {
    // A missing file and a file without frames both give an empty list, so tests that care check
    // the existence of the file as well.
    if (!std::filesystem::exists(dir / name)) return {};
    std::unique_ptr<FileInput> input(
        FileInput::create(new JFileSocket((dir / name).string().c_str(), 0, false), false));
    std::vector<ReadFrame> frames;
    if (!input) return frames;
    // The type of the file information tells which reader recognised the content. The flag stays
    // untouched when nothing could be opened, which is why callers start it with the value they do
    // not expect.
    if (mp3) *mp3 = dynamic_cast<MP3FileInfo*>(input->getFileInfo()) != nullptr;
    int stream = 0;
    uint32_t size = 0;
    uint64_t time = 0;
    // The header has to come first, as it gives the size for the buffer of the read that follows.
    // The limit of 100 stops a reader that never reports the end.
    for (int n = 0; n < 100 && input->readHeader(&stream, &size, &time, nullptr) == 0; ++n) {
      ReadFrame frame{time, input->isKeyFrame(), std::vector<uint8_t>(size)};
      input->read(frame.bytes.data(), size);
      frames.push_back(std::move(frame));
    }
    return frames;
  }

  std::filesystem::path dir;
  std::unique_ptr<FakeStorageManager> manager;
  std::unique_ptr<StorageAccessController> controller;
};

}  // namespace

// The sound description in the answer decides the file format: the target is named .asf, yet the
// MP3 reader has to recognise it.
TEST_F(RemoteCopyTest, AnAudioSourceIsCopiedToAnMp3FileWhateverTheExtension) {
  const std::vector<Frame> frames = {
      {kFirstStamp, 0, mp3Frame()}, {kFirstStamp + 26122, 1, mp3Frame()}, {kFirstStamp + 52244, 2, mp3Frame()}};
  script(soundInfoAnswer(), copyStream(frames, true));
  ASSERT_EQ(0, copy(0, "copy.asf"));
  EXPECT_EQ("", controller->getLastError());

  const std::vector<std::string> lines = manager->peer.lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("rpc_getVideoSoundInfo(Fps=0, SourceName=\"cam 1\")", lines[0]);
  EXPECT_EQ(0u, lines[1].find("rpc_remoteCopy(BackupPort="));
  // The port is picked at run time, so the request is checked in two pieces, one on each side of
  // its number.
  EXPECT_NE(std::string::npos, lines[1].find(", TsBackupEndDate=12780648000000000, "
                                             "TsBackupStartDate=12780644645000006, Fps=0, SourceName=\"cam 1\")"));

  bool mp3 = false;
  const std::vector<ReadFrame> read = readBack("copy.asf", &mp3);
  EXPECT_TRUE(mp3);
  ASSERT_EQ(3u, read.size());
  for (size_t n = 0; n < read.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(frames[n].bytes, read[n].bytes);
    EXPECT_EQ(frames[n].timestamp, read[n].time);
  }
}

TEST_F(RemoteCopyTest, AVideoSourceIsCopiedToAnAsfFileWithItsKeyFrames) {
  // The fifth byte marks the kind of frame: 0 for a key frame, 1 and 2 for inter frames. The last
  // frame has only four bytes and so counts as a key frame.
  const std::vector<Frame> frames = {
      {kFirstStamp, 4, {1, 2, 3, 4, 0, 5, 6, 7, 8}},        // temporal key frame
      {kFirstStamp + 40000, 8, {1, 2, 3, 4, 1, 5, 6, 7}},   // temporal inter frame
      {kFirstStamp + 80000, 12, {1, 2, 3, 4, 2, 5, 6, 7}},  // temporal inter frame
      {kFirstStamp + 120000, 16, {1, 2, 3, 3}},             // too short to tell: key frame
  };
  script(videoInfoAnswer(), copyStream(frames, true));
  ASSERT_EQ(0, copy(25, "copy.mp3"));
  EXPECT_EQ("rpc_getVideoSoundInfo(Fps=25, SourceName=\"cam 1\")", manager->peer.lines().at(0));

  bool mp3 = true;
  const std::vector<ReadFrame> read = readBack("copy.mp3", &mp3);
  EXPECT_FALSE(mp3);
  ASSERT_EQ(4u, read.size());
  const bool keys[] = {true, false, false, true};
  for (size_t n = 0; n < read.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(frames[n].bytes, read[n].bytes);
    EXPECT_EQ(keys[n], read[n].key);
  }
}

TEST_F(RemoteCopyTest, OnlyTheEndMarkerLeavesNoFile) {
  // A marker with no frame before it is a successful copy of nothing: the result is 0 and no empty
  // file is left behind.
  script(soundInfoAnswer(), copyStream({}, true));
  EXPECT_EQ(0, copy(0, "empty.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.mp3"));
  EXPECT_EQ("", controller->getLastError());
}

TEST_F(RemoteCopyTest, ALostConnectionFailsTheCopyAndKeepsTheFramesReceived) {
  const std::vector<Frame> frames = {{kFirstStamp, 0, mp3Frame()}, {kFirstStamp + 26122, 0, mp3Frame()}};
  // Cutting 100 bytes takes away the end of the second payload and leaves its header whole, so the
  // first frame is kept and the second is given up.
  std::vector<uint8_t> cutInFrame = copyStream(frames, false);
  cutInFrame.resize(cutInFrame.size() - 100);
  // The oversized frame is sent in full and with an end marker, so it is the length in its header
  // that fails the copy. As no frame was accepted before it, no file is left.
  const struct {
    const char* name;
    std::vector<uint8_t> stream;
    size_t framesKept;
    const char* text;
  } cases[] = {
      {"no marker", copyStream(frames, false), 2, "Remote Backup Failed: Unable to read transmitted buffer header"},
      {"cut in a frame", cutInFrame, 1, "Remote Backup Failed: Unable to read transmitted frame"},
      {"oversized frame", copyStream({{kFirstStamp, 0, std::vector<uint8_t>(131041, 0)}}, true), 0,
       "Remote Backup Failed: Unable to read transmitted frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(soundInfoAnswer(), c.stream);
    const std::string name = std::string(c.name) + ".mp3";
    EXPECT_EQ(-1, copy(0, name.c_str()));
    EXPECT_EQ(c.text, controller->getLastError());
    EXPECT_EQ(c.framesKept, readBack(name.c_str()).size());
    EXPECT_EQ(c.framesKept != 0, std::filesystem::exists(dir / name));
  }
}

TEST_F(RemoteCopyTest, OnlyTheStorageManagersHostMaySendTheCopy) {
  const std::vector<Frame> frames = {{kFirstStamp, 0, mp3Frame()}};
  script(soundInfoAnswer(), copyStream(frames, true));
  {
    std::lock_guard guard(manager->mutex);
    manager->strangerFirst = true;
  }
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  ASSERT_EQ(0, copy(0, "guarded.mp3"));
  // The stranger's own port is not known, so the text looked for ends at the colon before it.
  EXPECT_EQ(1u, capture->linesContaining("Remote Backup: connection from 127.0.0.2:").size());
  EXPECT_EQ(1u, readBack("guarded.mp3").size()) << "the stranger's end marker ended nothing";
}

TEST_F(RemoteCopyTest, ARemoteErrorOfTheCopyComesAfterTheReceiversEmptyText) {
  script(soundInfoAnswer(), {});
  {
    std::lock_guard guard(manager->mutex);
    manager->copyAnswer = "OK Error=\"Source busy\"";
    manager->connectBack = false;
  }
  EXPECT_EQ(-1, copy(0, "busy.mp3"));
  // The empty text here is an entry of the list and not its end: each call takes the newest entry
  // away, and the remote manager's text is found beneath it.
  EXPECT_EQ("", controller->getLastError());
  EXPECT_EQ("Source busy", controller->getLastError());
  EXPECT_FALSE(std::filesystem::exists(dir / "busy.mp3"));
}

TEST_F(RemoteCopyTest, FailuresBeforeTheTransferReportTheirStep) {
  const struct {
    const char* name;
    std::optional<std::string> info;
    const char* path;
    const char* text;
  } cases[] = {
      {"no answer", std::nullopt, "a.mp3", "Remote Backup Failed: RPC"},
      {"remote error", "OK Error=\"Unknown source\"", "a.mp3", "Unknown source"},
      {"no description", "OK VideoInfo3=[00]", "a.mp3", "Remote Backup Failed: Video Info Deserialisation"},
      {"short description", "OK SoundInfo2=[0011]", "a.mp3", "Remote Backup Failed: Video Info Deserialisation"},
      {"bad path", soundInfoAnswer(), "missing/folder/a.mp3",
       "Remote Backup Failed: Unable to create backup file (erronous or inexistant path)"},
  };
  // Bounds the "no answer" case, in which the manager stays silent.
  controller->setTimeOut(300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.info) {
      ASSERT_EQ(0, controller->connect());
    }
    script(c.info, {});
    // The peer keeps the lines of all earlier cases, so each case is judged by how many it adds.
    const size_t sent = manager->peer.lines().size();
    EXPECT_EQ(-1, copy(0, c.path));
    EXPECT_EQ(c.text, controller->getLastError());
    EXPECT_EQ(sent + 1, manager->peer.lines().size());  // rpc_remoteCopy is never sent
    EXPECT_FALSE(std::filesystem::exists(dir / c.path));
    ASSERT_EQ(0, controller->connect());  // a timed-out call leaves answers owed on the link
  }
}

TEST_F(RemoteCopyTest, WithANegativeTimeOutASilentSenderEndsTheCopy) {
  // Nothing ends either side by itself: the connection stays open without a byte or a shutdown,
  // and the call gets no answer. With the time-out at -1, the copy still has to come back with a
  // failure.
  script(soundInfoAnswer(), {}, false);
  {
    std::lock_guard guard(manager->mutex);
    manager->copyAnswer = std::nullopt;  // the call would wait without limit
  }
  controller->setTimeOut(-1);
  ASSERT_EQ(0, controller->connect());
  EXPECT_EQ(-1, copy(0, "silent.mp3"));
  EXPECT_EQ("Remote Backup Failed: RPC", controller->getLastError());
  EXPECT_FALSE(std::filesystem::exists(dir / "silent.mp3"));
}
