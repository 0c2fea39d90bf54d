// Tests of the network parts against the fake video server over loopback: construction, the
// descriptor read on connect, the receiver's record, parameter texts sent to the server, connect
// errors, losses, and the link watch's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CANetSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVNetSource.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/test_hooks.h"
#include "platform/registry/test_hooks.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/ThrownText.h"

namespace {

using InfoPtr = std::unique_ptr<StreamInfo, decltype(&std::free)>;
// Upper limit for the waits in eventually(). A condition that comes true ends the wait early, so a
// large value costs time only in failing tests.
constexpr int kBoundMs = 5000;

// The picture height given here is 288, yet connected parts report 576 or 486, because they take
// the height from the standard. rate100 is in hundredths, so 2997 means 29.97 per second.
InfoPtr videoInfo(uint32_t standard, uint32_t rate100) {
  return InfoPtr(StreamInfo::fromVideoInfo(720, 288, standard, rate100, 0), &std::free);
}

// Polls `condition` every 10 ms for at most kBoundMs.
template <class Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!condition()) {
    // The time is looked at after a failed check, so the condition is tried at least once however
    // slow the machine is.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs `part.waitLinkLoss()` on a thread of its own; says whether it has returned.
class LinkWatch {
 public:
  // The thread keeps references to this object and to the part, so both must stay alive until it
  // ends.
  explicit LinkWatch(CSource& part)
      : thread([this, &part] {
          part.waitLinkLoss();
          done = true;
        }) {}
  // Waits for the thread, so the enclosing scope ends only after waitLinkLoss has returned. A test
  // therefore has to cause a link loss or a disconnect before its closing brace.
  ~LinkWatch() { thread.join(); }
  bool returned() const { return done.load(); }

 private:
  // Must stay declared above the thread: members are initialised in this order, and a flag
  // initialised later could overwrite the true that a quick thread has already stored.
  std::atomic<bool> done{false};
  std::thread thread;
};

class NetSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The counter separates the tests of one process and the process id separates processes
    // running at the same time, so no two tests share registry files.
    static int serial = 0;
    registryDir = std::filesystem::temp_directory_path() /
                  ("kv-netsource-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(registryDir);
    kvtest::resetRegistry(registryDir.string());
    kvtest::setDebugOutputEcho(false);
    initWinsock();
  }
  void TearDown() override {
    // The server goes first because its sockets need Winsock, which the next line shuts down. In
    // the same way the registry leaves the directory before it is deleted.
    server.reset();
    cleanupWinsock();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(registryDir);
  }

  // Serves `info`; `stalled` keeps the frames back so that the announced values stay.
  void serve(const StreamInfo* info, bool stalled = true, FakeVideoServer::Options options = {}) {
    // These two values overwrite whatever the caller put in options. ConnectReadsTheDescriptorOnce
    // expects them back as quality 7 and maximum frame size 100.
    options.quality = 7;
    options.maxFrameSize = 100;
    server = std::make_unique<FakeVideoServer>(info, options);
    server->setStalled(stalled);
  }
  // Asks the running server for its port, so serve() has to come first.
  std::string url(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(server->getPort());
  }

  std::filesystem::path registryDir;
  std::unique_ptr<FakeVideoServer> server;
};

TEST_F(NetSourceTest, PartsTakeCategoryProtocolHostAndPortFromTheAddress) {
  // The transport code is passed beside the address and the two have to agree: 1 goes with udp, 2
  // with svu and 4 with ipm. Of "1234,1236" the parts keep the first port.
  const struct {
    const char* url;
    int32_t code;
    int32_t protocol;
  } cases[] = {
      {"udp://cam:1234", 1, KV_SP_UDP}, {"svu://cam:1234,1236", 2, KV_SP_SVC}, {"ipm://cam:1234", 4, KV_SP_IPM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CVNetSource video(c.url, c.code);
    CANetSource audio(c.url, c.code);
    // Both parts go through the common base, so one set of checks covers what they share.
    for (CSource* part : {static_cast<CSource*>(&video), static_cast<CSource*>(&audio)}) {
      EXPECT_EQ(KV_SC_NETWORK, part->getCategory());
      EXPECT_EQ(c.protocol, part->getProtocol());
      EXPECT_STREQ("cam", part->getName());
      EXPECT_STREQ(c.url, part->getUrl());
      EXPECT_EQ(1234, part->getPort());
      EXPECT_FALSE(part->isConnected());
    }
    // Until a descriptor has been read, the video part describes itself as full-rate PAL.
    EXPECT_EQ(720, video.video.width);
    EXPECT_EQ(576, video.video.height);
    EXPECT_EQ(0x1206, video.video.standard);
    EXPECT_EQ(5000, video.video.rate);
    EXPECT_EQ(5000, video.getNominalRate());
    EXPECT_EQ(0, video.video.reducedRate);
  }
  kvtest::clearDebugOutput();
  EXPECT_EQ("Vous devez spécifier un port !", thrownText([] { CANetSource("udp://cam:", 1); }));
  // The parts ask for the trailing colon to be reported to the debugger, not to the log.
  EXPECT_EQ("Port not found.\n", kvtest::debugOutput());
  EXPECT_EQ("Port invalide !", thrownText([] { CVNetSource("udp://cam:0", 1); }));
}

TEST_F(NetSourceTest, APartThatIsNotConnectedSendsNothing) {
  serve(videoInfo(kVideoFormatPalBghi, 5000).get());
  CVNetSource video(url("udp").c_str(), 1);
  CANetSource audio(url("udp").c_str(), 1);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, video.disconnect());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, audio.disconnect());
  // Unconnected getters answer -1 for values that come from the receiver, but 0 for the loss
  // counter and the frame word, and getFPS falls back to the default nominal rate.
  EXPECT_EQ(-1, video.getQuality());
  EXPECT_EQ(-1, video.getFrameSize());
  EXPECT_EQ(-1, video.getMaxFrameSize());
  EXPECT_EQ(-1, video.getRate());
  EXPECT_EQ(-1, video.getMaxRate());
  EXPECT_EQ(0, video.getFramesLost());
  EXPECT_EQ(0, video.getFrameInfoWord());
  EXPECT_EQ(5000, video.getFPS());
  // 0 means that nothing was sent; the same calls answer 1 on a connected part.
  EXPECT_EQ(0, video.setQuality(3));
  EXPECT_EQ(0, video.setMaxFrameSize(3));
  EXPECT_EQ(0, video.setSkip(2500));
  EXPECT_EQ(0, video.sendParams("Quality=3"));
  EXPECT_EQ(0, audio.sendParams("Quality=3"));
  char* text = nullptr;
  video.getParams(&text);
  audio.getStat(&text);
  // Neither call hands back a buffer, so there is nothing to free here.
  EXPECT_EQ(nullptr, text);
  video.waitLinkLoss();  // no stream: returns at once
  audio.waitLinkLoss();
  // The server is running at the very address the parts hold, so an empty list shows that they
  // kept silent and not that they could not reach it.
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(NetSourceTest, ConnectReadsTheDescriptorOnce) {
  // nominal and height follow from the standard, rate from the descriptor. mark is 2 when rate is
  // below nominal and 0 when they are equal; it is no ratio, since both 2500 and 1000 out of 5000
  // give 2.
  const struct {
    const char* scheme;
    int32_t code;
    uint32_t standard;
    uint32_t rate100;
    int32_t height, nominal, rate, mark;
  } cases[] = {
      {"udp", 1, kVideoFormatPalBghi, 5000, 576, 5000, 5000, 0},
      {"udp", 1, kVideoFormatPalBghi, 2500, 576, 5000, 2500, 2},
      {"udp", 1, 0x130C, 1000, 576, 5000, 1000, 2},
      {"udp", 1, kVideoFormatNtscM, 2997, 486, 5994, 2997, 2},
      {"svc", 2, kVideoFormatNtscM, 5994, 486, 5994, 5994, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scheme << " standard " << c.standard << " rate " << c.rate100);
    serve(videoInfo(c.standard, c.rate100).get());
    CVNetSource part(url(c.scheme).c_str(), c.code);
    ASSERT_EQ(KVERR_NOERROR, part.connect());
    EXPECT_TRUE(part.isConnected());
    ASSERT_NE(nullptr, part.getStream());
    EXPECT_EQ(720, part.video.width);
    EXPECT_EQ(c.height, part.video.height);
    EXPECT_EQ(static_cast<int32_t>(c.standard), part.video.standard);
    EXPECT_EQ(c.nominal, part.getNominalRate());
    EXPECT_EQ(c.rate, part.video.rate);
    EXPECT_EQ(c.mark, part.video.reducedRate);
    EXPECT_EQ(0, part.getTemporalLevel());
    // The subscription answer presets the receiver's record.
    EXPECT_EQ(7, part.getQuality());
    EXPECT_EQ(100, part.getMaxFrameSize());
    // The stalled server has sent no frame yet, so there is a maximum but no current size.
    EXPECT_EQ(0, part.getFrameSize());
    EXPECT_EQ(1, part.getSkip());
    // With a skip of 1 the rate is nominal / (1 + 1): 5000 gives 2500 and 5994 gives 2997.
    EXPECT_EQ(c.nominal / 2, part.getFPS());  // one frame of two dropped
    // Full-rate rows had a mark of 0 a few lines up and have 2 now that the getters have run, so
    // the order of these checks matters.
    EXPECT_EQ(2, part.video.reducedRate);
    // Maximum frame size times frame rate, with the hundredths taken out: 100 * 2500 * 0.01 = 2500
    // for PAL.
    EXPECT_EQ(static_cast<int>(std::lround(100 * (c.nominal / 2) * 0.01)), part.getMaxRate());
    EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, part.connect());
    EXPECT_EQ(KVERR_NOERROR, part.disconnect());
    EXPECT_FALSE(part.isConnected());
    EXPECT_EQ(nullptr, part.getStream());
    EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
    server.reset();
  }
}

TEST_F(NetSourceTest, MulticastConnectsLikeTheOtherTransports) {
  // Frames are let through here, because the skip check below needs one to arrive.
  serve(videoInfo(kVideoFormatPalBghi, 2500).get(), false);
  CVNetSource part(url("ipm").c_str(), 4);
  const int result = part.connect();
  // GTEST_SKIP leaves the test, so hosts without multicast report it as skipped and not as failed.
  if (result != KVERR_NOERROR) GTEST_SKIP() << "no IP multicast on this host (connect gave " << result << ")";
  EXPECT_EQ(2500, part.video.rate);
  // The skip starts at 1 from the subscription answer and drops to 0 once a received frame has
  // updated the record.
  EXPECT_TRUE(eventually([&] { return part.getSkip() == 0; })) << "no frame arrived";  // the frames carry none
  EXPECT_EQ(KVERR_NOERROR, part.disconnect());
}

TEST_F(NetSourceTest, TemporallyCodedVideoGivesTheDescriptorsLevel) {
  InfoPtr info = videoInfo(kVideoFormatPalBghi, 5000);
  // The temporal level, stored as one extra 32-bit word directly behind the ordinary descriptor.
  const uint32_t extra[] = {2};
  const auto size = info->infoSize + sizeof extra;
  // Allocated with calloc because InfoPtr releases its block with std::free.
  InfoPtr coded(static_cast<StreamInfo*>(std::calloc(1, size)), &std::free);
  std::memcpy(coded.get(), info.get(), info->infoSize);
  std::memcpy(reinterpret_cast<uint8_t*>(coded.get()) + info->infoSize, extra, sizeof extra);
  // The total size and the bitmap header's size both grow by the 4 bytes of the extra word;
  // changing just one would leave the two lengths contradicting each other.
  coded->infoSize = static_cast<uint32_t>(size);
  coded->video.bmi.biSize += sizeof extra;
  coded->video.bmi.biCompression = fourCC("KVV2");
  serve(coded.get());
  CVNetSource part(url("udp").c_str(), 1);
  ASSERT_EQ(KVERR_NOERROR, part.connect());
  EXPECT_EQ(2, part.getTemporalLevel());
  part.disconnect();
  // The level belongs to the connection: after disconnect it is 0 again.
  EXPECT_EQ(0, part.getTemporalLevel());
}

TEST_F(NetSourceTest, FailedConnectsLeaveThePartDisconnected) {
  serve(videoInfo(0x0042, 5000).get());  // a standard outside the table
  CVNetSource unknownStandard(url("udp").c_str(), 1);
  // The server did answer here; a standard that the part cannot use is reported with the time-out
  // number as well.
  EXPECT_EQ(KVERR_TIMEDOUT, unknownStandard.connect());
  EXPECT_FALSE(unknownStandard.isConnected());
  EXPECT_EQ(nullptr, unknownStandard.getStream());
  // The failed connect had already subscribed and has to take that back. The count is polled
  // because the server learns of it on its own time.
  EXPECT_TRUE(eventually([&] { return server->subscriberCount() == 0; }));

  server->closeRpcConnections();
  // Read while the server still exists; afterwards the number names a port where connections are
  // refused.
  const int32_t port = server->getPort();
  server.reset();  // nobody listens there now
  const std::string nobody = "udp://127.0.0.1:" + std::to_string(port);
  CVNetSource video(nobody.c_str(), 1);
  CANetSource audio(nobody.c_str(), 1);
  EXPECT_EQ(KVERR_CONNREFUSED, video.connect());
  EXPECT_EQ(KVERR_CONNREFUSED, audio.connect());
  EXPECT_FALSE(video.isConnected());
  EXPECT_FALSE(audio.isConnected());
}

TEST(NetSourceLink, ConnectErrorsBecomeErrorNumbers) {
  // make is a function so that an error is created when its row runs. lastError decides the result
  // just for a text that is not recognised: WSAEHOSTUNREACH gives KVERR_HOSTUNREACH, and 0 falls
  // back to KVERR_TIMEDOUT.
  const struct {
    const char* what;
    std::function<JError*()> make;
    DWORD lastError;
    int number;
  } cases[] = {
      {"refused", [] { return new JSysError(kSocketErrorMark + WSAECONNREFUSED, "connect", __FILE__, __LINE__); }, 0,
       KVERR_CONNREFUSED},
      {"unknown system code", [] { return new JSysError(kSocketErrorMark + 1, "connect", __FILE__, __LINE__); }, 0,
       KVERR_TIMEDOUT},
      {"time-out", [] { return new JTimeoutError(__FILE__, __LINE__); }, 0, KVERR_TIMEDOUT},
      {"no multicast answer", [] { return new JRPCMissingParameterError("ip", __FILE__, __LINE__); }, 0,
       KVERR_IPMNOTAVAIL},
      {"no ATM", [] { return new JTextError("Couldn't listen"); }, 0, KVERR_ATMNOTAVAIL},
      {"other text, socket error", [] { return new JTextError("invalid protocol"); }, WSAEHOSTUNREACH,
       KVERR_HOSTUNREACH},
      {"other text, no error", [] { return new JTextError("invalid protocol"); }, 0, KVERR_TIMEDOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every row, including those with 0, so that a value left by earlier socket calls
    // cannot influence the result.
    SetLastError(c.lastError);
    EXPECT_EQ(c.number, NetSourceLink::connectFailure(c.make(), __FILE__, __LINE__));
  }
}

TEST_F(NetSourceTest, ParameterTextsReachTheServer) {
  serve(videoInfo(kVideoFormatPalBghi, 5000).get());
  CVNetSource part(url("udp").c_str(), 1);
  ASSERT_EQ(KVERR_NOERROR, part.connect());
  // The size is limited to 1 through 128, so 0 is sent as 1 and 500 as 128. setSkip takes a wanted
  // rate in hundredths and sends a skip: 5000 becomes 0, 2500 becomes 1 and 1000 becomes 2.
  const struct {
    std::function<int()> call;
    const char* sent;  // null: nothing sent
  } cases[] = {
      {[&] { return part.setQuality(9); }, "Quality=9"},
      {[&] { return part.setMaxFrameSize(0); }, "MaxFrameSize=1"},
      {[&] { return part.setMaxFrameSize(500); }, "MaxFrameSize=128"},
      {[&] { return part.setMaxFrameSize(64); }, "MaxFrameSize=64"},
      {[&] { return part.setSkip(2500); }, "Skip=1"},
      {[&] { return part.setSkip(1000); }, "Skip=2"},
      {[&] { return part.setSkip(5000); }, "Skip=0"},
      {[&] { return part.sendParams("Brightness=4"); }, "Brightness=4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    EXPECT_EQ(1, c.call());
    char* text = nullptr;
    part.getParams(&text);
    ASSERT_NE(nullptr, text);
    // The text read back from the server may hold other parameters too, so the sent one is
    // searched for and not compared whole.
    EXPECT_NE(nullptr, std::strstr(text, c.sent)) << text;
    // getParams hands over an array that the caller must release with delete[]; getStat below does
    // the same.
    delete[] text;
  }
  // Counted after the loop, since the loop's own calls add requests. A skip rate of 0 or below
  // then answers 1, like a success, without sending anything.
  const size_t before = server->requests().size();
  EXPECT_EQ(1, part.setSkip(-1));
  EXPECT_EQ(1, part.setSkip(0));
  EXPECT_EQ(before, server->requests().size());
  char* statistics = nullptr;
  part.getStat(&statistics);
  ASSERT_NE(nullptr, statistics);
  EXPECT_NE(nullptr, std::strstr(statistics, "framesSent"));
  delete[] statistics;
}

TEST_F(NetSourceTest, ReceivedFramesUpdateTheRecordAndCountLosses) {
  serve(videoInfo(kVideoFormatPalBghi, 5000).get(), false);
  // Set before the part connects, so frames 4 to 6 are missing from what it receives and the gap
  // counts as exactly three losses.
  server->dropFrames({4, 5, 6});
  CVNetSource part(url("udp").c_str(), 1);
  ASSERT_EQ(KVERR_NOERROR, part.connect());
  EXPECT_TRUE(eventually([&] { return part.getFramesLost() == 3; }));
  // The test frames carry no skip: the full rate again.
  EXPECT_EQ(5000, part.getFPS());
  EXPECT_EQ(0, part.video.reducedRate);
}

TEST_F(NetSourceTest, TheLinkWatchWakesOnLinkLossAndOnDisconnect) {
  serve(videoInfo(kVideoFormatPalBghi, 5000).get(), false);
  CVNetSource video(url("udp").c_str(), 1);
  ASSERT_EQ(KVERR_NOERROR, video.connect());
  {
    LinkWatch watch(video);
    // Gives the watch time to enter its wait, so that the next check shows it blocking and not
    // merely not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(watch.returned());
    server->sendDisconnectionPacket(kNetNoDisconnectId);
    EXPECT_TRUE(eventually([&] { return watch.returned(); }));
  }
  EXPECT_TRUE(video.isConnected());  // the control drops the part on the watch's report
  // dropConnection answers 1 for a part that was connected and leaves it ready for the new connect
  // below.
  EXPECT_EQ(1, video.dropConnection());
  EXPECT_FALSE(video.isConnected());

  ASSERT_EQ(KVERR_NOERROR, video.connect());
  {
    LinkWatch watch(video);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(watch.returned());
    // Disconnecting from this thread has to wake the watch on the other one; otherwise its wait
    // would outlast the connection and the join at the end of the scope would hang.
    EXPECT_EQ(KVERR_NOERROR, video.disconnect());
    EXPECT_TRUE(eventually([&] { return watch.returned(); }));
  }
}

TEST_F(NetSourceTest, TheAudioPartReadsItsDescriptionAndWatchesItsReceiver) {
  InfoPtr info(StreamInfo::fromWaveFormat(22050, 16, 2, 441), &std::free);
  serve(info.get(), false);
  CANetSource audio(url("udp").c_str(), 1);
  ASSERT_EQ(KVERR_NOERROR, audio.connect());
  EXPECT_EQ(22050, audio.audio.sampleRate);
  EXPECT_EQ(16, audio.audio.bitsPerSample);
  EXPECT_EQ(2, audio.audio.channels);
  EXPECT_EQ(441, audio.audio.chunk);
  // 1 is the wave format tag for PCM.
  EXPECT_EQ(1, audio.getFormatTag());
  EXPECT_NE(nullptr, audio.getStream());
  EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, audio.connect());
  {
    LinkWatch watch(audio);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(watch.returned());
    // The loss is announced by a flag in the frame headers this time, not by a packet of its own,
    // so the server must be sending frames.
    server->setFlags(SVIDEOFRAMEHEADER_FLAGS_DISCONNECT);
    EXPECT_TRUE(eventually([&] { return watch.returned(); }));
  }
  // The loss woke the watch but left the part connected, so disconnect still succeeds; it also
  // clears the format tag.
  EXPECT_EQ(KVERR_NOERROR, audio.disconnect());
  EXPECT_EQ(0, audio.getFormatTag());
  EXPECT_EQ(nullptr, audio.getStream());
}

TEST_F(NetSourceTest, StreamNamesCountUp) {
  // No server is needed: the name is built from the address alone, as host, port and a number that
  // rises with each call.
  CVNetSource part("udp://cam:1234", 1);
  EXPECT_STREQ("cam_1234_1", part.makeStreamName());
  EXPECT_STREQ("cam_1234_2", part.makeStreamName());
}

}  // namespace
