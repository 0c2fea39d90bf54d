// SocketTest.h - a started socket layer and loopback connections for the socket family's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "platform/winsock/test_hooks.h"

// The bound on every wait of these tests, in milliseconds.
inline constexpr int kBoundMs = 5000;

// Each test runs inside one initWinsock/cleanupWinsock pair.
class SocketTest : public testing::Test {
 protected:
  void SetUp() override { initWinsock(); }
  void TearDown() override { cleanupWinsock(); }

  // Every trace category on: the sockets' TRACE_NETWORK lines are logged.
  uint32_t traceAll = 0xFFFFFFFFu;
};

inline JInetAddr loopback(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

// A TCP socket bound to 127.0.0.1 at an ephemeral port, listening with `backlog`.
inline std::unique_ptr<JTCPSocket> loopbackListener(uint32_t* traceMask, int backlog = SOMAXCONN) {
  auto listener = std::make_unique<JTCPSocket>(traceMask, "listener");
  listener->JSocket::bind(loopback(0));
  listener->listen(backlog);
  return listener;
}

// A connection to `listener` and its accepted end; every read of both is bounded.
struct ConnectedPair {
  std::unique_ptr<JTCPSocket> client;
  std::unique_ptr<JSocket> server;
};

inline ConnectedPair connectedPair(JTCPSocket& listener, uint32_t* traceMask) {
  ConnectedPair pair;
  pair.client = std::make_unique<JTCPSocket>(loopback(listener.getLocalPort()), traceMask, "client");
  listener.setAcceptTimeout(kBoundMs);
  pair.server.reset(listener.accept(nullptr));
  pair.client->setReadTimeout(kBoundMs);
  pair.server->setReadTimeout(kBoundMs);
  return pair;
}

// The text of a JError, which is deleted.
inline std::string takeText(JError* error) {
  char text[1024];
  error->describe(text, sizeof text);
  delete error;
  return text;
}

// Runs `call`; returns the JError it raised (owned by the caller), or null.
template <class Call>
JError* raisedBy(Call call) {
  try {
    call();
  } catch (JError* error) {
    return error;
  }
  return nullptr;
}

// Expects `error` to be a JSysError of `function` whose code is `wsaCode` with the socket-error
// mark; deletes it.
inline void expectSocketError(JError* error, const char* function, int wsaCode) {
  auto* sysError = dynamic_cast<JSysError*>(error);
  if (!sysError) {
    ADD_FAILURE() << "not a JSysError: " << (error ? takeText(error) : "nothing raised");
    return;
  }
  EXPECT_STREQ(function, sysError->function);
  EXPECT_EQ(kSocketErrorMark | static_cast<uint32_t>(wsaCode), sysError->code);
  delete error;
}

// Expects `error` to be a JTimeoutError; deletes it.
inline void expectTimeout(JError* error) {
  if (!dynamic_cast<JTimeoutError*>(error)) {
    ADD_FAILURE() << "not a JTimeoutError: " << (error ? takeText(error) : "nothing raised");
    return;
  }
  delete error;
}

// Runs `call` on a thread of its own; the future does not wait for the thread when dropped, so
// a call that never returns fails the test without hanging it.
template <class Call>
auto startCall(Call call) {
  std::packaged_task<decltype(call())()> task(std::move(call));
  auto result = task.get_future();
  std::thread(std::move(task)).detach();
  return result;
}

// Waits (yielding, within the bound) until a call is in progress on `s`.
inline bool callStartedOn(SOCKET s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (kvtest::socketCallsInFlight(s) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

inline int64_t elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}
