// Shared cameras: one camera per distinct description with its references, the registry's
// refusals, attachment ids, consumers told of link up and down in id order, soft cameras that
// publish their frames once or in turn, a file camera playing an ASF file written by the ASF
// writer, a network camera against a fake video server, and concurrent create and release.
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/ASFPlayer.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "platform/registry/test_hooks.h"
#include "platform/win32.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedFileCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedNetCam.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedSoftCam.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/support/HeldSource.h"
#include "tests/support/RecordingNotifier.h"
#include "tests/support/ThrownText.h"

namespace {

// Upper limit for one frame wait in Reader, not a delay: a stream that delivers sooner costs
// nothing, and one that stalls fails the test instead of hanging it.
constexpr int kBoundMs = 5000;

// Each test reads and writes a registry of its own; no camera outlives its test.
class SharedCamTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    // The process id keeps test processes that run side by side apart, and the counter does the
    // same for tests within one process: the second test of process 1234 gets kv-sharedcam-1234-2.
    dir = std::filesystem::temp_directory_path() /
          ("kv-sharedcam-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
  }
  void TearDown() override {
    // Checked before the clean-up, so a camera that a test forgot is reported in the test that
    // leaked it and not in a later one.
    EXPECT_EQ(0u, SharedCam::registeredCount()) << "every camera was released";
    // The registry is pointed away from the directory before the directory is deleted.
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
  }

  // Quality is left unset and reads back as -1, which lets tests tell an untouched description
  // from one that an update changed.
  static CameraDesc network(const char* host, int32_t port, int32_t proto = 1) {
    CameraDesc desc;
    desc.setType(SharedCam::kNetwork);
    desc.setHost(host);
    desc.setPort(port);
    desc.setProto(proto);
    desc.setTimeout(2000);
    return desc;
  }
  // The path need not exist: a file camera can be created for a missing file, and the absence
  // shows when a consumer attaches.
  static CameraDesc file(const std::string& path) {
    CameraDesc desc;
    desc.setType(SharedCam::kFile);
    desc.setFileName(path.c_str());
    return desc;
  }
  // A soft CIF PAL description of `frames` (not owned), `periodMs` apart (0: once).
  static CameraDesc soft(const std::vector<std::vector<uint8_t>>& frames, uint32_t periodMs, uint32_t level) {
    CameraDesc desc;
    desc.setType(SharedCam::kSoft);
    // The level picks the video format together with the temporal setting below; both must come
    // from the same value, or the descriptor would announce a coding that the frames do not have.
    desc.setStreamInfo(SharedCam::buildVideoStreamInfo(4614, level != 0 ? 0x3256564B : 0x3156564B, level));
    desc.setTemporalLevel(level);
    // Each item gets the tag 0x100 plus its index, so a reader can tell which item it holds: the
    // third one carries 0x102. The description points into the vectors, so they must outlive the
    // camera.
    for (size_t i = 0; i < frames.size(); ++i)
      desc.addFrame(frames[i].data(), static_cast<uint32_t>(frames[i].size()), 0x100 + static_cast<uint32_t>(i));
    desc.setFramePeriod(periodMs);
    desc.setSequenceStep(3);
    return desc;
  }

  // Holds the test's registry and any recording it writes, and is removed with everything in it
  // after the test.
  std::filesystem::path dir;
};

using Held = HeldSource<SharedCam>;

// Reads a stream's frames in order, each wait bounded.
class Reader : public StreamClient {
 public:
  // Connecting in the constructor and disconnecting in the destructor ties the reader to a scope.
  // Tests close that scope before they detach the last consumer, because that detach takes the
  // stream away.
  explicit Reader(JStream* stream) {
    setTimeout(kBoundMs);
    int32_t position = -1;
    connect(stream, &position);
  }
  ~Reader() override { connect(nullptr, nullptr); }
  // Copies the next frame's header and payload; false when none came in time.
  bool next(FrameHeader& header, std::vector<uint8_t>& payload) {
    // Gives the caller copies, so header and payload stay valid after the frame has gone back to
    // the stream.
    try {
      const auto* chunk = reinterpret_cast<const FrameHeader*>(waitFrame(nullptr, nullptr, 0, 0));
      header = *chunk;
      payload.assign(chunk->payload(), chunk->payload() + chunk->getLength());
      // Must follow the copies above, since chunk points at the frame itself and may be
      // overwritten once the frame is released.
      releaseFrame();
      return true;
    } catch (JError* error) {
      // Errors are thrown as pointers, so the handler owns the object and has to delete it. The
      // frame needs no release here when the wait itself failed.
      delete error;
      return false;
    }
  }
};

TEST_F(SharedCamTest, EqualDescriptionsShareOneCameraUntilTheLastRelease) {
  CameraDesc first = network("Cam.Example", 5000);
  CameraDesc second = network("cam.example", 5000);
  // Quality is not part of what makes two descriptions equal, so this one still finds the first
  // camera although its quality differs.
  second.setQuality(40);
  SharedCam* a = SharedCam::create(first, false);
  SharedCam* b = SharedCam::create(second, true);
  EXPECT_EQ(a, b) << "same host (any case), port and protocol";
  EXPECT_EQ(2u, a->refs());
  // References and attachments are counted apart: create adds a reference, while a consumer is
  // added by attach.
  EXPECT_EQ(0u, a->attachmentCount());
  CameraDesc kept;
  a->getDesc(kept);
  EXPECT_EQ(-1, kept.quality()) << "update of a network camera changes nothing";

  SharedCam* other = SharedCam::create(network("cam.example", 5001), false);
  EXPECT_NE(a, other);
  EXPECT_EQ(2u, SharedCam::registeredCount());
  // Release answers true when it gave up the last reference. With two references the first call
  // leaves one and answers false, and the second destroys the camera; a is not used after that.
  EXPECT_FALSE(SharedCam::release(a));
  EXPECT_TRUE(SharedCam::release(b));
  EXPECT_EQ(1u, SharedCam::registeredCount());
  EXPECT_TRUE(SharedCam::release(other));
}

TEST_F(SharedCamTest, CreateAndReleaseRefuseWhatTheyCannotTake) {
  CameraDesc none;
  CameraDesc unknown;
  unknown.setType(7);
  CameraDesc board;
  // No simulated board is installed in this test, yet create succeeds: the hardware is not needed
  // until a consumer attaches.
  board.setType(SharedCam::kLocal);
  board.setBoard(2);
  EXPECT_EQ("invalid camera type", thrownText([&] { SharedCam::create(none, false); }));
  EXPECT_EQ("invalid camera type", thrownText([&] { SharedCam::create(unknown, false); }));
  EXPECT_EQ(0u, SharedCam::registeredCount()) << "nothing registered";
  SharedCam* boardCamera = SharedCam::create(board, false);
  EXPECT_EQ("Video Source[pci://2]", boardCamera->getName());
  EXPECT_TRUE(SharedCam::release(boardCamera));

  EXPECT_EQ("null pointer", thrownText([] { SharedCam::release(nullptr); }));
  // An int is far smaller than a camera, so release has to refuse the address by looking it up,
  // without reading through it as a SharedCam.
  int notACamera = 0;
  EXPECT_EQ("invalid pointer", thrownText([&] { SharedCam::release(reinterpret_cast<SharedCam*>(&notACamera)); }));
}

TEST_F(SharedCamTest, TheTraceMaskComesFromTheRegistry) {
  JSystemRegistryKey key;
  ASSERT_TRUE(key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu", KEY_ALL_ACCESS));
  // Written before the camera is created, so the test covers the value found at creation and not a
  // change made while a camera exists.
  key.setDWORD("SharedCamDebugFlags", 0x20000);
  // The holder gives the reference back at the end of its scope, which is why tests that use it
  // call no release themselves. An empty frame list is fine here because no consumer attaches.
  Held held(SharedCam::create(soft({}, 0, 0), false));
  ASSERT_NE(nullptr, held.source->getTraceMask());
  EXPECT_EQ(0x20000u, *held.source->getTraceMask());
  EXPECT_EQ("Video Source[SOFT]", held.source->getName());
}

TEST_F(SharedCamTest, AttachmentIdsFollowOneCounterAcrossCameras) {
  const std::vector<std::vector<uint8_t>> frames{std::vector<uint8_t>(64, 1)};
  Held a(SharedCam::create(soft(frames, 0, 0), false));
  Held b(SharedCam::create(file((dir / "none.asf").string()), false));
  // The counter is shared by the process and earlier tests may have moved it, so the ids are
  // compared with this reading and not with fixed numbers. If it reads 41, the three attachments
  // get 42, 43 and 44 although they alternate between two cameras.
  const uint32_t before = SharedCam::nextId();
  int32_t ids[3] = {0, 0, 0};
  a.source->attach(ids[0], nullptr, 0, false, false, false);
  b.source->attach(ids[1], nullptr, 0, false, false, false);
  a.source->attach(ids[2], nullptr, 0, false, false, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int32_t>(before) + 1 + i, ids[i]);

  // Detach returns how many consumers remain. An unknown id changes nothing and is left as it was,
  // whereas a matching id is set to -1 so that the caller cannot detach it twice.
  int32_t stranger = 999999;
  EXPECT_EQ(2, a.source->detach(stranger)) << "an id that is not attached";
  EXPECT_EQ(999999, stranger);
  EXPECT_EQ(1, a.source->detach(ids[0]));
  EXPECT_EQ(-1, ids[0]);
  EXPECT_EQ(0, a.source->detach(ids[2]));
  EXPECT_EQ(0, b.source->detach(ids[1]));
}

// Exposes the notifications to every consumer.
class NotifyingSoftCam : public SharedSoftCam {
 public:
  using SharedSoftCam::notifyLinkDownAll;
  using SharedSoftCam::notifyLinkUpAll;
  using SharedSoftCam::SharedSoftCam;
};

// Records the order of calls across notifiers.
struct OrderedNotifier : RecordingNotifier {
  // The name's sign records the direction, positive for up and negative for down, so names must
  // not be zero. The vector is shared by reference and has no lock, so it suits cameras that
  // notify from the calling thread.
  OrderedNotifier(std::vector<int>& order, int name, bool stay) : RecordingNotifier(stay), order(order), name(name) {}
  bool linkDown(JError* error, uint32_t* context) override {
    order.push_back(-name);
    return RecordingNotifier::linkDown(error, context);
  }
  void linkUp(JStream* stream, uint32_t* context) override {
    order.push_back(name);
    RecordingNotifier::linkUp(stream, context);
  }
  std::vector<int>& order;
  int name;
};

TEST_F(SharedCamTest, ConsumersHearLinkChangesInIdOrderAndLeaveWhenTheyAnswerFalse) {
  const std::vector<std::vector<uint8_t>> frames{std::vector<uint8_t>(64, 1)};
  // Built directly and not through create, because the test needs the derived class with its
  // public notifications. It is declared before the notifiers and so destroyed after them, which
  // is why every consumer is detached at the end of the test.
  NotifyingSoftCam camera(soft(frames, 0, 0), 0, "test");
  std::vector<int> order;
  OrderedNotifier one(order, 1, true);
  OrderedNotifier two(order, 2, false);
  OrderedNotifier three(order, 3, true);
  int32_t ids[3];
  camera.attach(ids[0], &one, 11, false, false, false);
  // The second flag is the one that suppresses the immediate call, so this consumer is missing
  // from the order after the three attaches.
  camera.attach(ids[1], &two, 22, false, true, false);
  camera.attach(ids[2], &three, 33, false, false, false);
  EXPECT_EQ((std::vector<int>{1, 3}), order) << "told at once unless opened now";
  order.clear();
  camera.notifyLinkUpAll();
  // The reason lives on the stack, so the camera may pass it on but must not delete it. The second
  // round shows that a null reason is accepted as well.
  JTextError reason("no sync");
  camera.notifyLinkDownAll(&reason);
  camera.notifyLinkDownAll(nullptr);
  // Up reaches 1, 2, 3. The first down reaches all three, and 2 answers false, so the second down
  // reaches just 1 and 3.
  EXPECT_EQ((std::vector<int>{1, 2, 3, -1, -2, -3, -1, -3}), order);
  EXPECT_EQ(2u, camera.attachmentCount()) << "the one that answered false was dropped";
  EXPECT_EQ("down:no sync", two.summary().back());
  EXPECT_EQ(22u, two.events().back().context);
  // The second id was already dropped by the camera, so detaching it is the harmless case of an
  // unknown id.
  for (int32_t& id : ids) camera.detach(id);
}

TEST_F(SharedCamTest, ASoftCameraWithoutPeriodPublishesItsFramesOnce) {
  std::vector<std::vector<uint8_t>> frames;
  // Lengths of 100, 110 and 120 and fills of 0xA0, 0xA1 and 0xA2 make each item recognisable by
  // size and by first byte.
  for (uint8_t i = 0; i < 3; ++i) frames.emplace_back(100 + i * 10, static_cast<uint8_t>(0xA0 + i));
  Held held(SharedCam::create(soft(frames, 0, 2), false));
  auto* camera = static_cast<SharedSoftCam*>(held.source);
  RecordingNotifier notifier;
  int32_t id = 0;
  // With a period of 0 the frames are published within this call, so stream and notification can
  // be checked right away without waiting.
  camera->attach(id, &notifier, 5, false, false, false);
  EXPECT_FALSE(camera->publishing()) << "no thread";
  JStream* stream = camera->currentStream();
  ASSERT_NE(nullptr, stream);
  ASSERT_EQ(std::vector<std::string>{"up"}, notifier.summary());
  EXPECT_EQ(stream, notifier.events()[0].stream);

  StreamClient all;
  int32_t position = -1;
  all.connect(stream, &position);
  // The reader came after the frames: read back the newest and the kept ones through skips.
  all.lockFrame();
  int32_t sequence = -1;
  const auto* newest = reinterpret_cast<const FrameHeader*>(all.getFrameAt(&sequence, 0, 0));
  ASSERT_NE(nullptr, newest);
  EXPECT_EQ(120u, newest->getLength());
  uint32_t tag = 0;
  // Copied out byte by byte because payload + 4 need not be aligned for a 32-bit read. The tag
  // replaces bytes 4 to 7 of the item's fill, so byte 0 still shows 0xA2.
  std::memcpy(&tag, newest->payload() + 4, 4);
  EXPECT_EQ(0x102u, tag) << "temporal video carries the item's tag at byte 4";
  EXPECT_EQ(0xA2, newest->payload()[0]);
  all.releaseFrame();
  // The client leaves the stream before the detach below, which ends the stream.
  all.connect(nullptr, nullptr);

  EXPECT_EQ(0, camera->detach(id));
  EXPECT_EQ(nullptr, camera->currentStream());
}

TEST_F(SharedCamTest, ASoftCameraWithAPeriodNumbersItsFramesInTurn) {
  std::vector<std::vector<uint8_t>> frames;
  for (uint8_t i = 0; i < 2; ++i) frames.emplace_back(64, static_cast<uint8_t>(0xB0 + i));
  for (uint32_t level : {0u, 1u}) {
    SCOPED_TRACE(level);
    Held held(SharedCam::create(soft(frames, 5, level), false));
    auto* camera = static_cast<SharedSoftCam*>(held.source);
    int32_t id = 0;
    camera->attach(id, nullptr, 0, false, true, false);
    EXPECT_TRUE(camera->publishing());
    {
      Reader reader(camera->currentStream());
      FrameHeader header{};
      std::vector<uint8_t> payload;
      ASSERT_TRUE(reader.next(header, payload));
      // The first frame just gives a starting number. Later numbers must grow but may skip, as a
      // slow reader can miss frames, so each expectation is computed from the frame's own number
      // and not from the loop counter.
      uint32_t previous = header.getNumber();
      for (int n = 0; n < 6; ++n) {
        ASSERT_TRUE(reader.next(header, payload));
        const uint32_t number = header.getNumber();
        EXPECT_GT(number, previous);
        previous = number;
        // Number 7 must carry the second item, filled with 0xB1, and number 8 the first, filled
        // with 0xB0.
        EXPECT_EQ(0xB0 + number % 2, payload[0]) << "the items in turn";
        if (level == 0) {
          EXPECT_EQ(0x40 + number % 2, payload[7]) << "intra: 0x40 plus the field parity, from 0 at 625 lines";
          EXPECT_TRUE(header.getFlag());
        } else {
          uint32_t sequence = 0;
          std::memcpy(&sequence, payload.data() + 4, 4);
          // The description sets a step of 3, so frame 5 carries 15. At this level the flag is set
          // on every fourth number, such as 4 and 8, while at level 0 each frame has it.
          EXPECT_EQ(3 * number, sequence) << "grows by the sequence step";
          EXPECT_EQ(number % 4 == 0, header.getFlag());
        }
      }
    }
    EXPECT_EQ(0, camera->detach(id));
    EXPECT_FALSE(camera->publishing()) << "the last consumer stops the thread";
  }
}

TEST_F(SharedCamTest, AFileCameraPlaysItsRecordingToItsConsumers) {
  const std::vector<asftest::Frame> script = asftest::script(6, 6);
  const std::string path = (dir / "clip.asf").string();
  // The recording has to be complete before the attach below, which is where the file is opened.
  asftest::record(path, script);
  Held held(SharedCam::create(file(path), false));
  auto* camera = static_cast<SharedFileCam*>(held.source);
  RecordingNotifier notifier;
  int32_t id = 0;
  camera->attach(id, &notifier, 9, false, false, false);
  ASSERT_NE(nullptr, camera->getPlayer());
  JStream* stream = camera->currentStream();
  ASSERT_EQ(static_cast<JStream*>(camera->getPlayer()->camera()), stream);
  ASSERT_EQ(std::vector<std::string>{"up"}, notifier.summary());
  CameraDesc desc;
  camera->getDesc(desc);
  EXPECT_EQ(6, desc.fileFrames());
  // The two lengths count differently: the seconds allow 0.04 for each of the six frames, while
  // the duration spans the five steps from the first frame to the last.
  EXPECT_NEAR(0.24, desc.fileSeconds(), 1e-9);
  EXPECT_EQ(static_cast<int64_t>(5 * asftest::kFrameMicros), desc.fileDuration());
  ASSERT_NE(nullptr, desc.streamInfo());
  EXPECT_EQ(352, static_cast<int>(desc.streamInfo()->video.bmi.biWidth));

  // The camera plays looping; read at least one whole pass in order.
  size_t matched = 0;
  {
    Reader reader(stream);
    FrameHeader header{};
    std::vector<uint8_t> payload;
    // The reader may join in the middle of a pass, and a mismatch starts the count again. Joining
    // at the second frame costs five misses and then six matches, 11 reads in all, so 40 leaves
    // room for lost frames.
    for (int n = 0; n < 40 && matched < 6; ++n) {
      ASSERT_TRUE(reader.next(header, payload));
      const size_t index = 2 * matched;  // video frames are every other record of the script
      matched = payload == asftest::payloadOf(script[index], index) ? matched + 1 : 0;
    }
  }
  EXPECT_EQ(6u, matched) << "six video frames in file order";

  EXPECT_EQ(0, camera->detach(id));
  EXPECT_EQ(nullptr, camera->getPlayer());
  EXPECT_EQ(nullptr, camera->currentStream());
}

TEST_F(SharedCamTest, AFileCameraWithoutItsFileTellsItsConsumerTheLinkIsDown) {
  Held held(SharedCam::create(file((dir / "missing.asf").string()), false));
  RecordingNotifier notifier;
  int32_t id = 0;
  // A missing file is reported through the notifier with an empty reason; attach does not throw.
  held.source->attach(id, &notifier, 1, false, false, false);
  EXPECT_EQ(std::vector<std::string>{"down:"}, notifier.summary());
  EXPECT_FALSE(held.source->isOpen());
  EXPECT_EQ(0, held.source->detach(id));
}

TEST_F(SharedCamTest, ANetworkCameraOpensTheServersStreamAndForwardsItsParameters) {
  // Winsock must be up before the server opens its sockets and stay up until camera and server are
  // gone, hence the inner block that ends before the cleanup.
  initWinsock();
  {
    StreamInfo* served = StreamInfo::fromVideoInfo(352, 288, 4614, 2500, 0);
    FakeVideoServer::Options options;
    options.dataLength = 1024;
    FakeVideoServer server(served, options);
    // The descriptor was allocated with malloc, so free releases it; the server does not need it
    // after its constructor.
    std::free(served);
    // Declared after the server, so the camera is released first and never outlives its peer.
    Held held(SharedCam::create(network("127.0.0.1", server.getPort()), false));
    auto* camera = static_cast<SharedNetCam*>(held.source);
    EXPECT_TRUE(camera->isRemote());
    // A pointer that is not null to begin with, so the null check proves that getParams wrote the
    // answer.
    char* text = reinterpret_cast<char*>(1);
    camera->getParams(&text);
    EXPECT_EQ(nullptr, text) << "no controller yet";

    RecordingNotifier now;
    RecordingNotifier later;
    int32_t a = 0;
    int32_t b = 0;
    // This consumer opens now: the stream is there when attach returns. The next one does not, so
    // its link up is awaited.
    camera->attach(a, &now, 1, false, true, true);
    ASSERT_NE(nullptr, camera->currentStream());
    EXPECT_TRUE(camera->isOpen());
    ASSERT_NE(nullptr, camera->streamInfo());
    EXPECT_EQ(352, static_cast<int>(camera->streamInfo()->video.bmi.biWidth)) << "the descriptor comes from the server";
    camera->attach(b, &later, 2, false, false, true);
    ASSERT_TRUE(later.waitForEvents(1));
    EXPECT_TRUE(later.events()[0].up);

    camera->setQuality(33);
    camera->getParams(&text);
    ASSERT_NE(nullptr, text);
    EXPECT_NE(nullptr, std::strstr(text, "33")) << text;
    // The text is a new array that belongs to the caller.
    delete[] text;
    CameraDesc desc;
    camera->getDesc(desc);
    EXPECT_EQ(33, desc.quality());
    // The request for 500 is held at 128, and setting a frame size clears the quality of 33 back
    // to -1.
    camera->setMaxFrameSize(500);
    camera->getDesc(desc);
    EXPECT_EQ(128, desc.maxFrameSize());
    EXPECT_EQ(-1, desc.quality());

    EXPECT_EQ(1, camera->detach(a));
    EXPECT_TRUE(camera->hasController());
    EXPECT_EQ(0, camera->detach(b));
    EXPECT_FALSE(camera->hasController()) << "the last consumer deletes the controller";
    EXPECT_FALSE(camera->isOpen());
  }
  cleanupWinsock();
}

TEST_F(SharedCamTest, ConcurrentCreateAndReleaseKeepTheCountsRight) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 200;
  std::atomic<int> destroyed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Three ports shared by six threads make creation of a camera collide with release of its
        // last reference. No consumer attaches, so no server is needed.
        SharedCam* camera = SharedCam::create(network("127.0.0.1", 7000 + (r + t) % 3), false);
        if (SharedCam::release(camera)) ++destroyed;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0u, SharedCam::registeredCount());
  // Each of the three ports has its camera destroyed at least once, when its last user leaves. If
  // no two threads ever shared one, every release would destroy a camera, 6 * 200 = 1200 in all.
  EXPECT_GE(destroyed.load(), 3);
  EXPECT_LE(destroyed.load(), kThreads * kRounds);
}

}  // namespace
