// The remote provider client: its request line and answers from a scripted peer, and a whole
// round trip with a provider served over RPC, frames included, until the connection ends.
#include "surveillance/KVService/SecurityProvider/Common/IProviderClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/ProviderFakes.h"

namespace {

using kvsec_provider::IProviderClient;
using providertest::FakeMedium;
using providertest::TestProvider;

// This address serves twice: as the ip that the client is expected to put in its request, and as
// the address the round trip connects to.
std::string interfaceOneAddress() { return JInetAddr(1, 0).getDottedAddress(); }

// "OK " and the parameter text of `params`.
std::string okAnswer(const JParams& params) {
  std::string text;
  params.toString(text, ',');
  return "OK " + text;
}

class ProviderClientTest : public SocketTest {};

TEST_F(ProviderClientTest, AsksForAUdpChannelToItsOwnInterface) {
  const StreamInfo* info = StreamInfo::fromWaveFormat(8000, 16, 1, 1024);
  JParams answer;
  answer.setBinary("StreamInfo", info->bytes(), info->infoSize);
  std::free(const_cast<StreamInfo*>(info));
  // The handler captures `answer` by reference, so `answer` is declared before the peer and
  // outlives it. PING is answered apart from the requests because the client's link uses it too.
  LinePeer peer([&](const std::string& line) -> std::optional<std::string> {
    if (line == "PING") return "PONG";
    return okAnswer(answer);
  });
  IProviderClient client("127.0.0.1", peer.port(), kBoundMs, false, true);
  StreamInfo* received = nullptr;
  // The caller owns both results: the socket goes into a unique_ptr, and the stream info is
  // released with std::free, not delete.
  std::unique_ptr<JUDPSocket> socket(client.addUDPClient(0, 65536, &received));
  ASSERT_NE(nullptr, socket);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(84u, received->infoSize);
  EXPECT_EQ(8000u, received->audio.wfx.nSamplesPerSec);
  std::free(received);
  ASSERT_TRUE(peer.waitForLines(1));
  // Port 0 was asked for, yet the request names the socket's real port. The client must therefore
  // bind its socket before it sends the request, or the provider would have no port to send to.
  EXPECT_EQ("addUDPClient(port=" + std::to_string(socket->getLocalPort()) + ", ip=\"" + interfaceOneAddress() + "\")",
            peer.lines()[0]);
}

TEST_F(ProviderClientTest, AnAnswerWithoutStreamInfoThrowsUnlessItIsNotAskedFor) {
  LinePeer peer([](const std::string& line) -> std::optional<std::string> {
    if (line == "PING") return "PONG";
    return "OK ";
  });
  IProviderClient client("127.0.0.1", peer.port(), kBoundMs, false, true);
  StreamInfo* received = nullptr;
  // The delete matters only if the call returns after all; it keeps the socket from leaking while
  // the test reports the missing error.
  JError* error = raisedBy([&] { delete client.addUDPClient(0, 65536, &received); });
  ASSERT_NE(nullptr, error);
  delete error;
  // The out parameter must stay null on failure, so that a caller has nothing to free.
  EXPECT_EQ(nullptr, received);
  // The same empty answer is enough here: a null third argument says that no stream info is
  // wanted.
  std::unique_ptr<JUDPSocket> socket(client.addUDPClient(0, 65536, nullptr));
  EXPECT_NE(nullptr, socket);
}

TEST_F(ProviderClientTest, AFailedAnswerAndALinkThatIsDownThrow) {
  LinePeer peer([](const std::string& line) -> std::optional<std::string> {
    if (line == "PING") return "PONG";
    return "FAILED no medium";
  });
  IProviderClient client("127.0.0.1", peer.port(), kBoundMs, false, true);
  JError* error = raisedBy([&] { delete client.addUDPClient(0, 65536, nullptr); });
  ASSERT_NE(nullptr, error);
  EXPECT_NE(std::string::npos, takeText(error).find("FAILED no medium"));
  // With the connection gone the same call has to throw as well, this time with no answer to
  // quote, so only the error itself is checked.
  peer.dropConnection();
  error = raisedBy([&] { delete client.addUDPClient(0, 65536, nullptr); });
  ASSERT_NE(nullptr, error);
  delete error;
}

// A provider served over RPC, as its owner serves it: the requests by name and the ended
// connections reported.
class ProviderService : public JRPCService {
 public:
  explicit ProviderService(TestProvider& provider)
      : JRPCService(JInetAddr("0.0.0.0", 0), false, nullptr, "ProviderService"), provider(provider) {
    // The handlers are declared before start(), so no request can arrive ahead of them. A virtual
    // call made in a constructor reaches this class's own version.
    declareMethods();
    start();
  }
  // Shutting down here, while the object is still a complete ProviderService, keeps late callbacks
  // such as connectionClosed from running on a partly destroyed object.
  ~ProviderService() override { shutdown(); }

 protected:
  void declareMethods() override {
    static constexpr HandlerRow kRows[] = {method<&ProviderService::addUDPClient>("addUDPClient"), {}};
    setMethods(kRows);
  }
  // The socket's address is the key by which the provider finds the channel, so it must be the
  // same object that addUDPClient was given.
  void connectionClosed(JSocket& client) override { provider.onLostContact(&client); }

 private:
  bool addUDPClient(const JParams& request, JParams& answer, JSocket& client) {
    return provider.addUDPClient(request, answer, client);
  }

  // Held by reference: the provider has to outlive the service, so the test declares it first.
  TestProvider& provider;
};

TEST_F(ProviderClientTest, ARoundTripWithAServedProvider) {
  FakeMedium medium;
  TransportConfig config;
  config.setUdp(UdpConfig());
  TestProvider provider(config);
  provider.setMedia(&medium);
  ProviderService service(provider);
  {
    IProviderClient client(interfaceOneAddress().c_str(), service.getPort(), kBoundMs, false, true);
    StreamInfo* received = nullptr;
    std::unique_ptr<JUDPSocket> socket(client.addUDPClient(0, 65536, &received));
    ASSERT_NE(nullptr, received);
    EXPECT_EQ(1001u, received->content);
    std::free(received);
    EXPECT_EQ(1u, provider.udpClientCount());
    socket->setReadTimeout(50);
    std::vector<uint8_t> datagram(2048);
    int32_t got = -1;
    // A single frame might be published before the channel is ready or get lost, so the test
    // publishes until a datagram arrives: at most 100 tries of 50 ms each.
    for (uint32_t sequence = 1; sequence <= 100 && got <= 0; ++sequence) {
      medium.publish(sequence, 1000);
      got = tryRead(*socket, datagram.data(), static_cast<int32_t>(datagram.size()));
    }
    // 2064 bytes exceed one payload of 1456, so the first datagram is full, 12 + 1456 = 1468, and
    // 608 bytes are left for a second one.
    EXPECT_EQ(1468, got) << "a full first datagram of the 2064-byte frame";
  }
  // Leaving the scope destroyed the client and so ended the connection. The service notices this
  // on its own side, so the count is polled rather than read once.
  EXPECT_TRUE(eventually([&] { return provider.udpClientCount() == 0; })) << "the ended connection takes its channel";
}

}  // namespace
