// Tests of EventManagerController against a fake event server on loopback: the requests of the
// subscription operations, events reaching the event sink once and in order, the link changes
// reaching the link sink on its own thread, and the results without a connection.
#include "controls/EventManagerCtrl/internal/EventManagerController.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/EventManagerCtrl/internal/EventNotifier.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

struct Received {
  std::string name;
  std::string data;
  uint32_t context;
  std::thread::id thread;
};

struct LinkChange {
  bool up;
  std::string error;
  std::thread::id thread;
};

// Both sinks of the controller, recording what they are handed.
class RecordingSinks : public EventNotifier, public JRPCNotifyWithContext {
 public:
  void notifyEvent(const char* eventName, const char* eventData, uint32_t context) override {
    {
      std::lock_guard guard(mutex);
      events.push_back({eventName, eventData, context, std::this_thread::get_id()});
    }
    if (std::string(eventData) == "throw") throw new JTextError("sink refuses", __FILE__, __LINE__);
  }
  void linkUp(JRPCController*) override {
    std::lock_guard guard(mutex);
    links.push_back({true, "", std::this_thread::get_id()});
  }
  void linkDown(JRPCController*, JError* error) override {
    char text[1024] = "";
    describeError(error, text, sizeof text);
    std::lock_guard guard(mutex);
    links.push_back({false, text, std::this_thread::get_id()});
  }
  std::vector<Received> receivedEvents() {
    std::lock_guard guard(mutex);
    return events;
  }
  std::vector<LinkChange> linkChanges() {
    std::lock_guard guard(mutex);
    return links;
  }

 private:
  std::mutex mutex;
  std::vector<Received> events;
  std::vector<LinkChange> links;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort() {
  uint32_t mask = 0;
  return loopbackListener(&mask)->getLocalPort();
}

class EventManagerControllerTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    server = std::make_unique<LinePeer>();
    controller = std::make_unique<EventManagerController>(&sinks, &sinks, 77);
    controller->setHost("127.0.0.1");
    controller->setPort(server->port());
  }
  void TearDown() override {
    controller.reset();
    server.reset();
    SocketTest::TearDown();
  }
  void connectBlocking() {
    controller->setBlocking(true);
    ASSERT_EQ(0, controller->connect());
    ASSERT_EQ(2, controller->getLinkState());
    ASSERT_TRUE(server->waitForLines(1));
  }
  // Sends the event lines, then waits until the sink has `count` events in all.
  void deliver(const std::vector<std::string>& lines, size_t count) {
    for (const std::string& line : lines) ASSERT_TRUE(server->sendLine(line));
    ASSERT_TRUE(eventually([&] { return sinks.receivedEvents().size() >= count; }));
  }

  RecordingSinks sinks;
  std::unique_ptr<LinePeer> server;
  std::unique_ptr<EventManagerController> controller;
};

TEST_F(EventManagerControllerTest, StartsWithTheEventServiceDefaults) {
  EventManagerController fresh(nullptr, nullptr, 0);
  EXPECT_EQ("localhost", fresh.getHost());
  EXPECT_EQ(8001, fresh.getPort());
  EXPECT_EQ(5000, fresh.getTimeOut());
  EXPECT_FALSE(fresh.getBlocking());
  EventManagerController given("events.site", 9100, 700, nullptr, nullptr, 0);
  EXPECT_EQ("events.site", given.getHost());
  EXPECT_EQ(9100, given.getPort());
  EXPECT_EQ(700, given.getTimeOut());
}

TEST_F(EventManagerControllerTest, WithoutAnEventClientNothingIsSent) {
  const auto check = [&] {
    EXPECT_EQ(0, controller->getLinkState());
    EXPECT_EQ(0u, controller->subscribe("door"));
    EXPECT_EQ(0u, controller->subscribeEx("door", "CamHost"));
    EXPECT_EQ(-1, controller->unsubscribe(1));
    EXPECT_EQ(-1, controller->signal("door", "open"));
  };
  check();
  connectBlocking();
  controller->disconnect();
  check();
  EXPECT_EQ(1u, server->lines().size()) << "only the connection's own pong subscription";
}

TEST_F(EventManagerControllerTest, ParameterCallsAreNotSupported) {
  testing::internal::CaptureStderr();
  char* out = nullptr;
  EXPECT_EQ(-1, controller->setParams("a=1"));
  EXPECT_EQ(-1, controller->getParams(out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("setParams not useful in EventManagerController\nsetParams not useful in EventManagerController\n",
            testing::internal::GetCapturedStderr());
}

TEST_F(EventManagerControllerTest, SubscriptionOperationsSendTheirRequests) {
  connectBlocking();
  const uint32_t any = controller->subscribe("door");
  const uint32_t hosted = controller->subscribeEx("door", "CamHost");
  const uint32_t empty = controller->subscribeEx("window", "");
  EXPECT_NE(0u, any);
  EXPECT_NE(0u, hosted);
  EXPECT_NE(any, hosted);
  EXPECT_NE(0u, empty);
  EXPECT_EQ(0, controller->signal("door", "open"));
  EXPECT_EQ(0, controller->signal("door", nullptr));
  EXPECT_EQ(0, controller->signal("door", ""));
  EXPECT_EQ(0, controller->unsubscribe(hosted));
  EXPECT_EQ(0, controller->unsubscribe(hosted)) << "an unknown identifier does nothing";
  ASSERT_TRUE(server->waitForLines(8));
  const std::vector<std::string> expected = {"subscribe(eventName=\"pong\")",
                                             "subscribe(eventName=\"door\")",
                                             "subscribe(hostName=\"CamHost\", eventName=\"door\")",
                                             "subscribe(eventName=\"window\")",
                                             "send(eventData=\"open\", eventName=\"door\")",
                                             "send(eventName=\"door\")",
                                             "send(eventData=\"\", eventName=\"door\")",
                                             "unsubscribe(hostName=\"camhost\", eventName=\"door\")"};
  EXPECT_EQ(expected, server->lines());
}

TEST_F(EventManagerControllerTest, ReceivedEventsReachTheSinkOnceInOrderOnTheEventThread) {
  connectBlocking();
  controller->subscribe("door");
  controller->subscribeEx("door", "CamHost");  // a second match of the same event
  controller->subscribe("alarm");
  deliver({"EVENT \"door\" DATA \"open\"", "EVENT \"ignored\" DATA \"x\"", "EVENT \"alarm\" DATA \"\"",
           "EVENT \"door\" DATA \"closed\""},
          3);
  // A signalled event of a subscribed name comes back as well.
  EXPECT_EQ(0, controller->signal("alarm", "local"));
  ASSERT_TRUE(eventually([&] { return sinks.receivedEvents().size() == 4; }));
  const std::vector<Received> events = sinks.receivedEvents();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"door", "open"}, {"alarm", ""}, {"door", "closed"}, {"alarm", "local"}};
  ASSERT_EQ(expected.size(), events.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].first, events[i].name);
    EXPECT_EQ(expected[i].second, events[i].data);
    EXPECT_EQ(77u, events[i].context);
    EXPECT_NE(std::this_thread::get_id(), events[i].thread);
  }
}

TEST_F(EventManagerControllerTest, AnErrorOfTheEventSinkIsLoggedAndTheNextEventStillArrives) {
  connectBlocking();
  controller->subscribe("door");
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  deliver({"EVENT \"door\" DATA \"throw\"", "EVENT \"door\" DATA \"after\""}, 2);
  EXPECT_EQ("after", sinks.receivedEvents()[1].data);
  EXPECT_EQ(1u, capture->linesContaining("Exception CATCH|").size());
}

TEST_F(EventManagerControllerTest, DestructionEndsEveryThreadOfTheController) {
  connectBlocking();
  controller.reset();
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  for (const auto& record : running) {
    EXPECT_EQ(std::string::npos, record.name.find("EventManagerController")) << record.name;
    EXPECT_EQ(std::string::npos, record.name.find("JEventController")) << record.name;
  }
}

TEST_F(EventManagerControllerTest, ANonBlockingConnectReportsTheLinkThroughTheLinkSink) {
  EXPECT_EQ(0, controller->connect());
  // Connecting until the client's monitor reports, which may already have happened.
  const int32_t state = controller->getLinkState();
  EXPECT_TRUE(state == 1 || state == 2) << state;
  ASSERT_TRUE(eventually([&] { return sinks.linkChanges().size() == 1; }));
  EXPECT_EQ(2, controller->getLinkState());
  EXPECT_TRUE(sinks.linkChanges()[0].up);

  // The event thread runs: a received event reaches the sink.
  controller->subscribe("door");
  ASSERT_TRUE(server->waitForLines(2));
  deliver({"EVENT \"door\" DATA \"open\""}, 1);

  server->dropConnection();
  ASSERT_TRUE(eventually([&] { return sinks.linkChanges().size() == 2; }));
  const std::vector<LinkChange> changes = sinks.linkChanges();
  EXPECT_FALSE(changes[1].up);
  EXPECT_FALSE(changes[1].error.empty());
  EXPECT_EQ(changes[0].thread, changes[1].thread) << "one link notification thread";
  EXPECT_NE(std::this_thread::get_id(), changes[1].thread);
  EXPECT_NE(sinks.receivedEvents()[0].thread, changes[1].thread);
  EXPECT_EQ(0, controller->getLinkState());
}

TEST_F(EventManagerControllerTest, ABlockingConnectToNoServerFailsButKeepsTheClient) {
  controller->setPort(closedPort());
  controller->setBlocking(true);
  ScopedLogCapture capture;
  EXPECT_EQ(-1, controller->connect());
  EXPECT_EQ(0, controller->getLinkState());
  EXPECT_NE(0u, controller->subscribe("door")) << "the event client is kept";
  EXPECT_EQ(0, controller->signal("door", "local"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(sinks.receivedEvents().empty()) << "no event thread runs after a failed blocking connect";
}

TEST_F(EventManagerControllerTest, ASecondConnectStartsAfreshWithoutTheSubscriptions) {
  connectBlocking();
  const uint32_t door = controller->subscribe("door");
  ASSERT_TRUE(server->waitForLines(2));
  EXPECT_EQ(0, controller->rehash());
  EXPECT_EQ(2, controller->getLinkState());
  ASSERT_TRUE(server->waitForConnections(2));
  ASSERT_TRUE(server->waitForLines(3));
  EXPECT_EQ(0, controller->unsubscribe(door)) << "the old identifier is unknown now";
  controller->subscribe("alarm");
  ASSERT_TRUE(server->waitForLines(4));
  const std::vector<std::string> expected = {"subscribe(eventName=\"pong\")", "subscribe(eventName=\"door\")",
                                             "subscribe(eventName=\"pong\")", "subscribe(eventName=\"alarm\")"};
  EXPECT_EQ(expected, server->lines());
  deliver({"EVENT \"door\" DATA \"dropped\"", "EVENT \"alarm\" DATA \"kept\""}, 1);
  ASSERT_EQ(1u, sinks.receivedEvents().size());
  EXPECT_EQ("alarm", sinks.receivedEvents()[0].name);
}

}  // namespace
