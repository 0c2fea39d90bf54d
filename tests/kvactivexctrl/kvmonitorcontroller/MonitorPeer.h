// MonitorPeer.h - a fake monitor manager of the version-1 protocol on 127.0.0.1 at an ephemeral
// port: it records every '$'-ended command it receives and answers each with what the test's
// answer function gives (no answer for nullopt; kDropConnection closes the connection instead).
// Connections are served one after the other; the peer holds a Windows Sockets start of its own. The default answers:
// "get_crd_cnt$" gives "res:4$", any other command "ok$".
//
// Thread safety: the accessors may be called from any thread; the answer function runs on the
// serving thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class JSocket;
class JTCPSocket;

// The bound of every wait of these tests, in milliseconds.
inline constexpr int kPeerBoundMs = 5000;

class MonitorPeer {
 public:
  using Answer = std::function<std::optional<std::string>(const std::string& command)>;
  static inline const std::string kDropConnection = "<drop>";

  explicit MonitorPeer(Answer answer = {});
  ~MonitorPeer();
  MonitorPeer(const MonitorPeer&) = delete;
  MonitorPeer& operator=(const MonitorPeer&) = delete;

  uint16_t port() const;
  // Every command received so far, '$' included, in order over all connections.
  std::vector<std::string> commands();
  // Waits (bounded) until `count` commands have been received; whether they have.
  bool waitForCommands(size_t count);
  int connections();
  // The standard answer to `command`.
  static std::string defaultAnswer(const std::string& command);

 private:
  void serve();
  void serveConnection(JSocket& connection);

  Answer answer;
  std::unique_ptr<JTCPSocket> listener;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> received;
  int accepted = 0;
  bool stopping = false;
  std::thread thread;
};
