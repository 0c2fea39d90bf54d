// The provider's data channels: UDP requests and their refusals, frames reaching a receiver with
// the media header, the shared IP multicast channel, ATM unicast and multicast circuits with
// their teardown packets, the reservation arithmetic, and the removal of every channel.
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/AtmClient.h"
#include "surveillance/KVService/SecurityProvider/Common/IUnpacketizer.h"
#include "tests/support/AtmSocketTest.h"
#include "tests/support/LogCapture.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/ProviderFakes.h"

namespace {

using kvsec_provider::Buffer;
using kvsec_provider::IProvider;
using kvsec_provider::IUnpacketizer;
using providertest::FakeMedium;
using providertest::kFrameBytes;
using providertest::TestProvider;

// Only UDP is set here; a provider built from a plain TransportConfig refuses UDP requests, as the
// first test shows.
TransportConfig withUdp() {
  TransportConfig config;
  config.setUdp(UdpConfig());
  return config;
}

uint32_t wordAt(const uint8_t* bytes, size_t offset) {
  uint32_t word;
  // Copying with memcpy allows any offset, aligned or not. The word is read in the machine's own
  // byte order.
  std::memcpy(&word, bytes + offset, 4);
  return word;
}

// Publishes frames until one datagram frame arrives at `receiver` (bounded); the frame's bytes.
std::vector<uint8_t> receiveOneFrame(FakeMedium& medium, JSocket& receiver, uint64_t stamp) {
  IUnpacketizer unpacketizer;
  // The capacity must match `memory` below, as the unpacketizer writes into it. The 50 ms timeout
  // keeps each unsuccessful try short.
  unpacketizer.setup(&receiver, 65536, 0, 50);
  std::vector<uint8_t> memory(65536);
  bool stop = false;
  // Publishing comes before reading in every round, since the channel may not be sending yet when
  // the first frames are published and UDP may drop some.
  for (uint32_t sequence = 1; sequence <= 100; ++sequence) {
    medium.publish(sequence, stamp);
    // The count starts at 0 because a frame broken off by a fragment out of order returns the
    // bytes gathered but leaves the count alone. Only a complete frame makes the two equal in the
    // test below.
    Buffer into = {memory.data(), 0};
    const int32_t got = unpacketizer.unpacketize(into, &stop);
    if (got > 0 && into.count == static_cast<uint32_t>(got)) return {memory.begin(), memory.begin() + got};
  }
  // An empty result means that no frame came, so callers must assert the size before they index
  // into it.
  return {};
}

class ProviderTest : public AtmSocketTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, as the listener needs the socket environment it prepares.
    AtmSocketTest::SetUp();
    listener = loopbackListener(nullptr);
  }
  // The `server` end stands for the requester's RPC connection: the provider checks its peer
  // address and files the channel under it.
  ConnectedPair connection() { return connectedPair(*listener, nullptr); }

  std::unique_ptr<JTCPSocket> listener;
  // As a fixture member the medium outlives the providers, which are local to each test and hold a
  // pointer to it.
  FakeMedium medium;
};

TEST_F(ProviderTest, UdpRequestsAreRefusedUntilTheyCanBeServed) {
  ScopedLogCapture capture;
  ConnectedPair link = connection();
  JParams request;
  request.setString("ip", "127.0.0.1");
  request.setInt64("port", 9);
  {
    // The braces are needed: with parentheses this line would declare a function instead of a
    // provider.
    TestProvider disabled{TransportConfig()};
    disabled.setMedia(&medium);
    JParams answer;
    EXPECT_FALSE(disabled.addUDPClient(request, answer, *link.server));
    EXPECT_FALSE(capture->linesContaining("UDP data transport is disabled in QRT!").empty());
  }
  TestProvider provider(withUdp());
  JParams answer;
  // UDP is enabled now, but there is still no medium whose frames could be sent.
  EXPECT_FALSE(provider.addUDPClient(request, answer, *link.server)) << "no medium yet";
  provider.setMedia(&medium);
  JParams noPort;
  noPort.setString("ip", "127.0.0.1");
  EXPECT_FALSE(provider.addUDPClient(noPort, answer, *link.server));
  JParams elsewhere;
  elsewhere.setString("ip", "127.0.0.2");
  elsewhere.setInt64("port", 9);
  EXPECT_FALSE(provider.addUDPClient(elsewhere, answer, *link.server)) << "only to the requester's own address";
  EXPECT_EQ(0u, provider.udpClientCount());
  // No refusal got as far as attaching to the medium, so a refused request leaves nothing to undo.
  // The same answer object was reused and still holds no stream info.
  EXPECT_EQ(0, medium.suckersMade.load());
  EXPECT_EQ(nullptr, answer.find("StreamInfo", false));
}

TEST_F(ProviderTest, AUdpReceiverGetsEveryFrameWithTheMediaHeader) {
  JUDPSocket receiver(nullptr, "receiver");
  // Port 0 lets the system choose a free port, which the request then passes on through
  // getLocalPort().
  receiver.JSocket::bind(loopback(0));
  TestProvider provider(withUdp());
  provider.setMedia(&medium);
  ConnectedPair link = connection();
  JParams request;
  request.setString("ip", "127.0.0.1");
  request.setInt64("port", receiver.getLocalPort());
  JParams answer;
  ASSERT_TRUE(provider.addUDPClient(request, answer, *link.server));
  EXPECT_NE(nullptr, answer.find("StreamInfo", false));
  EXPECT_EQ(1u, provider.udpClientCount());

  // The top bit is set on purpose: the media header must carry the stamp with that bit cleared,
  // leaving 123456789.
  const uint64_t stamp = (uint64_t{1} << 63) | 123456789;
  const std::vector<uint8_t> frame = receiveOneFrame(medium, receiver, stamp);
  // The frame begins with a 16-byte media header: flags at offset 0, the 8-byte time stamp at 4
  // and the sequence number at 12. The medium's bytes follow from 16.
  ASSERT_EQ(16 + kFrameBytes, frame.size());
  EXPECT_EQ(0u, wordAt(frame.data(), 0)) << "flags";
  uint64_t sent = 0;
  std::memcpy(&sent, frame.data() + 4, 8);
  EXPECT_EQ(uint64_t{123456789}, sent) << "the time stamp without its top bit";
  // Which of the published frames arrived is not known beforehand, so the sequence number is taken
  // from the header and the contents are checked against it.
  const uint32_t sequence = wordAt(frame.data(), 12);
  // Byte i of a frame is the low byte of sequence + i. For sequence 3 and i = 291 that is 294 -
  // 256 = 38. Steps of 97 sample the frame from end to end without a check per byte.
  for (uint32_t i = 0; i < kFrameBytes; i += 97) EXPECT_EQ(static_cast<uint8_t>(sequence + i), frame[16 + i]);

  // The capture starts only here, so that it holds the lines of the removals and not those of the
  // set-up.
  ScopedLogCapture capture;
  EXPECT_TRUE(provider.onLostContact(link.server.get()));
  EXPECT_EQ(0u, provider.udpClientCount());
  EXPECT_FALSE(capture->linesContaining("Lost contact to client at 127.0.0.1").empty());
  EXPECT_FALSE(capture->linesContaining("Successfully removed client '127.0.0.1'").empty());
  // The first call removed the entry, so a second report for the same connection finds nothing and
  // returns false instead of failing.
  EXPECT_FALSE(provider.onLostContact(link.server.get()));
  EXPECT_FALSE(capture->linesContaining("Could not find client '127.0.0.1' for removal").empty());
}

TEST_F(ProviderTest, ASecondRequestOnOneConnectionReplacesItsChannel) {
  JUDPSocket receiver(nullptr, "receiver");
  receiver.JSocket::bind(loopback(0));
  TestProvider provider(withUdp());
  provider.setMedia(&medium);
  ConnectedPair link = connection();
  JParams request;
  request.setString("ip", "127.0.0.1");
  request.setInt64("port", receiver.getLocalPort());
  JParams answer;
  ASSERT_TRUE(provider.addUDPClient(request, answer, *link.server));
  // The channel is filed under the connection, not under the port: the repeated request leaves one
  // channel, not two that send every frame twice.
  ASSERT_TRUE(provider.addUDPClient(request, answer, *link.server));
  EXPECT_EQ(1u, provider.udpClientCount());
  // Taking the medium away removes every channel at once, because the channels draw their frames
  // from it.
  provider.setMedia(nullptr);
  EXPECT_EQ(0u, provider.udpClientCount());
  EXPECT_FALSE(provider.addUDPClient(request, answer, *link.server)) << "no medium any more";
}

TEST_F(ProviderTest, OneMulticastChannelServesEveryMulticastReceiver) {
  TransportConfig config;
  IpmConfig ipm;
  ipm.setGroupAddress("239.255.41.9");
  // With port 0 in the configuration, receivers depend on the answer to learn the port.
  ipm.setPort(0);
  config.setIpm(ipm);
  TestProvider provider(config);
  provider.setMedia(&medium);
  ConnectedPair first = connection();
  ConnectedPair second = connection();
  JParams answer;
  // The first request creates the sending channel, which a host without multicast cannot do; the
  // test is then skipped, not failed. The request is empty because group and port come from the
  // configuration.
  if (!provider.addIPMClient(JParams(), answer, *first.server)) GTEST_SKIP() << "no multicast sending here";
  JParams answer2;
  ASSERT_TRUE(provider.addIPMClient(JParams(), answer2, *second.server));
  EXPECT_EQ(1, medium.suckersMade.load()) << "one channel";
  // The count includes the shared channel itself: one channel and two receivers make 3.
  EXPECT_EQ(3u, provider.ipmClientCount());
  std::string group;
  EXPECT_TRUE(answer.getStdString("ip", group, false));
  EXPECT_EQ("239.255.41.9", group);
  EXPECT_NE(nullptr, answer.find("port", false));
  EXPECT_NE(nullptr, answer.find("StreamInfo", false));
  EXPECT_TRUE(provider.onLostContact(first.server.get()));
  EXPECT_EQ(2u, provider.ipmClientCount()) << "the channel stays";
  EXPECT_TRUE(provider.onLostContact(second.server.get()));
  // The channel leaves with its last receiver, so the count drops from 2 straight to 0.
  EXPECT_EQ(0u, provider.ipmClientCount());
}

// An ATM receiver listening on `selector`, which accepts the provider's call on a thread.
struct AtmReceiver {
  AtmReceiver(uint8_t selector, bool leaf) : selector(selector) {
    // Both kinds are held through the JSVCSocket base, so the rest of the struct treats a leaf and
    // a unicast receiver alike.
    listener = leaf ? std::make_unique<JSVCMulticastSocket>(false, nullptr, "leaf")
                    : std::make_unique<JSVCSocket>(nullptr, "svc");
    listener->bindSelector(selector, 0);
    // Listening starts before the accept thread and before the constructor returns, so a provider
    // may call as soon as the receiver exists.
    listener->listen(5);
    listener->setAcceptTimeout(kBoundMs);
    // The thread uses `this`, so a receiver must stay where it was built while the accept is
    // pending. An error raised by accept is kept in the future and comes out of get().
    accepted =
        std::async(std::launch::async, [this] { return std::unique_ptr<JSVCSocket>(listener->accept(nullptr)); });
  }
  std::string address() const {
    // The machine's own ATM address with this receiver's selector, in the text form that the
    // "atm_addr" parameter takes.
    JSVCAddr a;
    a.setLocal();
    a.setSelector(selector);
    return a.toString();
  }
  // The next 12-byte datagram whose first word is 0xFFFFFFFF, read within the bound.
  std::vector<uint8_t> disconnection() {
    std::vector<uint8_t> datagram(65536);
    socket->setReadTimeout(kBoundMs);
    // Frames sent before the teardown may still be queued, so datagrams are skipped until the
    // packet comes. The limit keeps a medium that goes on sending from holding the test forever.
    for (int i = 0; i < 1000; ++i) {
      const int32_t got = socket->read(datagram.data(), static_cast<int32_t>(datagram.size()));
      // Both conditions count: a bare header is 12 bytes long, and the first word is the place of
      // the frame number, here all ones.
      if (got == 12 && wordAt(datagram.data(), 0) == 0xFFFFFFFFu) return {datagram.begin(), datagram.begin() + 12};
    }
    return {};
  }
  uint8_t selector;
  // Members are destroyed in reverse order, and the future from std::async waits for its thread.
  // Declared before `accepted`, the listener therefore lives until the accept has returned or
  // timed out.
  std::unique_ptr<JSVCSocket> listener;
  std::future<std::unique_ptr<JSVCSocket>> accepted;
  std::unique_ptr<JSVCSocket> socket;
};

// Publishes a frame every 10 ms (at most 1000) until stopped, as a live medium does.
class FramePump {
 public:
  explicit FramePump(FakeMedium& medium)
      : thread([this, &medium] {
          // The loop ends on stop() or after 999 frames, roughly ten seconds, so a forgotten pump
          // cannot run on without end.
          for (uint32_t sequence = 1; running && sequence < 1000; ++sequence) {
            medium.publish(sequence, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~FramePump() { stop(); }
  void stop() {
    running = false;
    // Once joined, the thread is no longer joinable, so the destructor may call stop() again after
    // a test has done so.
    if (thread.joinable()) thread.join();
  }

 private:
  // This must stay above `thread`: members are initialised in this order, and the thread reads the
  // flag as soon as it starts.
  std::atomic<bool> running{true};
  std::thread thread;
};

// The flag picks the kind of circuit: false gives each receiver a circuit of its own, true gives
// one circuit shared by all.
TransportConfig withAtm(bool multicast) {
  TransportConfig config;
  AtmConfig atm;
  atm.setMulticastEnabled(multicast);
  config.setAtm(atm);
  return config;
}

TEST_F(ProviderTest, AnAtmUnicastTeardownSendsTheDisconnectionAndKeepsTheChannel) {
  // The process id spreads parallel test runs over the selectors 20 to 79, below the range of the
  // shared-circuit test. Process 1234 gets 20 + 34 = 54.
  AtmReceiver receiver(static_cast<uint8_t>(20 + GetCurrentProcessId() % 60), false);
  TestProvider provider(withAtm(false));
  provider.setMedia(&medium);
  ConnectedPair link = connection();
  JParams request;
  request.setString("atm_addr", receiver.address());
  ASSERT_TRUE(provider.addSVCClient(request, *link.server));
  // get() waits for the accept thread, so from here on the receiver's end of the circuit is open.
  receiver.socket = receiver.accepted.get();
  ASSERT_NE(nullptr, receiver.socket);
  EXPECT_EQ(1u, provider.svuClientCount());

  JParams answer;
  ASSERT_TRUE(provider.tearDownSVCClient(JParams(), answer, *link.server));
  // The teardown request names no id, so the second word is 0. The first word is all ones and the
  // third, the datagram count, is 0.
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), receiver.disconnection());
  EXPECT_EQ(1u, provider.svuClientCount()) << "kept until the connection ends";
  // Teardown only tells the receiver; the channel itself goes when its connection is reported
  // lost.
  EXPECT_TRUE(provider.onLostContact(link.server.get()));
  EXPECT_EQ(0u, provider.svuClientCount());
}

TEST_F(ProviderTest, TheSharedAtmCircuitHasAMasterAndLeaves) {
  FramePump pump(medium);
  // Each process takes two neighbouring selectors, hence the factor 2. The range is 100 to 219;
  // process 1234 gets 168 and 169.
  const auto base = static_cast<uint8_t>(100 + 2 * (GetCurrentProcessId() % 60));  // apart from other processes
  AtmReceiver first(base, true);
  AtmReceiver second(static_cast<uint8_t>(base + 1), true);
  TestProvider provider(withAtm(true));
  provider.setMedia(&medium);
  ConnectedPair firstLink = connection();
  ConnectedPair secondLink = connection();
  JParams request;
  request.setString("atm_addr", first.address());
  // The first request opens the shared circuit, which makes this receiver's call the master's; the
  // next one is added to it as a leaf.
  ASSERT_TRUE(provider.addSVCClient(request, *firstLink.server));
  // An accept that failed on its thread is rethrown by get(). Catching it here lets the assertion
  // print its text and name the call that failed.
  JError* error = raisedBy([&] { first.socket = first.accepted.get(); });
  ASSERT_EQ(nullptr, error) << "the master's call: " << takeText(error);
  request.setString("atm_addr", second.address());
  ASSERT_TRUE(provider.addSVCClient(request, *secondLink.server));
  error = raisedBy([&] { second.socket = second.accepted.get(); });
  ASSERT_EQ(nullptr, error) << "the leaf's call: " << takeText(error);
  ASSERT_NE(nullptr, first.socket);
  ASSERT_NE(nullptr, second.socket);
  EXPECT_EQ(3u, provider.svcClientCount()) << "master, its requester, the leaf";
  pump.stop();  // the receivers' queues stay short, so the disconnection is not dropped

  // The second receiver has closed its leaf, so the teardown's wait for the close ends at once.
  second.socket->close();
  JParams teardown;
  // The id is the receiver's own number, which the disconnection packet carries, so that one
  // receiver on a shared circuit can be addressed.
  teardown.setInt64("id", 7);
  JParams answer;
  ASSERT_TRUE(provider.tearDownSVCClient(teardown, answer, *secondLink.server));
  // Unlike the unicast teardown, this one removes the leaf's entry at once: 3 - 1 = 2.
  EXPECT_EQ(2u, provider.svcClientCount()) << "the leaf is gone, the master stays";
  EXPECT_TRUE(provider.onLostContact(firstLink.server.get()));
  EXPECT_EQ(0u, provider.svcClientCount()) << "the last receiver takes the master with it";
  JParams none;
  // No entry is left for this connection, so there is nothing to tear down.
  EXPECT_FALSE(provider.tearDownSVCClient(none, answer, *firstLink.server));
}

TEST_F(ProviderTest, TheDisconnectionPacketCarriesTheReceiversId) {
  JUDPSocket receiver(nullptr, "receiver");
  receiver.JSocket::bind(loopback(0));
  receiver.setReadTimeout(kBoundMs);
  JUDPSocket sender(nullptr, "sender");
  sender.connect(loopback(receiver.getLocalPort()));
  // The packet is written straight to a UDP socket, so its bytes can be checked without an ATM
  // circuit.
  IProvider::Client::writeDisconnection(sender, 7);
  std::vector<uint8_t> packet(64);
  // Cutting the buffer to the length read makes the comparison check the packet's length as well
  // as its bytes.
  packet.resize(static_cast<size_t>(receiver.read(packet.data(), static_cast<int32_t>(packet.size()))));
  // Word 0 is all ones, word 1 the id 7 and word 2 zero. The zero count makes an unpacketizer skip
  // the packet as a stray instead of starting a frame.
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0}), packet);
}

TEST(AtmReservation, FollowsTheQosClass) {
  AtmConfig config;
  config.setQosClass(AtmConfig::kQosVbr);
  using Reservation = IProvider::AtmClient::Reservation;
  // The token rate is 8 * (2048 + 16 + 12) = 16608, and the VBR peak is four times that, 66432.
  const Reservation vbr = IProvider::AtmClient::computeReservation(config, kStreamTypeAudio, 0, 8, 0, 2048, 16, 12);
  EXPECT_EQ(16608u, vbr.tokenRate);
  EXPECT_EQ(327680u, vbr.tokenBucketSize);
  EXPECT_EQ(66432u, vbr.peakBandwidth);
  EXPECT_EQ(2u, vbr.serviceType);
  EXPECT_EQ(8192u, vbr.maxSdu);

  config.setQosClass(AtmConfig::kQosCbr);
  const Reservation cbr = IProvider::AtmClient::computeReservation(config, kStreamTypeAudio, 0, 8, 0, 2048, 16, 12);
  EXPECT_EQ(16608u, cbr.tokenRate);
  // CBR sends at a constant rate, so the peak equals the token rate, and the bucket shrinks to
  // three SDUs of 8192 bytes, 24576.
  EXPECT_EQ(16608u, cbr.peakBandwidth);
  EXPECT_EQ(3u * 8192u, cbr.tokenBucketSize);
  EXPECT_EQ(3u, cbr.serviceType);

  config.setQosClass(AtmConfig::kQosUbr);
  const Reservation ubr = IProvider::AtmClient::computeReservation(config, kStreamTypeAudio, 0, 8, 0, 2048, 16, 12);
  // UBR reserves nothing, so the rate is 0 although the stream is the same.
  EXPECT_EQ(0u, ubr.tokenRate);
  EXPECT_EQ(0u, ubr.serviceType);
  // The configuration is still UBR here, so an unknown stream type is refused even where no rate
  // would be reserved.
  JError* error = raisedBy([&] { IProvider::AtmClient::computeReservation(config, 9, 0, 8, 0, 2048, 16, 12); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("invalid stream info type", takeText(error));
}

}  // namespace
