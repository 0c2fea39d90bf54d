// Tests of the event controller: local fan-out and its queue without a connection, then the line
// protocol against a fake event server on loopback (requests, event lines, link changes).
#include "kvapi/kvevent/JEventController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/kernel/sync.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// Whether `flag` was set; the look consumes the set (the flags are auto-reset).
bool isSet(JFlag* flag) { return WaitForSingleObject(flag->handle, 0) == WAIT_OBJECT_0; }

// A subscriber's message queue that records what it is handed.
class RecordingQueue : public JEventController::MessageQueue {
 public:
  // Stops the queue while this object is still whole: process() and the members it uses are gone
  // once the derived destructor is done, and a message handled after that would touch them.
  ~RecordingQueue() override { stop(false); }
  std::vector<JEventController::JEventMessage> messages() {
    // Returns a copy made under the lock, so a test can index the result while process() appends
    // on another thread.
    std::lock_guard guard(mutex);
    return received;
  }

 protected:
  void process(const JEventController::JEventMessage& message, const JTime&) override {
    std::lock_guard guard(mutex);
    received.push_back(message);
  }

 private:
  std::mutex mutex;
  std::vector<JEventController::JEventMessage> received;
};

// Link notifications, with the number of server lines seen at each link-up.
class RecordingNotify : public JRPCNotify {
 public:
  explicit RecordingNotify(LinePeer* server = nullptr) : server(server) {}
  void linkUp() override {
    std::lock_guard guard(mutex);
    ++ups;
    if (server) linesAtUp.push_back(server->lines().size());
  }
  // Takes ownership of the error and deletes it after counting; a null error is harmless to
  // delete.
  void linkDown(JError* error) override {
    std::lock_guard guard(mutex);
    ++downs;
    delete error;
  }
  int upCount() {
    std::lock_guard guard(mutex);
    return ups;
  }
  int downCount() {
    std::lock_guard guard(mutex);
    return downs;
  }
  std::vector<size_t> lineCountsAtUp() {
    std::lock_guard guard(mutex);
    return linesAtUp;
  }

 private:
  LinePeer* server;
  std::mutex mutex;
  int ups = 0;
  int downs = 0;
  std::vector<size_t> linesAtUp;
};

// Each test starts and ends without a log object left by another one, and runs with Winsock
// started. The trace mask is passed to controllers by address, so it must outlive them; as a
// fixture member it does.
class EventControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    JLog::destroy();
    initWinsock();
  }
  void TearDown() override {
    cleanupWinsock();
    JLog::destroy();
  }
  uint32_t traceMask = 0;
};

TEST_F(EventControllerTest, SendReachesEveryLocalSubscriberWithoutConnection) {
  JEventController controller(nullptr, &traceMask, "events");
  RecordingQueue queue;
  queue.start(0, 10);
  JFlag* anyHost = controller.subscribe("door", nullptr, &queue);
  JFlag* oneHost = controller.subscribe("door", "CamHost", nullptr);
  JFlag* other = controller.subscribe("window", nullptr, nullptr);

  controller.send("door", "open");
  controller.send("door", nullptr);
  controller.send("nobody", "x");  // no subscriber: not queued

  EXPECT_TRUE(isSet(anyHost));
  EXPECT_TRUE(isSet(oneHost));  // host keys do not filter locally
  EXPECT_FALSE(isSet(other));
  std::string name, data;
  // The controller's own queue gets one entry per send, not one per subscriber: two sends to
  // "door" with two subscriptions give two entries, and the third pop finds nothing. Null data
  // comes out as an empty string.
  ASSERT_TRUE(controller.popEvent(name, data, false));
  EXPECT_EQ("door", name);
  EXPECT_EQ("open", data);
  ASSERT_TRUE(controller.popEvent(name, data, false));
  EXPECT_EQ("", data);
  EXPECT_FALSE(controller.popEvent(name, data, false));
  // The queue hands over messages on its own thread, so the test waits. It gets two, one for each
  // "door" send, because only the first subscription names this queue.
  ASSERT_TRUE(eventually([&] { return queue.messages().size() == 2; }));
  EXPECT_EQ("door", queue.messages()[0].eventName);
  EXPECT_EQ("open", queue.messages()[0].eventData);
  EXPECT_GT(queue.messages()[0].receiveTime.toSeconds(), 0u);
}

// A message queue whose worker holds the first message until released.
class GatedQueue : public JEventController::MessageQueue {
 public:
  // Opens the gate before stopping, so the worker is not left waiting in process() until the time
  // limit.
  ~GatedQueue() override {
    release();
    stop(false);
  }
  bool waitUntilHolding() {
    std::unique_lock lock(mutex);
    // The predicate covers a worker that got there first: `holding` is then already true and the
    // call returns at once. After kBoundMs without it the result is false.
    return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return holding; });
  }
  void release() {
    std::lock_guard guard(mutex);
    released = true;
    changed.notify_all();
  }

 protected:
  void process(const JEventController::JEventMessage&, const JTime&) override {
    std::unique_lock lock(mutex);
    holding = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return released; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
};

// Both queues are brought to a known state first: the worker takes "warm" and holds it, which
// leaves the one-place subscriber queue empty, and the pop empties the controller's own queue. Of
// the ticks "0" to "100" the controller's queue then keeps the first 100, and the last is dropped.
TEST_F(EventControllerTest, FullQueuesDropTheEntryButStillSetTheFlag) {
  ScopedLogCapture capture;
  JEventController controller(nullptr, &traceMask, "events");
  GatedQueue subscriberQueue;
  subscriberQueue.start(0, 1);
  controller.subscribe("warm", nullptr, &subscriberQueue);
  controller.send("warm", "");
  ASSERT_TRUE(subscriberQueue.waitUntilHolding());
  std::string name, data;
  ASSERT_TRUE(controller.popEvent(name, data, false));

  JFlag* flag = controller.subscribe("tick", nullptr, &subscriberQueue);
  for (int i = 0; i < 101; ++i) {
    controller.send("tick", std::to_string(i).c_str());
    ASSERT_TRUE(isSet(flag)) << i;
  }
  int popped = 0;
  while (controller.popEvent(name, data, false)) ++popped;
  EXPECT_EQ(100, popped);
  // The newest entry is the one dropped: the last popped is "99", and "100" is missing. The failed
  // pop that ends the loop leaves `data` alone.
  EXPECT_EQ("99", data);
  // The first tick fills the subscriber's queue; each later one finds it full.
  EXPECT_EQ(100u, capture->linesContaining("events: couldn't post a message because the queue is full.").size());
}

TEST_F(EventControllerTest, PopEventStopsWaitingAfterRequestStop) {
  JEventController controller(nullptr, &traceMask, "events");
  controller.subscribe("e", nullptr, nullptr);
  controller.send("e", "queued");
  std::string name, data;
  std::thread waiter;
  bool waitedResult = true;
  controller.requestStop();
  // An entry queued before the stop is still handed out; then waiting calls return false.
  EXPECT_TRUE(controller.popEvent(name, data, true));
  EXPECT_EQ("queued", data);
  waiter = std::thread([&] { waitedResult = controller.popEvent(name, data, true); });
  waiter.join();
  EXPECT_FALSE(waitedResult);

  JEventController second(nullptr, &traceMask, "events2");
  std::vector<std::thread> waiters;
  std::atomic<int> returned{0};
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      std::string n, d;
      if (!second.popEvent(n, d, true)) ++returned;
    });
  // Gives the threads time to enter the wait, so that one stop has to wake all three. A thread
  // that is late still returns false, as the first half shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  second.requestStop();
  EXPECT_TRUE(eventually([&] { return returned == 3; })) << "every waiter is released";
  for (auto& thread : waiters) thread.join();
}

TEST_F(EventControllerTest, UnsubscribingAnUnknownFlagIsLogged) {
  ScopedLogCapture capture;
  JEventController controller(nullptr, &traceMask, "events");
  JFlag stranger(false, false);
  controller.unsubscribe(&stranger);
  const auto lines = capture->linesContaining("events: Unsubscribe to not previously subscribed event");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(9, lines[0].level);
}

// A controller connected at once to a fake server.
class ConnectedControllerTest : public EventControllerTest {
 protected:
  // Leaves one line at the server, the controller's own subscription to "pong", so tests count
  // from there: seven lines in a test mean six of its own.
  void SetUp() override {
    EventControllerTest::SetUp();
    server = std::make_unique<LinePeer>();
    controller =
        std::make_unique<JEventController>("127.0.0.1", server->port(), 2000, true, &notify, &traceMask, "events");
    ASSERT_TRUE(server->waitForLines(1));
    ASSERT_EQ("subscribe(eventName=\"pong\")", server->lines()[0]);
  }
  void TearDown() override {
    // The controller goes first: it talks to the server and reports to `notify`, so both must
    // still exist while it shuts down, and Winsock must still be up.
    controller.reset();
    server.reset();
    EventControllerTest::TearDown();
  }
  // Sends `line`, then a marker event, and waits until the marker arrived: `line` was handled.
  void deliver(const std::string& line) {
    // The test must subscribe to "marker" and store the flag in `marker` before calling this,
    // since isSet() reads through the pointer. A failed ASSERT leaves only this function, not the
    // test.
    ASSERT_TRUE(server->sendLine(line));
    ASSERT_TRUE(server->sendLine("EVENT \"marker\" DATA \"\""));
    ASSERT_TRUE(eventually([&] { return isSet(marker); }));
  }

  std::unique_ptr<LinePeer> server;
  RecordingNotify notify;
  std::unique_ptr<JEventController> controller;
  JFlag* marker = nullptr;
};

TEST_F(ConnectedControllerTest, SubscriptionRequestsGoOutOncePerEventAndHost) {
  EXPECT_TRUE(controller->isLinkUp());
  JFlag* first = controller->subscribe("door", nullptr, nullptr);
  // An empty host name counts as no host, so this adds a second subscriber to the same key and
  // sends no request. Likewise the first unsubscribe below is silent, and only the second, which
  // removes the last subscriber, sends one with the host "all".
  JFlag* second = controller->subscribe("door", "", nullptr);
  JFlag* hosted = controller->subscribe("door", "CamHost", nullptr);
  controller->unsubscribe(first);
  controller->unsubscribe(second);
  controller->send("door", "open");
  controller->send("door", nullptr);
  // The request carries the host in lower case, while the subscribe request above kept the
  // caller's spelling.
  controller->unsubscribe(hosted);
  ASSERT_TRUE(server->waitForLines(7));
  const std::vector<std::string> expected = {"subscribe(eventName=\"pong\")",
                                             "subscribe(eventName=\"door\")",
                                             "subscribe(hostName=\"CamHost\", eventName=\"door\")",
                                             "unsubscribe(hostName=\"all\", eventName=\"door\")",
                                             "send(eventData=\"open\", eventName=\"door\")",
                                             "send(eventName=\"door\")",
                                             "unsubscribe(hostName=\"camhost\", eventName=\"door\")"};
  EXPECT_EQ(expected, server->lines());
  EXPECT_EQ(0, notify.upCount()) << "no link-up notice for the link made at construction";
}

TEST_F(ConnectedControllerTest, EventLinesReachSubscribersAndBadLinesAreSkipped) {
  ScopedLogCapture capture;
  RecordingQueue queue;
  queue.start(0, 10);
  marker = controller->subscribe("marker", nullptr, nullptr);
  JFlag* door = controller->subscribe("door", "hostA", &queue);
  JFlag* pong = controller->subscribe("pong", nullptr, nullptr);

  deliver("EVENT \"door\" DATA \"say \"hi\"\"");
  EXPECT_TRUE(isSet(door));
  ASSERT_TRUE(eventually([&] { return queue.messages().size() == 1; }));
  EXPECT_EQ("say \"hi\"", queue.messages()[0].eventData);

  deliver("EVENT \"pong\" DATA \"\"");
  EXPECT_FALSE(isSet(pong)) << "pong events are consumed";
  // An unterminated name is dropped without a warning, so the single warning expected below
  // belongs to the garbage line.
  deliver("EVENT \"door");
  deliver("garbage line");
  EXPECT_FALSE(isSet(door));
  const auto warnings = capture->linesContaining("events: received an event notification that could not be parsed");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(9, warnings[0].level);
  EXPECT_NE(std::string::npos, warnings[0].line.find("'garbage line'"));
  EXPECT_TRUE(controller->isLinkUp());

  std::string name, data;
  std::vector<std::string> popped;
  while (controller->popEvent(name, data, false)) popped.push_back(name);
  // Each of the four deliver() calls adds a marker, and only the first line adds an entry of its
  // own, ahead of its marker.
  EXPECT_EQ((std::vector<std::string>{"door", "marker", "marker", "marker", "marker"}), popped);
}

TEST_F(ConnectedControllerTest, ConnectToTheSameServerKeepsTheConnection) {
  ScopedLogCapture capture;
  traceMask = 0x20000;
  controller->connect("127.0.0.1", server->port(), 2000, true);
  EXPECT_TRUE(capture->linesContaining("Starting event contoller thread.").empty());
  EXPECT_TRUE(server->waitForConnections(1));
  // A new connection would send its own "pong" subscription; the pause gives such a line time to
  // arrive, and the count staying at 1 shows there was none.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1u, server->lines().size());
}

TEST_F(ConnectedControllerTest, DestructionEndsEveryThread) {
  controller.reset();
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  for (const auto& record : running) EXPECT_EQ(std::string::npos, record.name.find("JEventController")) << record.name;
}

TEST_F(EventControllerTest, LostLinkIsMadeAgainAndEverySubscriptionResent) {
  LinePeer server;
  RecordingNotify notify;
  JEventController controller("127.0.0.1", server.port(), 2000, false, &notify, &traceMask, "events");
  // The monitor makes the link: every subscription ("pong") goes out, then the owner hears of it.
  ASSERT_TRUE(eventually([&] { return notify.upCount() == 1; }));
  JFlag* door = controller.subscribe("door", "CamHost", nullptr);
  ASSERT_TRUE(server.waitForLines(2));

  server.dropConnection();
  ASSERT_TRUE(eventually([&] { return notify.downCount() == 1; }));
  EXPECT_FALSE(controller.isLinkUp());

  // The next attempt comes after the 10 s retry period.
  ASSERT_TRUE(eventually([&] { return notify.upCount() == 2; }, 15000));
  ASSERT_TRUE(server.waitForLines(4));
  // The server keeps its lines across connections: two from the first link and two from the
  // second. The resent requests use the lower-case host and put "door" ahead of "pong", unlike the
  // order of subscribing.
  const std::vector<std::string> expected = {
      "subscribe(eventName=\"pong\")", "subscribe(hostName=\"CamHost\", eventName=\"door\")",
      "subscribe(hostName=\"camhost\", eventName=\"door\")", "subscribe(eventName=\"pong\")"};
  EXPECT_EQ(expected, server.lines());
  // The flag handed out before the loss still works on the new link; the caller need not subscribe
  // again.
  ASSERT_TRUE(server.sendLine("EVENT \"door\" DATA \"again\""));
  EXPECT_TRUE(eventually([&] { return isSet(door); }));
}

TEST_F(EventControllerTest, SilentServerCountsAsLostLink) {
  LinePeer server;
  RecordingNotify notify;
  JEventController controller("127.0.0.1", server.port(), 2000, true, &notify, &traceMask, "events");
  ASSERT_TRUE(controller.isLinkUp());
  // The clock starts after the controller is connected, a little later than its own 20 s count may
  // have begun, so the lower bound is 19 s. The 25 s limit leaves room above.
  const auto start = Clock::now();
  ASSERT_TRUE(eventually([&] { return notify.downCount() == 1; }, 25000));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(19000)) << "lost only after 20 s without a line";
  EXPECT_FALSE(controller.isLinkUp());
}

}  // namespace
