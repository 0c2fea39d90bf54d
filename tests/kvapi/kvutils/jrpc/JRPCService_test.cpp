// Tests of JRPCService: names, shutdown waiting for a running handler, accepting again once a
// descriptor limit is no longer reached, and 200 clients at once against the service in a second
// process with no thread or socket left on either side.
#include "kvapi/kvutils/jrpc/JRPCService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "tests/kvapi/kvutils/jrpc/RPCPeerProcess.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/peers/LeakProbe.h"
#include "tests/support/LogCapture.h"

namespace {

class JRPCServiceTest : public SocketTest {};

// Whether `client` reads an "OK " answer within `boundMs`.
bool answered(JLineIO& client, int32_t boundMs) {
  try {
    client.getSocket()->setReadTimeout(boundMs);
    const char* line = client.readLine();
    return line && std::strncmp(line, "OK ", 3) == 0;
  } catch (JError* error) {
    delete error;
    return false;
  }
}

TEST_F(JRPCServiceTest, NamesTheServiceAndItsAcceptThreadAfterItsAddress) {
  uint32_t mask = 0;
  RPCTestService service(loopback(0), &mask);
  EXPECT_EQ("RPCTestService:RPC[0]", service.JRPCServer::getName());
  EXPECT_EQ("JRPCService - on port=127.0.0.1:0", service.JThread::getName());
  EXPECT_NE(0, service.getPort());
}

TEST_F(JRPCServiceTest, ShutdownWaitsForARunningHandler) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  InProcessService peer;
  JLineIO io(new JTCPSocket(loopback(peer.port()), nullptr, "client"));
  io.writeLine("hold()");
  ASSERT_TRUE(peer.service.waitForHeld(1, kBoundMs));

  std::atomic<bool> done{false};
  std::thread stopper([&] {
    peer.service.shutdown();
    done = true;
  });
  // Shutdown has closed the connections and waits for the handler.
  EXPECT_TRUE(eventually([&] { return !capture->linesContaining("Waiting for running transaction").empty(); }));
  EXPECT_FALSE(done);
  peer.service.releaseHeld();
  stopper.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(1u, capture->linesContaining("RPC Server shut down successfully.").size());
  // The held request's answer found its socket closed.
  EXPECT_EQ(1u, capture->linesContaining("Failed returning OK answer 'OK ' for request 'hold()'").size());
}

TEST_F(JRPCServiceTest, AcceptingGoesOnOnceDescriptorsAreFreeAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own checks need descriptors, which the peer runs out of";
#endif
  constexpr int kOpenFiles = 32;
  constexpr int32_t kProbeMs = 500;
  RPCPeerProcess peer(0, kOpenFiles);
  ASSERT_TRUE(peer.running());
  // More clients than the peer has descriptors: once accept fails for want of one, the later
  // clients wait in the backlog.
  std::vector<std::unique_ptr<JLineIO>> served;
  std::vector<std::unique_ptr<JLineIO>> waiting;
  for (int i = 0; i < kOpenFiles + 8; ++i) {
    auto client = std::make_unique<JLineIO>(new JTCPSocket(loopback(peer.port()), nullptr, "client"));
    client->writeLine("add(a=1, b=2)");
    (waiting.empty() && answered(*client, kProbeMs) ? served : waiting).push_back(std::move(client));
  }
  ASSERT_FALSE(served.empty());
  ASSERT_FALSE(waiting.empty());
  served.clear();
  for (auto& client : waiting) ASSERT_TRUE(answered(*client, kBoundMs));
  waiting.clear();
  const auto code = peer.quit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(0u, *code);
}

TEST_F(JRPCServiceTest, TwoHundredClientsAtOnceLeaveNothingBehind) {
  constexpr int kClients = 200;
  constexpr int kCallsEach = 10;
  RPCPeerProcess peer;
  ASSERT_TRUE(peer.running());
  const LeakProbe probe;
  {
    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int i = 0; i < kClients; ++i)
      clients.push_back(std::make_unique<RecordingClient>(peer.port(), false, true, 0, 0, nullptr));
    std::atomic<int> good{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kClients; ++i)
      callers.emplace_back([&, i] {
        for (int k = 0; k < kCallsEach; ++k) {
          const std::string text = "a=" + std::to_string(i) + ", b=" + std::to_string(k);
          try {
            const std::unique_ptr<JParams> answer(clients[i]->callString("add", text.c_str(), kBoundMs));
            int64_t sum = -1;
            if (answer->getInt64("sum", sum, true) && sum == i + k) ++good;
          } catch (JError* error) {
            delete error;
          }
        }
      });
    for (auto& t : callers) t.join();
    EXPECT_EQ(kClients * kCallsEach, good.load());
  }
  EXPECT_EQ("", probe.leaks(kBoundMs));
  const auto code = peer.quit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(0u, *code) << "the peer left threads or sockets behind";
}

}  // namespace
