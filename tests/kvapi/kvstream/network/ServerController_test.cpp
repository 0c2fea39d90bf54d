// Tests of ServerController against the fake video server: negotiation over UDP and IP multicast,
// frames of 1 to 512 fragments, exact loss counts, reordered and duplicated fragments, the four
// ends of a stream each reported once, leaves, queues from the registry, names and codes.
#include "kvapi/kvstream/network/ServerController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvstream/network/NetCam.h"
#include "kvapi/kvstream/network/NetMike2.h"
#include "kvapi/kvstream/network/SvcSelector.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/registry/test_hooks.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/NetTest.h"
#include "tests/support/ThrownText.h"

namespace {

using InfoPtr = std::unique_ptr<StreamInfo, decltype(&std::free)>;

// A fresh descriptor on each call, so a test may change a field of its own copy (type, infoSize,
// compression) without touching another's. InfoPtr carries std::free as its deleter because these
// descriptors are released with free, not delete.
InfoPtr videoInfo() { return InfoPtr(StreamInfo::fromVideoInfo(720, 288, kVideoFormatPalBghi, 5000, 0), &std::free); }

// A consumer that counts link reports and lets its reader go when the link ends.
class CountingNotifier : public LinkNotifier {
 public:
  // With a null reader the notifier merely records. `keep` is what linkDown answers: false makes
  // the controller drop the leaf after the report, true leaves it registered.
  explicit CountingNotifier(TestClient* reader = nullptr, bool keep = true) : reader(reader), keep(keep) {}
  // The reader is detached before the lock is taken, so the mutex is never held during the call
  // into the reader and guards just the record.
  bool linkDown(JError*, uint32_t* context) override {
    if (reader != nullptr) reader->connect(nullptr, nullptr);
    std::lock_guard hold(mutex);
    downs.push_back(*context);
    return keep;
  }
  void linkUp(JStream*, uint32_t* context) override {
    std::lock_guard hold(mutex);
    ups.push_back(*context);
  }
  // Counted under the mutex so that a test can poll it while a report is being recorded.
  size_t downCount() {
    std::lock_guard hold(mutex);
    return downs.size();
  }
  size_t upCount() {
    std::lock_guard hold(mutex);
    return ups.size();
  }

  std::mutex mutex;
  std::vector<uint32_t> downs, ups;
  // Not owned and may be null; when set, it has to outlive this notifier.
  TestClient* reader;
  bool keep;
};

// The helpers build on each other: serve comes first because connect asks the server for its port,
// and subscribe needs the controller that connect made. Tests that go through several cases reset
// controller and server themselves at the end of a round.
class ServerControllerTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // Counts the tests of this process, so that two of them running under the same seed still get
    // different registry directories.
    static int serial = 0;
    registryDir = std::filesystem::temp_directory_path() /
                  ("kv-netrecv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(++serial));
    std::filesystem::create_directories(registryDir);
    kvtest::resetRegistry(registryDir.string());
  }
  // The order matters. Left to the destructors, notifier and reader would go before the
  // controller, since members are destroyed in reverse order of declaration, and the controller
  // would be left with pointers to both. So the reader lets go of the stream first, then the
  // controller goes while its server still exists, and the server last.
  void TearDown() override {
    reader.connect(nullptr, nullptr);
    controller.reset();
    server.reset();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(registryDir);
    NetTest::TearDown();
  }

  void serve(const StreamInfo* info, const FakeVideoServer::Options& options = {}) {
    // The new server is built before one still held here would be destroyed, which is why looping
    // tests reset the old one first instead of relying on this assignment.
    server = std::make_unique<FakeVideoServer>(info, options);
  }
  void connect(int32_t protocol, bool destroyOnLinkDown = true) {
    controller = std::make_unique<ServerController>("127.0.0.1", server->getPort(), protocol, 2000, false, true, true,
                                                    false, destroyOnLinkDown, 200, &mask, "controller");
  }
  // Adds the test's leaf with create now and attaches the reader; the receiver.
  JStream* subscribe() {
    const uint32_t cookie = 1;
    // The leaf is found again by the value behind the pointer, not by the address: this variable
    // is gone after the call, and the ATM test removes the leaf through another variable that also
    // holds 1. The context 42 is what linkDown later reports.
    JStream* stream = controller->AddLeaf(&cookie, &notifier, 42, true, nullptr);
    // Attaching is skipped on null because connecting the reader to null means detaching it.
    if (stream != nullptr) reader.connect(stream, nullptr);
    return stream;
  }
  // Reads `count` frames; they must be intact and numbered consecutively.
  void expectConsecutiveIntactFrames(int count) {
    // Empty until the first frame, so the run may begin at any number; after that 7, 8, 9 passes
    // while 7, 9 or 7, 7 fails.
    std::optional<uint32_t> last;
    for (int i = 0; i < count; ++i) {
      std::optional<ReadFrame> frame = readFrame(reader);
      // A fatal failure returns from this helper alone; the calling test goes on with its next
      // line.
      ASSERT_TRUE(frame) << "frame " << i;
      EXPECT_TRUE(frame->intact);
      // Chunk number and timestamp are both computable from the data number, so a frame whose
      // header was mixed with that of another frame is noticed here.
      EXPECT_EQ(netframes::chunkNumberOf(frame->dataNumber), frame->chunkNumber);
      EXPECT_EQ(netframes::timestampOf(frame->dataNumber), frame->timestamp);
      if (last) {
        EXPECT_EQ(*last + 1, frame->dataNumber);
      }
      last = frame->dataNumber;
    }
  }

  std::filesystem::path registryDir;
  // The controller gets the address of this field, so it is declared before the controller and
  // outlives it.
  uint32_t mask = 0;
  std::unique_ptr<FakeVideoServer> server;
  std::unique_ptr<ServerController> controller;
  TestClient reader;
  // Holds the address of `reader` and is therefore declared after it.
  CountingNotifier notifier{&reader};
};

TEST_F(ServerControllerTest, NegotiatesOverUdpAndDeliversTheServersFramesInOrder) {
  InfoPtr info = videoInfo();
  serve(info.get());
  // Stalled before the connection is made, so that no frame can overwrite the header words: the
  // checks below then see the values preset from the server's answer.
  server->setStalled(true);
  connect(ServerController::kProtocolUDP);
  auto* cam = dynamic_cast<NetCam*>(subscribe());
  ASSERT_NE(nullptr, cam);
  EXPECT_EQ(std::vector<std::string>{"addUDPClient"}, server->requests());
  EXPECT_FALSE(controller->isMulticast());
  EXPECT_EQ(7u, cam->lastFrameHeaderWord(kVideoHeaderQuality)) << "preset from the answer";
  EXPECT_EQ(65000u, cam->lastFrameHeaderWord(kVideoHeaderMaxFrameSize));
  EXPECT_EQ(1u, cam->lastFrameHeaderWord(kVideoHeaderSkip));
  // The caller owns the returned descriptor and frees it, hence the InfoPtr. It is compared byte
  // by byte over its full infoSize.
  InfoPtr received(cam->getStreamInfo(), &std::free);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(0, std::memcmp(info.get(), received.get(), info->infoSize));
  char reply[16] = {};
  cam->control("JStream.queue?", reply, sizeof reply);
  EXPECT_STREQ("6", reply) << "an intra-only stream without registry value";

  // Released only now that the preset header words have been checked.
  server->setStalled(false);
  expectConsecutiveIntactFrames(10);
  EXPECT_EQ(0u, cam->lossCount());
  EXPECT_EQ(0u, notifier.downCount());
}

TEST_F(ServerControllerTest, NegotiatesOverIpMulticast) {
  InfoPtr info = videoInfo();
  serve(info.get());
  connect(ServerController::kProtocolIPM);
  JStream* stream = nullptr;
  // An error thrown while subscribing is turned into its text. Exactly "no multicast" skips the
  // test, as the machine may lack it; any other text fails at the assertion that follows.
  const std::string thrown = thrownText([&] { stream = subscribe(); });
  if (thrown == "no multicast") GTEST_SKIP() << "no IP multicast on the loopback interface here";
  ASSERT_EQ("", thrown);
  ASSERT_NE(nullptr, dynamic_cast<NetCam*>(stream));
  EXPECT_TRUE(controller->isMulticast());
  EXPECT_EQ(std::vector<std::string>{"addIPMClient"}, server->requests());
  expectConsecutiveIntactFrames(10);
  stream->control("NetCam.timeout_ms=300", nullptr, 0);  // a multicast receiver ends on its read time-out
}

TEST_F(ServerControllerTest, NegotiatesAnAtmCircuitAndTearsItDownGracefully) {
  InfoPtr info = videoInfo();
  // Both rounds use a new server and a new controller; only the server's answer decides what
  // isMulticast returns, as the protocol asked for is the same.
  for (bool atmMulticast : {false, true}) {
    SCOPED_TRACE(atmMulticast ? "point-to-multipoint" : "unicast");
    FakeVideoServer::Options options;
    options.atmMulticast = atmMulticast;
    serve(info.get(), options);
    connect(ServerController::kProtocolSVC);
    auto* cam = dynamic_cast<NetCam*>(subscribe());
    ASSERT_NE(nullptr, cam);
    EXPECT_EQ(atmMulticast, controller->isMulticast());
    expectConsecutiveIntactFrames(5);
    // Detached first, because removing the last leaf below destroys the stream the reader is
    // attached to.
    reader.connect(nullptr, nullptr);
    const uint32_t cookie = 1;
    // The time limit tells a receiver that left on the disconnection packet from one that had to
    // be waited for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, controller->removeLeaf(&cookie));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the receiver left on the packet";
    // Whole lists are compared, so an additional, missing or misplaced request fails too.
    EXPECT_EQ((std::vector<std::string>{"addSVCClient", "getRawParams", "tearDownSVCClient"}), server->requests());
    EXPECT_TRUE(log->linesContaining("didn't exit").empty());
    // Leaves time for a late report to arrive; a zero read immediately after the removal would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(0u, notifier.downCount()) << "an asked-for disconnection is no lost link";
    controller.reset();
    server.reset();
  }
}

TEST_F(ServerControllerTest, FramesOfOneTo512FragmentsArriveIntact) {
  // 100 bytes fit into one packet of 1472. 30000 bytes need at least 21 packets, as 20 times 1472
  // is 29440. 45000 bytes at 100 need at least 450 before any room for headers is taken off, which
  // brings the count near the upper limit of 512.
  const struct { uint32_t dataLength, mtu; } cases[] = {{100, 1472}, {30000, 1472}, {45000, 100}};
  InfoPtr info = videoInfo();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataLength << " bytes at MTU " << c.mtu);
    FakeVideoServer::Options options;
    options.dataLength = c.dataLength;
    options.mtu = c.mtu;
    serve(info.get(), options);
    connect(ServerController::kProtocolUDP);
    ASSERT_NE(nullptr, subscribe());
    expectConsecutiveIntactFrames(5);
    reader.connect(nullptr, nullptr);
    controller.reset();
    server.reset();
  }
}

TEST_F(ServerControllerTest, CountsLostFramesExactlyAndSurvivesReorderedAndDuplicatedFragments) {
  InfoPtr info = videoInfo();
  FakeVideoServer::Options options;
  // Swapping and duplicating say something only about frames of more than one fragment, hence the
  // large size.
  options.dataLength = 30000;
  serve(info.get(), options);
  // Set before connecting, so that the losses apply from the first frame. The choice covers a gap
  // of two, 5 and 6, and a gap of one, 9: counting gaps instead of frames would give 2 and not 3.
  server->dropFrames({5, 6, 9});
  server->setOrder(FakeVideoServer::Order::SwapOneTwo);
  server->setDuplicates(true);
  connect(ServerController::kProtocolUDP);
  auto* cam = dynamic_cast<NetCam*>(subscribe());
  ASSERT_NE(nullptr, cam);
  // A set, so a frame delivered twice doesn't bring the loop nearer its end. Counted from 1 with
  // 5, 6 and 9 missing, twelve different numbers reach up to 15, well past the last gap.
  std::set<uint32_t> numbers;
  while (numbers.size() < 12) {
    std::optional<ReadFrame> frame = readFrame(reader);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->intact) << frame->dataNumber;
    numbers.insert(frame->dataNumber);
  }
  EXPECT_EQ(0u, numbers.count(5) + numbers.count(6) + numbers.count(9));
  EXPECT_EQ(3u, cam->lossCount());
  // The equality holds only if frameCount includes lost frames: with 15 as the last number, twelve
  // frames arrived and three were lost, and the count has to be 15.
  EXPECT_EQ(cam->lastFrameHeaderWord(kVideoHeaderNumber), cam->frameCount()) << "frames counted from number 1";
}

TEST_F(ServerControllerTest, EachEndOfTheStreamIsReportedOnce) {
  const struct {
    const char* cause;
    // A plain function pointer, so the lambdas below can't capture anything and get the server and
    // the stream as arguments.
    void (*end)(FakeVideoServer& server, JStream& stream);
  } cases[] = {
      {"disconnect flag", [](FakeVideoServer& s, JStream&) { s.setFlags(SVIDEOFRAMEHEADER_FLAGS_DISCONNECT); }},
      {"disconnection packet", [](FakeVideoServer& s, JStream&) { s.sendDisconnectionPacket(kNetNoDisconnectId); }},
      {"silence",
       [](FakeVideoServer& s, JStream& stream) {
         stream.control("NetCam.timeout_ms=300", nullptr, 0);
         s.waitForFrames(2, kNetBoundMs);  // the read in progress still has the old time-out
         s.setStalled(true);
       }},
      {"lost RPC link", [](FakeVideoServer& s, JStream&) { s.closeRpcConnections(); }},
  };
  InfoPtr info = videoInfo();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    serve(info.get());
    connect(ServerController::kProtocolUDP);
    JStream* stream = subscribe();
    ASSERT_NE(nullptr, stream);
    // One frame is read first, so that the end hits a stream that is already delivering.
    ASSERT_TRUE(readFrame(reader));
    // The notifier belongs to the fixture and serves all the rounds; without this the report of
    // the previous cause would be counted again.
    notifier.downs.clear();
    c.end(*server, *stream);
    ASSERT_TRUE(eventually([&] { return notifier.downCount() > 0; }));
    // Relies on destroyOnLinkDown, which connect sets by default.
    EXPECT_TRUE(eventually([&] { return controller->getStream() == nullptr; })) << "the receiver is destroyed";
    // Waits for a possible second report, since one cause might be noticed in more than one place;
    // the count must still be 1 afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(1u, notifier.downCount());
    EXPECT_EQ(std::vector<uint32_t>{42}, notifier.downs);
    EXPECT_EQ(ServerController::kLinkDown, controller->getLinkState());
    // No detaching of the reader is needed in this loop: linkDown has already done it.
    controller.reset();
    server.reset();
  }
}

TEST_F(ServerControllerTest, TheQueueComesFromTheRegistryOrTheStreamKind) {
  InfoPtr kvv1 = videoInfo();
  InfoPtr temporal = videoInfo();
  temporal->video.bmi.biCompression = fourCC("KVT1");
  InfoPtr pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), &std::free);
  // Built with the same arguments as the PCM descriptor and then given another format tag, so the
  // tag alone accounts for the queue of 10 instead of 6.
  InfoPtr mp3(StreamInfo::fromWaveFormat(8000, 16, 1, 160), &std::free);
  mp3->audio.wfx.wFormatTag = kWaveFormatMp3;
  // The first four rows show the defaults, 6 or 10 by kind of stream. The last two repeat a video
  // and an audio kind with a registry value of 3, which must win over 10 and over 6.
  const struct {
    const char* what;
    const StreamInfo* info;
    const char* value;  // registry value set to 3, or none
    const char* queue;
  } cases[] = {{"intra-only video", kvv1.get(), nullptr, "6"},
               {"temporal video", temporal.get(), nullptr, "10"},
               {"PCM audio", pcm.get(), nullptr, "6"},
               {"MP3 audio", mp3.get(), nullptr, "10"},
               {"temporal video", temporal.get(), "TemporalQueue", "3"},
               {"PCM audio", pcm.get(), "AudioQueue", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << (c.value ? c.value : "-"));
    // Written before the subscription, because the queue is settled when the receiver is created.
    if (c.value != nullptr) {
      JSystemRegistryKey key;
      key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", KEY_ALL_ACCESS);
      key.setDWORD(c.value, 3);
    }
    serve(c.info);
    connect(ServerController::kProtocolUDP);
    JStream* stream = subscribe();
    ASSERT_NE(nullptr, stream);
    // Checks both directions: audio must give a NetMike2 and video must not.
    EXPECT_EQ(c.info->type == kStreamTypeAudio, dynamic_cast<NetMike2*>(stream) != nullptr);
    char reply[16] = {};
    stream->control("JStream.queue?", reply, sizeof reply);
    EXPECT_STREQ(c.queue, reply);
    if (c.value != nullptr && c.info->type == kStreamTypeVideo) {
      EXPECT_FALSE(log->linesContaining("setting queue from registry (TemporalQueue): 3").empty());
    }
    reader.connect(nullptr, nullptr);
    controller.reset();
    server.reset();
    // Removes the value again, so that a round without a registry value really sees the default.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane");
  }
}

TEST_F(ServerControllerTest, CreationFailuresPassToTheCaller) {
  InfoPtr info = videoInfo();
  InfoPtr odd = videoInfo();
  // Type 4 is changed in an otherwise valid video descriptor, so the type alone is what gets
  // refused.
  odd->type = 4;
  InfoPtr cut = videoInfo();
  cut->infoSize = 40;  // the server sends 40 bytes: less than a descriptor
  const struct {
    const char* what;
    const StreamInfo* info;
    int32_t protocol;
    const char* text;
  } cases[] = {{"PVC", info.get(), ServerController::kProtocolPVC, "invalid protocol"},
               {"metadata", odd.get(), ServerController::kProtocolUDP, "invalid stream info type"},
               {"cut descriptor", cut.get(), ServerController::kProtocolUDP, "invalid stream info"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve(c.info);
    connect(c.protocol);
    const uint32_t cookie = 3;
    // The leaf has no notifier, so the thrown error is the caller's way to learn of the failure;
    // its text is compared in full, and no half-made stream may remain.
    EXPECT_EQ(c.text, thrownText([&] { controller->AddLeaf(&cookie, nullptr, 0, true, nullptr); }));
    EXPECT_EQ(nullptr, controller->getStream());
    controller.reset();
    server.reset();
  }
  // A valid descriptor and protocol this time: the missing leaf is the sole reason why no stream
  // is made and no request is sent.
  serve(info.get());
  connect(ServerController::kProtocolUDP);
  controller->LinkUp();
  EXPECT_EQ(nullptr, controller->getStream()) << "a link that comes up without leaves makes no stream";
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(ServerControllerTest, LeavesAreKeptByCookieAndTheLastOneTakesTheStream) {
  InfoPtr info = videoInfo();
  serve(info.get());
  connect(ServerController::kProtocolUDP);
  const uint32_t first = 1, second = 2;
  int32_t count = 0;
  // The first leaf asks for creation, which makes the stream that the later calls with false then
  // find.
  ASSERT_NE(nullptr, controller->AddLeaf(&first, nullptr, 5, true, &count));
  EXPECT_EQ(1, count);
  controller->AddLeaf(&first, nullptr, 6, false, &count);
  EXPECT_EQ(1, count) << "the same cookie replaces its record";
  EXPECT_EQ(6u, controller->getLeafContext(&first));
  // A local that is destroyed before TearDown resets the controller, so the leaf that points to it
  // has to be removed within this test.
  CountingNotifier late;
  controller->AddLeaf(&second, &late, 9, false, &count);
  EXPECT_EQ(2, count);
  EXPECT_EQ(std::vector<uint32_t>{9}, late.ups) << "an existing stream is announced";
  controller->setLeafContext(&second, 10);
  EXPECT_EQ(10u, controller->getLeafContext(&second));
  const uint32_t unknown = 77;
  // An unknown cookie yields 0 and no error, so a caller can't tell it from a leaf whose context
  // is 0.
  EXPECT_EQ(0u, controller->getLeafContext(&unknown));

  // The result is the number of leaves left, here 1 and then 0. At 0 the stream is destroyed and
  // the state returns to initial, not to down, because nobody lost a link.
  EXPECT_EQ(1, controller->removeLeaf(&first));
  EXPECT_NE(nullptr, controller->getStream());
  EXPECT_EQ(0, controller->removeLeaf(&second));
  EXPECT_EQ(nullptr, controller->getStream());
  EXPECT_EQ(ServerController::kLinkInitial, controller->getLinkState());
}

TEST_F(ServerControllerTest, ALeafThatDeclinesIsRemovedAndTheNextIsStillTold) {
  // This constructor takes no protocol: 100 stands where connect passes 2000. Link changes are
  // made by calling LinkUp and LinkDown directly, so no server is needed.
  ServerController bare("127.0.0.1", 9, 100, false, false, false, false, false, 0, nullptr, "bare");
  // `leaving` answers false to linkDown, `staying` answers true. Neither has a reader.
  CountingNotifier leaving(nullptr, false), staying;
  const uint32_t a = 1, b = 2;
  bare.AddLeaf(&a, &leaving, 1, false, nullptr);
  bare.AddLeaf(&b, &staying, 2, false, nullptr);
  bare.LinkUp();
  EXPECT_EQ(std::vector<uint32_t>{1}, leaving.ups) << "without protocol the link alone is announced";
  bare.LinkDown(nullptr);
  // Each is told exactly once although the first leaf is dropped in the process; the leaf count
  // falls from 2 to 1, and the one that remains is b with its context 2.
  EXPECT_EQ(1u, leaving.downCount());
  EXPECT_EQ(1u, staying.downCount());
  EXPECT_EQ(1, bare.leafCount());
  EXPECT_EQ(2u, bare.getLeafContext(&b));
  EXPECT_EQ(ServerController::kLinkDown, bare.getLinkState());
}

TEST_F(ServerControllerTest, ParameterCallsReturnTheServersAnswersOrNothing) {
  InfoPtr info = videoInfo();
  serve(info.get());
  connect(ServerController::kProtocolUDP);
  // No leaf is added in this test: parameter calls work without a stream, and the request list
  // below holds no addUDPClient. The returned answer belongs to the caller.
  std::unique_ptr<JParams> answer(controller->setParams("Quality=5"));
  ASSERT_NE(nullptr, answer);
  int32_t quality = 0;
  EXPECT_TRUE(answer->getInt32("Quality", quality, false));
  EXPECT_EQ(5, quality);
  char* text = nullptr;
  controller->getParams(&text);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("Quality=5", text);
  // The text was allocated with new[] and belongs to the caller.
  delete[] text;
  // Cleared so that the next assertion proves getStat stored a new pointer and doesn't just see
  // the freed one.
  text = nullptr;
  controller->getStat(&text);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, std::strstr(text, "framesSent="));
  delete[] text;
  EXPECT_EQ((std::vector<std::string>{"setParams", "getParams", "getStat"}), server->requests())
      << "each sends nop=0 or the caller's text";

  // The same calls on a controller without a link: setParams returns null, and getRawParams leaves
  // the caller's pointer as it was.
  ServerController unconnected("127.0.0.1", 9, ServerController::kProtocolUDP, 100, true, false, false, false, false, 0,
                               nullptr, "unconnected");
  EXPECT_EQ(nullptr, unconnected.setParams("Quality=5"));
  char* untouched = nullptr;
  unconnected.getRawParams(&untouched);
  EXPECT_EQ(nullptr, untouched);
}

// Looking up a name ignores case, and an unknown one gives -1. The second argument of protocolName
// chooses lower case, so 3 with true gives "pvc" and 1 with false gives "UDP".
TEST(ServerControllerNames, ProtocolsAndVideoStandards) {
  EXPECT_EQ(4, ServerController::protocolFromName("IPM"));
  EXPECT_EQ(1, ServerController::protocolFromName("udp"));
  EXPECT_EQ(2, ServerController::protocolFromName("Svc"));
  EXPECT_EQ(3, ServerController::protocolFromName("pvc"));
  EXPECT_EQ(-1, ServerController::protocolFromName("tcp"));
  EXPECT_STREQ("pvc", ServerController::protocolName(3, true));
  EXPECT_STREQ("UDP", ServerController::protocolName(1, false));
  EXPECT_STREQ("", ServerController::protocolName(7, false));

  // Adding 64 to a code selects another result: 10 gives 4353 and 74 gives 4619, both with 625
  // lines. Codes without a mapping, 13 and 300, come back unchanged and have 0 lines. The line
  // count is looked up from the normalised value, not from the raw code.
  const struct {
    uint32_t code, normalised;
    int32_t lines;
  } standards[] = {{10, 4353, 625}, {10 + 64, 4619, 625}, {19 + 64, 8453, 525}, {9, 8448, 525},
                   {13, 13, 0},     {300, 300, 0},        {25, 4876, 625},      {128 + 17, 4614, 625}};
  for (const auto& s : standards) {
    SCOPED_TRACE(s.code);
    EXPECT_EQ(s.normalised, ServerController::normaliseVideoStandard(s.code));
    EXPECT_EQ(s.lines, ServerController::linesOfStandard(s.normalised));
  }
}

TEST(SvcSelector, SelectorsRunFrom11To254InTurn) {
  // May be any value of the range, as the counter is shared by the process and earlier tests can
  // have advanced it.
  const uint8_t first = takeSvcSelector();
  std::set<uint8_t> seen{first};
  // From 11 to 254 there are 244 values: one taken above and 243 here. If all are different, the
  // whole range was used once, and the next call must return the first value again.
  for (int i = 1; i < 244; ++i) {
    const uint8_t selector = takeSvcSelector();
    EXPECT_GE(selector, 11);
    EXPECT_LE(selector, 254);
    seen.insert(selector);
  }
  EXPECT_EQ(244u, seen.size());
  EXPECT_EQ(first, takeSvcSelector()) << "after 254 comes 11 again";
}

}  // namespace
