// Board cameras on simulated boards: frames from the board through the shared camera's stream,
// link up and down as the board's signal comes and goes, consumers that share one capture, the
// refusals ("empty slot", "couldn't open channel", the format checks), reconfiguration and the
// input figures.
#include "surveillance/KVService/SecurityProvider/Video/SharedHardCam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/boards/HardCam.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/boards/SimulatedKorvaneDevice.h"
#include "platform/registry/test_hooks.h"
#include "platform/win32.h"
#include "tests/support/BoardRing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingNotifier.h"
#include "tests/support/ThrownText.h"

namespace {

// Limit for waits on events that arrive from the board's side, such as a signal change; a wait
// ends as soon as its condition holds.
constexpr int kBoundMs = 5000;

// Settings mode 0 lets a later create with update reconfigure the camera, which the update test
// relies on; mode 1 would block that.
CameraDesc boardDesc(int32_t board) {
  CameraDesc desc;
  desc.setType(SharedCam::kLocal);
  desc.setBoard(board);
  desc.setSettingsMode(0);
  desc.setQuality(128);
  return desc;
}

// A registry of the test's own, the boards' ring access, and a simulated board of `channels`
// channels whose last channel stays open as another user of the board would keep it (a board
// camera attaches only while the process has a board channel open).
class SharedHardCamTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("kv-sharedhardcam-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
  }
  // The order matters: cameras give up their channels first, then the fixture closes its own, and
  // the simulated boards go once no channel uses them. The detected board kind is reset so that
  // the next test can install the other generation.
  void TearDown() override {
    EXPECT_EQ(0u, SharedCam::registeredCount()) << "every camera was released";
    if (output != nullptr) KorvaneChannel::release(output);
    EXPECT_EQ(0, KorvaneChannel::count()) << "every channel was released";
    if (!boards.empty()) kvboards::removeKorvane2Board(static_cast<int>(boards.size()));
    if (firstGeneration != 0) kvboards::removeKorvaneBoard(firstGeneration);
    kvtest::resetDetectedBoardKind();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
  }
  // Channels count from 1 but the devices from 0: with two channels, boards[0] serves channel 1,
  // which the tests use, and channel 2 is the one kept open here.
  void installSecondGeneration(int channels = 2) {
    kvboards::Korvane2BoardSetup setup;
    setup.framePeriodMs = 5;
    boards = kvboards::installKorvane2Board(channels, setup);
    output = KorvaneChannel::open(channels, nullptr);
    ASSERT_NE(nullptr, output);
  }
  // Polls for the newest frame until one is there, then checks the 32-bit word at payload byte 4.
  // Its top byte is 0x40 or 0x41, the same intra mark with field parity that soft cameras write at
  // byte 7.
  bool framesArrive(JStream* stream) {
    StreamClient reader;
    reader.connect(stream, nullptr);
    uint32_t type = 0;
    const bool arrived = within(kBoundMs, [&] {
      // Lock and release are paired within each poll, so the reader holds no frame while it waits
      // for the next try.
      reader.lockFrame();
      const uint8_t* chunk = reader.getFrameAt(nullptr, 0, 0);
      if (chunk != nullptr) std::memcpy(&type, chunk + FrameHeader::kSize + 4, sizeof type);
      reader.releaseFrame();
      return chunk != nullptr;
    });
    reader.connect(nullptr, nullptr);
    return arrived && (type == 0x40000000u || type == 0x41000000u);
  }

  std::filesystem::path dir;
  ScopedBoardRing ring{131072};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> boards;
  // Channel count of an installed first generation board, needed to remove it; 0 means there is
  // none.
  int firstGeneration = 0;
  // Owned by the fixture and released in TearDown; stays null in a test that installs no board.
  KorvaneChannel* output = nullptr;
};

TEST_F(SharedHardCamTest, BoardFramesAndSignalChangesReachEveryConsumer) {
  installSecondGeneration();
  SharedCam* camera = SharedCam::create(boardDesc(1), false);
  // Sharing still adds a reference, so the test has to release the camera twice.
  EXPECT_EQ(camera, SharedCam::create(boardDesc(1), false)) << "a second consumer shares the camera";
  EXPECT_EQ(2u, camera->refs());
  EXPECT_EQ("Video Source[pci://1]", camera->getName());

  RecordingNotifier first;
  RecordingNotifier second;
  RecordingNotifier late;
  int32_t firstId = 0;
  int32_t secondId = 0;
  int32_t lateId = 0;
  // The first attach starts the capture but returns before the signal is known, so the list is
  // empty at first and link up follows on its own.
  camera->attach(firstId, &first, 11, true, false, false);
  EXPECT_TRUE(first.events().empty()) << "the first consumer waits for the signal";
  ASSERT_TRUE(first.waitForEvents(1, kBoundMs));
  EXPECT_EQ("up", first.summary()[0]);
  JStream* stream = camera->currentStream();
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(stream, first.events()[0].stream);
  EXPECT_EQ(11u, first.events()[0].context);
  EXPECT_TRUE(framesArrive(stream));
  ASSERT_NE(nullptr, camera->streamInfo());
  EXPECT_EQ(4614u, camera->streamInfo()->video.videoFormat) << "the description took the capture's descriptor";

  camera->attach(secondId, &second, 12, true, false, false);
  EXPECT_EQ((std::vector<std::string>{"up"}), second.summary()) << "a later consumer hears the state at once";

  boards[0]->setSync(false);
  // Both lists are awaited before their second entries are read, since the change arrives
  // asynchronously and an index past the end would be invalid.
  ASSERT_TRUE(within(kBoundMs, [&] { return first.events().size() >= 2 && second.events().size() >= 2; }));
  EXPECT_EQ("down:no sync", first.summary()[1]);
  EXPECT_EQ("down:no sync", second.summary()[1]);
  EXPECT_EQ(nullptr, camera->currentStream());
  // A consumer that joins while the signal is gone is told so at once, with the reason the camera
  // kept from the change.
  camera->attach(lateId, &late, 13, true, false, false);
  EXPECT_EQ((std::vector<std::string>{"down:no sync"}), late.summary());

  boards[0]->setSync(true);
  // Waiting for the last one attached is enough: consumers are told in id order, so the first has
  // heard it by then. Its list is longer, up, down, up, hence index 2 against index 1.
  ASSERT_TRUE(within(kBoundMs, [&] { return late.events().size() >= 2; }));
  EXPECT_EQ("up", late.summary()[1]);
  EXPECT_EQ("up", first.summary()[2]);
  EXPECT_TRUE(framesArrive(camera->currentStream()));

  EXPECT_EQ(2, camera->detach(firstId));
  EXPECT_EQ(-1, firstId);
  EXPECT_EQ(1, camera->detach(lateId));
  EXPECT_TRUE(boards[0]->videoCapturing()) << "the capture stays while a consumer is attached";
  // The capture hangs on attachments and not on references: dropping one reference leaves it
  // running, and the last detach below stops it and closes channel 1.
  EXPECT_FALSE(SharedCam::release(camera));
  EXPECT_EQ(0, camera->detach(secondId));
  EXPECT_FALSE(boards[0]->videoCapturing());
  EXPECT_FALSE(KorvaneChannel::isOpen(1));
  EXPECT_TRUE(SharedCam::release(camera));
}

TEST_F(SharedHardCamTest, WithoutAnyOpenBoardChannelAttachIsIgnored) {
  SharedCam* camera = SharedCam::create(boardDesc(1), false);
  RecordingNotifier consumer;
  // A value that attach would not produce by clearing the id, so an untouched id can be told from
  // a written one. As nothing was attached, no detach follows.
  int32_t id = 77;
  camera->attach(id, &consumer, 0, true, false, false);
  EXPECT_EQ(77, id);
  EXPECT_EQ(0u, camera->attachmentCount());
  EXPECT_TRUE(consumer.events().empty());
  EXPECT_TRUE(SharedCam::release(camera));
}

TEST_F(SharedHardCamTest, AMissingChannelIsAnEmptySlot) {
  installSecondGeneration();
  // The board has two channels, so 5 does not exist. Attach does not throw for that: both
  // consumers stay attached, hear the reason and must be detached.
  SharedCam* camera = SharedCam::create(boardDesc(5), false);
  RecordingNotifier consumer;
  RecordingNotifier other;
  int32_t id = 0;
  int32_t otherId = 0;
  camera->attach(id, &consumer, 0, true, false, false);
  camera->attach(otherId, &other, 0, true, false, false);
  EXPECT_EQ((std::vector<std::string>{"down:empty slot"}), consumer.summary());
  EXPECT_EQ((std::vector<std::string>{"down:empty slot"}), other.summary());
  EXPECT_EQ(2u, camera->attachmentCount());
  camera->detach(id);
  camera->detach(otherId);
  EXPECT_TRUE(SharedCam::release(camera));
}

TEST_F(SharedHardCamTest, ACaptureThatDoesNotStartRefusesTheFirstConsumer) {
  installSecondGeneration();
  // Both rows end in the same exception, so the log text is what tells the causes apart. The first
  // row has an acceptable format and a failing board, the second a working board and a refused
  // format.
  const struct {
    const char* name;
    int32_t format;
    bool failStart;
    const char* logged;
  } cases[] = {{"board refuses", 4614, true, "DeviceIoControl(IOCTL_START_CAPTURE)"},
               {"black and white", 4619, false, "invalid video format"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing ERROR_SUCCESS removes the failure the previous row set, so the second row fails on
    // its format alone.
    boards[0]->failControl(korvane2_ioctl::IOCTL_START_CAPTURE, c.failStart ? ERROR_INVALID_FUNCTION : ERROR_SUCCESS);
    CameraDesc desc = boardDesc(1);
    desc.setFormats(c.format, c.format);
    SharedCam* camera = SharedCam::create(desc, false);
    ScopedLogCapture log;
    RecordingNotifier consumer;
    int32_t id = 0;
    // Here attach throws, and it has to undo its work first: no attachment is left and the channel
    // is closed, so the test has nothing to detach.
    EXPECT_EQ("couldn't open channel: 1", thrownText([&] { camera->attach(id, &consumer, 0, true, false, false); }));
    EXPECT_FALSE(log->linesContaining(c.logged).empty());
    EXPECT_EQ(0u, camera->attachmentCount());
    EXPECT_FALSE(KorvaneChannel::isOpen(1)) << "the channel was released again";
    EXPECT_TRUE(SharedCam::release(camera));
  }
  // Leaves the board working whatever row the table ends with.
  boards[0]->failControl(korvane2_ioctl::IOCTL_START_CAPTURE, ERROR_SUCCESS);
}

TEST_F(SharedHardCamTest, TemporalCodingOnAFirstGenerationBoardIsRefused) {
  kvboards::KorvaneBoardSetup setup;
  setup.framePeriodMs = 5;
  kvboards::installKorvaneBoard(2, setup);
  // Set straight after the install, so TearDown removes the board even when the assertion below
  // ends the test.
  firstGeneration = 2;
  output = KorvaneChannel::open(2, nullptr);
  ASSERT_NE(nullptr, output);
  CameraDesc desc = boardDesc(1);
  desc.setTemporalLevel(2);
  SharedCam* camera = SharedCam::create(desc, false);
  ScopedLogCapture log;
  RecordingNotifier consumer;
  int32_t id = 0;
  // Unlike a capture that does not start, this refusal does not throw: the log names the format,
  // the channel is closed and the consumer stays attached to what now counts as an empty slot.
  camera->attach(id, &consumer, 0, true, false, false);
  EXPECT_FALSE(log->linesContaining("invalid hardware format").empty());
  EXPECT_EQ((std::vector<std::string>{"down:empty slot"}), consumer.summary()) << "the channel was given up";
  EXPECT_FALSE(KorvaneChannel::isOpen(1));
  camera->detach(id);
  EXPECT_TRUE(SharedCam::release(camera));
}

TEST_F(SharedHardCamTest, UpdateFollowsTheSettingsModes) {
  installSecondGeneration();
  SharedCam* camera = SharedCam::create(boardDesc(1), false);
  RecordingNotifier consumer;
  int32_t id = 0;
  camera->attach(id, &consumer, 0, true, false, false);
  // The first link up must be in before the updates, or the event counts below could not tell a
  // restart from a late start.
  ASSERT_TRUE(consumer.waitForEvents(1, kBoundMs));

  CameraDesc locked = boardDesc(1);
  locked.setSettingsMode(1);
  // Asked for together with mode 1, so it must be ignored: the level read back stays 0 and the
  // capture is not restarted.
  locked.setTemporalLevel(2);
  EXPECT_EQ(camera, SharedCam::create(locked, true));
  EXPECT_EQ(1u, consumer.events().size()) << "mode 1 only switches the camera's mode";
  CameraDesc out;
  camera->getDesc(out);
  EXPECT_EQ(1, out.settingsMode());
  EXPECT_EQ(0u, out.temporalLevel());

  CameraDesc wanted = boardDesc(1);
  wanted.setTemporalLevel(2);
  wanted.setTemporalOption(0);
  // Back in mode 0 the new level takes effect by restarting the capture, which consumers see as a
  // link down without a reason followed by a link up, three events with the first one.
  EXPECT_EQ(camera, SharedCam::create(wanted, true));
  ASSERT_TRUE(consumer.waitForEvents(3, kBoundMs));
  EXPECT_EQ((std::vector<std::string>{"up", "down:", "up"}), consumer.summary());
  camera->getDesc(out);
  EXPECT_EQ(0, out.settingsMode());
  EXPECT_EQ(2u, out.temporalLevel()) << "from the temporal capture's descriptor";
  ASSERT_TRUE(boards[0]->state().capture.has_value());
  EXPECT_EQ(1, boards[0]->state().capture->temporalCoding);

  camera->detach(id);
  // One release for each create, as the two updating calls added a reference too.
  for (int i = 0; i < 3; ++i) SharedCam::release(camera);
}

TEST_F(SharedHardCamTest, DescribeInputReportsTheBoardFigures) {
  installSecondGeneration();
  // The cast is needed because describeInput and getChannel belong to the board camera and not to
  // the shared base.
  auto* camera = static_cast<SharedHardCam*>(SharedCam::create(boardDesc(1), false));
  {
    JParams answer;
    // The fixture holds channel 2 open, yet the answer is an error: the figures come from the
    // camera's own channel, which is opened by the first attach.
    camera->describeInput(answer, 0, 1);
    std::string error;
    EXPECT_TRUE(answer.getStdString("error", error, false)) << "no channel while nobody is attached";
    EXPECT_EQ("no korvane driver found", error);
  }
  RecordingNotifier consumer;
  int32_t id = 0;
  camera->attach(id, &consumer, 0, true, false, false);
  ASSERT_TRUE(consumer.waitForEvents(1, kBoundMs));
  JParams answer;
  camera->describeInput(answer, 1000, 1);
  int64_t frameSize = -1;
  int64_t bandwidth = -1;
  bool sync = false;
  EXPECT_TRUE(answer.getInt64("FrameSize", frameSize, false));
  EXPECT_TRUE(answer.getInt64("Bandwidth", bandwidth, false));
  EXPECT_TRUE(answer.getBool("Sync", sync, false));
  // Widened to 64 bits before the multiplication so that a large figure cannot overflow. With a
  // board bandwidth of 3200 the frame size is 12800, and the 1000 passed in gives 1000 * 12800 /
  // 128 = 100000.
  EXPECT_EQ(int64_t{camera->getChannel()->getBandwidth()} * 4, frameSize);
  EXPECT_EQ(1000 * frameSize / 128, bandwidth);
  EXPECT_TRUE(sync);
  camera->detach(id);
  EXPECT_TRUE(SharedCam::release(camera));
}

}  // namespace
