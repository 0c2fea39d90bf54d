// RPCTest.h - shared pieces of the RPC tests: a client that records its link events, a peer of
// raw lines for the faults that a JRPCService never shows, and the in-process test service.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "tests/peers/RPCTestService.h"
#include "tests/support/SocketTest.h"

using Clock = std::chrono::steady_clock;

// Every trace flag and TRACE_RPC (21): the RPC objects log all their lines.
inline constexpr uint32_t kTraceEverything = 0xFFFFFFFFu;

// The monitors' one-second tick runs every 50 ms; periods and socket time-outs stay real time.
class ScaledTimeTest : public SocketTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

struct LinkEvent {
  bool up;
  std::string error;    // linkDown: the error's text
  bool connectionLost;  // linkDown: the error is a JRPCConnectionLostError
  Clock::time_point at;
};

// A client with its monitor started, which records every link event. Errors passed to linkDown
// are deleted by the client.
class RecordingClient : public JRPCClient {
 public:
  RecordingClient(uint16_t port, bool retry, bool connectNow, int32_t retryPeriod, int32_t keepAlivePeriod,
                  uint32_t* traceMask, int32_t connectTimeout = 2500);
  ~RecordingClient() override;

  std::vector<LinkEvent> events();
  // Waits (bounded) until `count` events have been recorded; whether they have.
  bool waitForEvents(size_t count);

 protected:
  void linkUp() override;
  void linkDown(JError* error) override;

 private:
  void record(LinkEvent event);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LinkEvent> recorded;
};

// A loopback server of raw lines, one connection at a time: each line received is recorded and
// handed to `answer`, whose result, if any, is written back.
class LinePeer {
 public:
  using Answer = std::function<std::optional<std::string>(const std::string& line)>;
  // Without an answer, no line is answered.
  explicit LinePeer(Answer answer = {});
  // Closes the listener and the connection and joins the serving thread.
  ~LinePeer();

  uint16_t port() const { return listener->getLocalPort(); }
  // Every line received so far, over all connections, in order.
  std::vector<std::string> lines();
  // Waits (bounded) until `count` lines have been received; whether they have.
  bool waitForLines(size_t count);
  // Waits (bounded) until `count` connections have been accepted; whether they have.
  bool waitForConnections(int count);
  // Sends `line` with CR LF on the current connection; false without one.
  bool sendLine(const std::string& line);
  // Closes the current connection.
  void dropConnection();

 private:
  void serve();

  Answer answer;
  std::unique_ptr<JTCPSocket> listener;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> received;
  int accepted = 0;
  JSocket* connection = nullptr;  // the connection being served
  bool stopping = false;
  std::thread thread;
};

// The test service on 127.0.0.1 at an ephemeral port, by default logging every line.
class InProcessService {
 public:
  explicit InProcessService(uint32_t mask = kTraceEverything) : traceMask(mask), service(loopback(0), &traceMask) {}
  uint16_t port() const { return static_cast<uint16_t>(service.getPort()); }

  uint32_t traceMask;
  RPCTestService service;
};

// Waits (bounded by `boundMs`) until `condition` holds; whether it does.
bool eventually(const std::function<bool()>& condition, int boundMs = kBoundMs);
