// MonitorPeer.cpp - the fake version-1 monitor manager of the tests.
#include "tests/kvactivexctrl/kvmonitorcontroller/MonitorPeer.h"

#include <chrono>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

namespace {

// One thread does all the serving: serve accepts a connection, and serveConnection reads from it,
// cuts the bytes at each '$', records the command and answers it until the connection ends. The
// mutex guards received, accepted and stopping. Accept and read give up after this short time, so
// the thread looks at stopping regularly and the destructor can join it.
constexpr int kPollMs = 20;

}  // namespace

MonitorPeer::MonitorPeer(Answer answer) : answer(std::move(answer)) {
  initWinsock();
  listener = std::make_unique<JTCPSocket>(nullptr, "MonitorPeer");
  JInetAddr address;
  // Port 0 lets the system choose a free port, which port() reads back from the bound listener.
  address.setDotted("127.0.0.1", 0);
  listener->JSocket::bind(address);
  listener->listen(8);
  listener->setAcceptTimeout(kPollMs);
  // Started last, because serve uses the listener at once.
  thread = std::thread([this] { serve(); });
}

MonitorPeer::~MonitorPeer() {
  {
    std::lock_guard hold(mutex);
    stopping = true;
  }
  // Joined after the lock is released: serve needs the mutex to see stopping, so joining while
  // holding it would never end. The listener closes only when no thread uses it, and before the
  // Winsock cleanup.
  thread.join();
  listener.reset();
  cleanupWinsock();
}

uint16_t MonitorPeer::port() const { return listener->getLocalPort(); }

std::vector<std::string> MonitorPeer::commands() {
  std::lock_guard hold(mutex);
  return received;
}

bool MonitorPeer::waitForCommands(size_t count) {
  std::unique_lock hold(mutex);
  // The condition is tested before waiting too, so commands that have already arrived count. The
  // result is false once kPeerBoundMs has passed.
  return changed.wait_for(hold, std::chrono::milliseconds(kPeerBoundMs), [&] { return received.size() >= count; });
}

int MonitorPeer::connections() {
  std::lock_guard hold(mutex);
  return accepted;
}

std::string MonitorPeer::defaultAnswer(const std::string& command) {
  return command == "get_crd_cnt$" ? "res:4$" : "ok$";
}

void MonitorPeer::serve() {
  for (;;) {
    {
      std::lock_guard hold(mutex);
      if (stopping) return;
    }
    JSocket* connection = nullptr;
    try {
      connection = listener->accept(nullptr);
    } catch (JError* error) {
      // A time-out without a client also ends up here and leads back to the check of stopping.
      delete error;
      continue;
    }
    {
      std::lock_guard hold(mutex);
      ++accepted;
    }
    changed.notify_all();
    serveConnection(*connection);
    delete connection;
  }
}

void MonitorPeer::serveConnection(JSocket& connection) {
  connection.setReadTimeout(kPollMs);
  std::string pending;
  for (;;) {
    {
      std::lock_guard hold(mutex);
      if (stopping) return;
    }
    char bytes[512];
    int32_t count = 0;
    try {
      count = connection.read(bytes, sizeof bytes);
    } catch (JTimeoutError* error) {
      // A quiet client is not an error; pending keeps a half-received command for the next read.
      delete error;
      continue;
    } catch (JError* error) {
      delete error;
      return;
    }
    if (count <= 0) return;
    pending.append(bytes, static_cast<size_t>(count));
    // A read may bring several commands or part of one: "a$b$c" yields "a$" and "b$", and "c"
    // waits for more bytes.
    for (size_t end = pending.find('$'); end != std::string::npos; end = pending.find('$')) {
      const std::string command = pending.substr(0, end + 1);
      pending.erase(0, end + 1);
      {
        std::lock_guard hold(mutex);
        received.push_back(command);
      }
      changed.notify_all();
      // Called without the mutex, so the answer function may take locks of its own or use the
      // peer's accessors.
      const std::optional<std::string> reply = answer ? answer(command) : defaultAnswer(command);
      if (reply == kDropConnection) return;
      // An empty answer writes no bytes but keeps the connection open, which lets a test run into
      // a read time-out.
      if (reply && tryWrite(connection, reply->data(), static_cast<int32_t>(reply->size())) < 0) return;
    }
  }
}
