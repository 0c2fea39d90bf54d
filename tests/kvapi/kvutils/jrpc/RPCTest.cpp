// RPCTest.cpp - the recording client and the raw line peer of the RPC tests.
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "platform/kernel/test_hooks.h"

void ScaledTimeTest::SetUp() {
  SocketTest::SetUp();
  kvtest::setTimeScale(20);
}

void ScaledTimeTest::TearDown() {
  // The scale goes back to 1 here, or the tests that follow would still run with the faster tick.
  kvtest::setTimeScale(1);
  SocketTest::TearDown();
}

RecordingClient::RecordingClient(uint16_t port, bool retry, bool connectNow, int32_t retryPeriod,
                                 int32_t keepAlivePeriod, uint32_t* traceMask, int32_t connectTimeout)
    : JRPCClient("127.0.0.1", port, connectTimeout, 2500, retry, connectNow, retryPeriod, keepAlivePeriod, false, true,
                 traceMask, "RecordingClient") {
  // The start comes in the constructor body, once the mutex, the condition and the list exist and
  // virtual calls reach the overrides of this class.
  start(0);
}

// The shutdown belongs here and not to the base destructor, which runs after the event list and
// these overrides are gone.
RecordingClient::~RecordingClient() { shutdown(); }

std::vector<LinkEvent> RecordingClient::events() {
  std::lock_guard guard(mutex);
  return recorded;
}

bool RecordingClient::waitForEvents(size_t count) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return recorded.size() >= count; });
}

void RecordingClient::record(LinkEvent event) {
  std::lock_guard guard(mutex);
  recorded.push_back(std::move(event));
  changed.notify_all();
}

void RecordingClient::linkUp() { record({true, "", false, Clock::now()}); }

void RecordingClient::linkDown(JError* error) {
  char text[1024] = "";
  describeError(error, text, sizeof text);
  record({false, text, dynamic_cast<JRPCConnectionLostError*>(error) != nullptr, Clock::now()});
}

// The thread starts in the body because serve() uses the listener, the mutex and the flags, which
// must be initialised first.
LinePeer::LinePeer(Answer answer) : answer(std::move(answer)), listener(loopbackListener(nullptr)) {
  thread = std::thread([this] { serve(); });
}

// The flag and both closes happen under one lock, so serve() has either published its connection,
// which is closed here, or sees stopping after its accept. The join stays outside the lock because
// serve() takes the mutex on its way out.
LinePeer::~LinePeer() {
  {
    std::lock_guard guard(mutex);
    stopping = true;
    listener->close();
    if (connection) connection->close();
  }
  thread.join();
}

void LinePeer::serve() {
  for (;;) {
    std::unique_ptr<JLineIO> io;
    try {
      io = std::make_unique<JLineIO>(listener->accept(nullptr));
    } catch (JError* error) {
      delete error;
      return;
    }
    {
      std::lock_guard guard(mutex);
      if (stopping) return;
      connection = io->getSocket();
      ++accepted;
      changed.notify_all();
    }
    try {
      while (const char* line = io->readLine()) {
        // The answer runs without the lock, so it may call lines() itself. The line is recorded
        // before the reply is written, so waitForLines() can return while the reply is still on
        // its way.
        const std::optional<std::string> reply = answer ? answer(line) : std::nullopt;
        {
          std::lock_guard guard(mutex);
          received.emplace_back(line);
          changed.notify_all();
        }
        if (reply) io->writeLine(reply->c_str());
      }
    } catch (JError* error) {
      delete error;
    }
    // The pointer is cleared under the lock before io destroys its socket, so sendLine() and
    // dropConnection() never reach a dead one.
    std::lock_guard guard(mutex);
    connection = nullptr;
  }
}

std::vector<std::string> LinePeer::lines() {
  std::lock_guard guard(mutex);
  return received;
}

bool LinePeer::waitForLines(size_t count) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return received.size() >= count; });
}

bool LinePeer::waitForConnections(int count) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return accepted >= count; });
}

bool LinePeer::sendLine(const std::string& line) {
  // The lock is held across the write to keep serve() from destroying the socket meanwhile.
  std::lock_guard guard(mutex);
  if (!connection) return false;
  const std::string bytes = line + "\r\n";
  try {
    connection->write(bytes.data(), static_cast<int32_t>(bytes.size()));
  } catch (JError* error) {
    delete error;
    return false;
  }
  return true;
}

void LinePeer::dropConnection() {
  std::lock_guard guard(mutex);
  if (connection) connection->close();
}

bool eventually(const std::function<bool()>& condition, int boundMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  // The condition is tested before the deadline, so it is tried at least once even with a bound of
  // 0.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
