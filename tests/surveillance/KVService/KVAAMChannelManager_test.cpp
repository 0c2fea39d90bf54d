// The local audio access manager over RPC on loopback: its answers, the audio output set, source
// switching, the UDP data channel and its construction failures.
#include "surveillance/KVService/KVAAMChannelManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "platform/registry/test_hooks.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"
#include "surveillance/KVService/SecurityProvider/Common/IProviderClient.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// 8000 Hz, 16-bit mono PCM frames of 512 samples (1024 bytes), one every 20 ms.
const uint8_t kFrame[1024] = {1, 2, 3};

// 512 samples last 64 ms at 8000 Hz, but the period is 20 ms, so frames arrive faster than they
// would play. The first bytes 1, 2, 3 let a receiver tell this source from silence.
MikeDesc softSource() {
  MikeDesc desc;
  desc.setType(MikeDesc::kSoft);
  desc.setStreamInfo(SharedMike::makePcmStreamInfo(8000, 16, 1, 512));
  desc.addFrame(kFrame, sizeof kFrame);
  desc.setPeriod(20);
  return desc;
}

// A described board input, which the manager reports as "LIVE". The audio class is left to the
// caller because both a listed value and one outside the range are tested.
MikeDesc liveInput(int32_t audioClass) {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  desc.setConnector(0);
  desc.setBoard(1);
  desc.setBitRate(64000);
  desc.setAudioClass(audioClass);
  return desc;
}

// Each test adjusts `config` first and then calls open(), since the manager is built from it
// there. Later changes to `config` need a new manager to count.
class AAMTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    // The process id separates parallel test processes and the counter separates tests within one
    // process, so no two share a directory or its registry.
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("kv-aam-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
    // Port 0 lets the system choose a free port; clients must ask getBoundPort() for the real one.
    config.port = 0;
    config.id = "desk-7";
    config.transport.setUdp(UdpConfig());
    config.desc.assign(softSource());
  }
  void TearDown() override {
    // The client goes before the service it is connected to, and the manager goes before the
    // directory, because it may still be serving wave files from there.
    client.reset();
    manager.reset();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
    SocketTest::TearDown();
  }

  // Throws a JError pointer when the manager cannot be constructed; `manager` then keeps its
  // former value and no new client is made.
  void open() {
    manager = std::make_unique<KVAAMChannelManager>(config, nullptr, "");
    client = std::make_unique<JRPCClient>("127.0.0.1", manager->getBoundPort(), kBoundMs, kBoundMs, false, true, 0, 0,
                                          false, true, nullptr, "aam-test");
  }

  // The answer line's text after "OK ".
  std::string call(const char* function, const char* parameters = "") {
    // The answer comes back as an array that this side must release with delete[]; a null answer
    // is turned into an empty string. A refused call throws a JError pointer, which passes through
    // to the test.
    char* text = nullptr;
    client->callStringForText(function, parameters, text, kBoundMs);
    std::string out = text == nullptr ? "" : text;
    delete[] text;
    return out;
  }

  std::unique_ptr<JParams> params(const char* function, const char* parameters = "") {
    // The parsed answer belongs to the caller, hence the unique_ptr.
    return std::unique_ptr<JParams>(client->callString(function, parameters, kBoundMs));
  }

  std::string text(const char* function, const char* name) {
    std::string value;
    // The last argument makes the parameter optional, so an absent name and an empty value both
    // come back as "".
    params(function)->getStdString(name, value, false);
    return value;
  }

  // The configuration part of "getParams", in answer order once the served part is added.
  JParams configurationPart() const {
    // The order of these steps matters: tests turn the result into one line and compare it with
    // the answer as text. The id must match the one given in SetUp.
    JParams part;
    part.setString("Type", "Audio");
    part.setString("Id", "desk-7");
    config.transport.toParams(part);
    return part;
  }

  std::string wave(const char* name, size_t bytes) {
    const std::string path = (dir / name).string();
    // At 8000 Hz, 16 bits and one channel a second takes 16000 bytes. So 1600 bytes last 0.1 s,
    // 16000 one second and 160000 ten seconds, which the tests use to choose files that end soon
    // or not at all during a check.
    const std::vector<uint8_t> data(bytes, 0x11);
    WAVEOutput out(new JFileSocket(path.c_str(), 2, false), "sound");
    EXPECT_EQ(1, out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)));
    out.begin(nullptr);
    out.writeSample(1, static_cast<uint32_t>(data.size()), data.data(), 0, 25, true, 0, 0);
    return path;
  }

  MikeDesc files(const std::string& list, bool looping) {
    MikeDesc desc;
    desc.setType(MikeDesc::kFile);
    desc.setFileName(list);
    desc.setLooping(looping);
    return desc;
  }

  std::filesystem::path dir;
  AAMConfig config;
  std::unique_ptr<KVAAMChannelManager> manager;
  std::unique_ptr<JRPCClient> client;
};

// getPort() gives the configured 0, not the port that was bound, which is why open() connects
// through getBoundPort().
TEST_F(AAMTest, HostSideReadsComeFromTheConfiguration) {
  config.desc.setBoard(3);
  open();
  EXPECT_EQ(0, manager->getPort());
  EXPECT_EQ(3, manager->getBoard());
  EXPECT_EQ("desk-7", manager->getId());
}

TEST_F(AAMTest, ParamsAnswersListConfigurationAndServedSource) {
  open();
  // The soft source is served: its parameters, then "ServerMode" "NONE" and no "AudioClass".
  JParams expected = configurationPart();
  // The stream information appears just in the raw answer; the second half of the test expects the
  // plain answer without it.
  const StreamInfo* info = config.desc.getStreamInfo();
  expected.setBinary("StreamInfo", info->bytes(), info->infoSize);
  expected.setString("ServerMode", "NONE");
  std::string line;
  expected.toString(line, ',');
  EXPECT_EQ(line, call("getRawParams"));

  JParams plain = configurationPart();
  plain.setString("ServerMode", "NONE");
  line.clear();
  plain.toString(line, ',');
  EXPECT_EQ(line, call("getParams")) << "a generated source without compression adds nothing";
  EXPECT_NE(std::string::npos, line.find("UdpEnable=true")) << line;
  EXPECT_EQ("", call("setParams", "Volume=3"));
}

// The same manager goes from a live input to files and back, so the mode must be worked out from
// what is served at the time. Class 1 is answered as "PC" by getParams, while getRawParams leaves
// it out.
TEST_F(AAMTest, ServerModeFollowsTheServedSource) {
  config.desc.assign(liveInput(1));
  open();
  EXPECT_EQ("LIVE", text("getParams", "ServerMode"));
  EXPECT_EQ("PC", text("getParams", "AudioClass"));
  EXPECT_EQ("", text("getRawParams", "AudioClass"));

  // The list loops so that the file's end cannot hand the feed back to the live source while the
  // answers are being read.
  ASSERT_TRUE(manager->setSource(files(wave("a.wav", 16000), true)));
  EXPECT_EQ("STREAMING", text("getParams", "ServerMode"));
  EXPECT_EQ("", text("getParams", "AudioClass"));
  EXPECT_EQ((dir / "a.wav").string(), text("getParams", "Files"));

  manager->restoreLiveSource();
  EXPECT_EQ("LIVE", text("getParams", "ServerMode"));

  // An audio class outside 0..3 gives no "AudioClass".
  manager.reset();
  config.desc.assign(liveInput(7));
  open();
  EXPECT_EQ("", text("getParams", "AudioClass"));
}

// A failed setSource is not a rollback: the files served before are gone too. With nothing served
// the answer has no "ServerMode" at all, whereas "NONE" is the mode of the generated live source
// that comes back at the end.
TEST_F(AAMTest, ASourceThatCannotBeBuiltLeavesNothingServed) {
  open();
  ASSERT_TRUE(manager->setSource(files(wave("a.wav", 16000), true)));
  ScopedLogCapture capture;
  MikeDesc network;
  network.setType(MikeDesc::kNetwork);
  EXPECT_FALSE(manager->setSource(network)) << "replaces the served files by nothing";
  EXPECT_FALSE(capture->linesContaining("invalid desc type").empty());
  JParams onlyConfiguration = configurationPart();
  std::string line;
  onlyConfiguration.toString(line, ',');
  EXPECT_EQ(line, call("getParams"));
  EXPECT_EQ("AudioOutputCount=0", call("getStat"));

  manager->restoreLiveSource();
  EXPECT_EQ("NONE", text("getParams", "ServerMode"));
}

// Outputs are identified by equipment name and output name together. B/x is reported twice, with
// ports 4000 and 4001, and counts once; A/y arrives later but is listed first, so the list follows
// the names and not the arrival. Notification 2 adds no output.
TEST_F(AAMTest, AudioOutputsAreKeptByEquipmentAndOutputName) {
  open();
  const char* bx =
      "notification=0, equipmentName=\"B\", equipmentAddress=\"10.0.0.2\", audioOutputName=\"x\", "
      "audioOutputChannel=1, audioOutputTcpPort=";
  EXPECT_EQ("", call("notifyAudioOut", (std::string(bx) + "4000").c_str()));
  EXPECT_EQ("", call("notifyAudioOut", (std::string(bx) + "4001").c_str()));
  EXPECT_EQ("", call("notifyAudioOut",
                     "notification=0, equipmentName=\"A\", equipmentAddress=\"10.0.0.1\", audioOutputName=\"y\", "
                     "audioOutputChannel=2, audioOutputTcpPort=5000"));
  EXPECT_EQ("", call("notifyAudioOut",
                     "notification=2, equipmentName=\"C\", equipmentAddress=\"\", audioOutputName=\"z\", "
                     "audioOutputChannel=0, audioOutputTcpPort=0"));

  std::unique_ptr<JParams> stat = params("getStat");
  int64_t number = 0;
  std::string name;
  ASSERT_TRUE(stat->getInt64("AudioOutputCount", number, true));
  EXPECT_EQ(2, number);
  ASSERT_TRUE(stat->getStdString("AudioOutputEquipmentName[0]", name, true));
  EXPECT_EQ("A", name);
  ASSERT_TRUE(stat->getStdString("AudioOutputName[0]", name, true));
  EXPECT_EQ("y", name);
  ASSERT_TRUE(stat->getStdString("AudioOutputEquipmentAddress[1]", name, true));
  EXPECT_EQ("10.0.0.2", name);
  ASSERT_TRUE(stat->getInt64("AudioOutputTcpPort[1]", number, true));
  EXPECT_EQ(4000, number) << "the first report of an output is kept";
  ASSERT_TRUE(stat->getInt64("AudioOutputChannel[1]", number, true));
  EXPECT_EQ(1, number);

  // Notification 1 removes by the two names alone: the address, channel and port differ from the
  // stored ones and B/x still goes, leaving A/y.
  EXPECT_EQ("", call("notifyAudioOut",
                     "notification=1, equipmentName=\"B\", equipmentAddress=\"other\", audioOutputName=\"x\", "
                     "audioOutputChannel=9, audioOutputTcpPort=9"));
  stat = params("getStat");
  ASSERT_TRUE(stat->getInt64("AudioOutputCount", number, true));
  EXPECT_EQ(1, number);
}

// The report lacks its last parameter. The caller still gets a plain empty answer, the problem
// shows up in the log as a caught error and a warning naming the parameter, and no half-filled
// output is stored.
TEST_F(AAMTest, AnIncompleteOutputReportIsAnsweredAndLogged) {
  open();
  ScopedLogCapture capture;
  EXPECT_EQ("", call("notifyAudioOut",
                     "notification=0, equipmentName=\"B\", equipmentAddress=\"a\", audioOutputName=\"x\", "
                     "audioOutputChannel=1"));
  const std::vector<LoggedLine> warnings =
      capture->linesContaining("Missing parameter in KVAAMChannelManager::notifyAudioOut: ");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].line.find("audioOutputTcpPort")) << warnings[0].line;
  const std::vector<LoggedLine> caught = capture->linesContaining("audioOutputTcpPort");
  EXPECT_TRUE(std::any_of(caught.begin(), caught.end(), [](const LoggedLine& l) { return l.level == 10; }))
      << "the caught error is logged first";
  EXPECT_EQ("AudioOutputCount=0", call("getStat"));
}

TEST_F(AAMTest, ADisabledTransportAndAnUnknownFunctionAreRefused) {
  config.transport.clearUdp();
  open();
  // The disabled transport refuses without an error: answered, no channel.
  call("addUDPClient", "ip=\"127.0.0.1\", port=4000");
  EXPECT_EQ(0u, manager->udpClientCount());
  // An unknown function, unlike the disabled transport, reaches the client as a thrown JError
  // pointer, which the catcher must delete.
  try {
    call("noSuchFunction");
    ADD_FAILURE() << "answered";
  } catch (JError* error) {
    delete error;
  }
}

TEST_F(AAMTest, AUdpReceiverGetsTheServedFrames) {
  open();
  // The live source comes up on its own time after construction, so a feed has to exist before a
  // receiver is added.
  ASSERT_TRUE(eventually([&] { return manager->getMedia() != nullptr; })) << "the live source came up";
  // The receiver asks from the address of its first interface, which the provider checks.
  const std::string local = JInetAddr(1, 0).getDottedAddress();
  kvsec_provider::IProviderClient receiver(local.c_str(), manager->getBoundPort(), kBoundMs, false, true);
  StreamInfo* received = nullptr;
  std::unique_ptr<JUDPSocket> socket;
  try {
    socket.reset(receiver.addUDPClient(0, 65536, &received));
  } catch (JError* error) {
    // The error is described before it is deleted, because FAIL() leaves the function at once.
    char message[512] = "";
    error->describe(message, sizeof message);
    delete error;
    FAIL() << message;
  }
  ASSERT_NE(nullptr, socket);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(kWaveFormatPcm, received->audio.wfx.wFormatTag);
  // The stream information is handed over to the caller and is released with free, not delete.
  std::free(received);
  EXPECT_EQ(1u, manager->udpClientCount());
  socket->setReadTimeout(100);
  std::vector<uint8_t> datagram(2048);
  int32_t got = -1;
  // A read that throws leaves `got` at -1 and is tried again. With a read timeout of 100 ms the 50
  // attempts bound the wait to about 5 seconds.
  for (int attempt = 0; attempt < 50 && got <= 0; ++attempt) {
    try {
      got = socket->read(datagram.data(), static_cast<int32_t>(datagram.size()));
    } catch (JError* error) {
      delete error;
    }
  }
  // The size must exceed 1024 because the datagram carries header bytes in front of the frame.
  EXPECT_GT(got, 1024) << "a datagram carrying one whole 1024-byte frame";
}

// Reads datagrams until one ends with a 1024-byte payload that `matches`, at most 50 reads.
template <class Match>
bool receivesPayload(JUDPSocket& socket, Match matches) {
  std::vector<uint8_t> datagram(2048);
  for (int attempt = 0; attempt < 50; ++attempt) {
    int32_t got = -1;
    try {
      got = socket.read(datagram.data(), static_cast<int32_t>(datagram.size()));
    } catch (JError* error) {
      delete error;
    }
    // Counting back from the end finds the payload without knowing the header's length: a datagram
    // of 1040 bytes would have it at offset 16.
    if (got > 1024 && matches(datagram.data() + got - 1024)) return true;
  }
  return false;
}

TEST_F(AAMTest, WhileTheServedSourceIsDownTheReceiverGetsSilence) {
  MikeDesc pcm = softSource();
  // The format is also given field by field. One frame of it is 512 samples of 2 bytes, so silence
  // in the same format fills the 1024 bytes that the check looks at.
  pcm.setSamplesPerSec(8000);
  pcm.setBitsPerSample(16);
  pcm.setChannels(1);
  pcm.setSamplesPerFrame(512);
  config.desc.assign(pcm);
  open();
  ASSERT_TRUE(eventually([&] { return manager->getMedia() != nullptr; }));
  // Kept just to compare identity later: the same feed must return after the link comes up again.
  kvsec_provider::IProviderMedia* liveFeed = manager->getMedia();
  const std::string local = JInetAddr(1, 0).getDottedAddress();
  kvsec_provider::IProviderClient receiver(local.c_str(), manager->getBoundPort(), kBoundMs, false, true);
  std::unique_ptr<JUDPSocket> socket(receiver.addUDPClient(0, 65536, nullptr));
  ASSERT_NE(nullptr, socket);
  socket->setReadTimeout(100);
  auto isLive = [](const uint8_t* payload) { return payload[0] == 1 && payload[1] == 2 && payload[2] == 3; };
  auto isSilence = [](const uint8_t* payload) {
    return std::all_of(payload, payload + 1024, [](uint8_t b) { return b == 0; });
  };
  EXPECT_TRUE(receivesPayload(*socket, isLive));

  // The callbacks get the slot number through a pointer, so it needs a variable that outlives the
  // call. Calling them directly stands for the source losing and regaining its link.
  uint32_t live = KVAAMChannelManager::kLiveSlot;
  manager->linkDown(nullptr, &live);
  EXPECT_NE(liveFeed, manager->getMedia());
  EXPECT_NE(nullptr, manager->getMedia()) << "the stand-by source feeds the channel";
  // Live frames may still wait in the socket when the feed changes; receivesPayload() skips them
  // until a silent one arrives.
  EXPECT_TRUE(receivesPayload(*socket, isSilence));

  manager->linkUp(nullptr, &live);
  EXPECT_TRUE(eventually([&] { return manager->getMedia() == liveFeed; }));
  EXPECT_TRUE(receivesPayload(*socket, isLive));
  // The receiver was never added again: the channel and its client survive both changes of feed.
  EXPECT_EQ(1u, manager->udpClientCount());
}

TEST_F(AAMTest, AFileListThatEndsGivesBackTheLiveSource) {
  open();
  // The file lasts 0.1 s and does not loop. "NONE" identifies the generated live source, as files
  // would answer "STREAMING".
  ASSERT_TRUE(manager->setSource(files(wave("short.wav", 1600), false)));
  EXPECT_TRUE(eventually([&] { return text("getParams", "ServerMode") == "NONE"; }))
      << "the generated live source is served again";
}

TEST_F(AAMTest, OnlyTheServedSourceGoingDownTakesTheFeed) {
  open();
  ASSERT_TRUE(manager->setSource(files(wave("long.wav", 160000), true)));
  kvsec_provider::IProviderMedia* filesFeed = nullptr;
  ASSERT_TRUE(eventually([&] {
    filesFeed = manager->getMedia();
    return filesFeed != nullptr;
  }));
  // Both slots are reported down in turn. The live slot is idle while files are served, so its
  // loss must leave the feed alone; the alternate slot is the one in use, so its loss must change
  // it.
  uint32_t live = KVAAMChannelManager::kLiveSlot;
  manager->linkDown(nullptr, &live);
  EXPECT_EQ(filesFeed, manager->getMedia()) << "the live source is not served";
  uint32_t alternate = KVAAMChannelManager::kAlternateSlot;
  manager->linkDown(nullptr, &alternate);
  EXPECT_NE(filesFeed, manager->getMedia());
}

TEST_F(AAMTest, ALoopingFileListStaysServed) {
  open();
  ASSERT_TRUE(manager->setSource(files(wave("short.wav", 1600), true)));
  // Nothing signals that a source stayed, so a fixed sleep is needed. The file lasts 0.1 s, so 600
  // ms covers about six passes at normal speed.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // several ends of the file
  EXPECT_EQ("STREAMING", text("getParams", "ServerMode"));
}

// Two failures: a source type that cannot be built, and a port already bound. The first throws
// inside open() before `manager` is assigned, so the fixture can be used again for the second.
TEST_F(AAMTest, ConstructionFailures) {
  config.desc.setType(MikeDesc::kNetwork);
  try {
    open();
    ADD_FAILURE() << "constructed";
  } catch (JError* error) {
    char message[256] = "";
    error->describe(message, sizeof message);
    EXPECT_NE(nullptr, std::strstr(message, "invalid desc type")) << message;
    delete error;
  }
  config.desc.assign(softSource());
  open();
  // The first manager stays alive and holds this port while `second` asks for it.
  config.port = manager->getBoundPort();
  try {
    KVAAMChannelManager second(config, nullptr, "");
    ADD_FAILURE() << "two services on one port";
  } catch (JError* error) {
    delete error;
  }
}

}  // namespace
