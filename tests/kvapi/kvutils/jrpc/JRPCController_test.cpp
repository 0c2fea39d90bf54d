// Tests of JRPCController: link states and the owner's events on the queue thread, blocking
// connects that fail, disconnect and reconnect without a link-down, the generic calls, the
// parameter readers and the error texts.
#include "kvapi/kvutils/jrpc/JRPCController.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// The error text and the calling thread's id are taken while the callback runs, so an event can be
// examined later on the test thread without going back to the JError.
struct OwnerEvent {
  bool up;
  JRPCController* context;
  std::string error;
  DWORD threadId;
};

// The callbacks run on the controller's queue thread while the test thread reads, so both sides
// reach the recorded list under the mutex.
class RecordingOwner : public JRPCNotifyWithContext {
 public:
  void linkUp(JRPCController* context) override { record({true, context, "", GetCurrentThreadId()}); }
  void linkDown(JRPCController* context, JError* error) override {
    // Starting with an empty string means a link-down whose description writes nothing still gives
    // a terminated text.
    char text[1024] = "";
    describeError(error, text, sizeof text);
    record({false, context, text, GetCurrentThreadId()});
  }

  // Returns a copy made under the lock, so a test can index it while the queue thread is still
  // appending.
  std::vector<OwnerEvent> events() {
    std::lock_guard guard(mutex);
    return recorded;
  }
  // The count is the total since the owner was built, not the number of new events: a second wait
  // in the same test asks for 2, not 1. Events recorded before the call count too, because the
  // predicate is tested before sleeping. Returns false when kBoundMs runs out.
  bool waitForEvents(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return recorded.size() >= count; });
  }

 private:
  void record(OwnerEvent event) {
    std::lock_guard guard(mutex);
    recorded.push_back(std::move(event));
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<OwnerEvent> recorded;
};

class JRPCControllerTest : public ScaledTimeTest {
 protected:
  // As a fixture member the owner outlives the controller, which is a local of the test body, so a
  // late callback still finds it alive.
  RecordingOwner owner;
};

TEST_F(JRPCControllerTest, ANonBlockingConnectReportsLinkUpToTheOwnerOnTheQueueThread) {
  InProcessService peer;
  JRPCController controller(&owner, peer.port(), "127.0.0.1", 2500, false);
  EXPECT_EQ("JRPCController (JThreadedQueue<JRPCEventMsg>) 127.0.0.1:" + std::to_string(peer.port()),
            controller.linkEventThread().getName());
  EXPECT_EQ(0, controller.getLinkState());
  EXPECT_EQ(0, controller.connect());
  // A non-blocking connect may return before or after the link is up, so both 1 and 2 are accepted
  // here. The state is read once so that the printed value is the one that was tested.
  const int32_t state = controller.getLinkState();
  EXPECT_TRUE(state == 1 || state == 2) << state;
  ASSERT_TRUE(owner.waitForEvents(1));
  const OwnerEvent up = owner.events()[0];
  EXPECT_TRUE(up.up);
  EXPECT_EQ(&controller, up.context);
  EXPECT_EQ(controller.linkEventThread().threadId, up.threadId);
  // State 2 can be demanded now, because the link-up event has already been delivered.
  EXPECT_EQ(2, controller.getLinkState());
}

TEST_F(JRPCControllerTest, DisconnectAndAReplacingConnectReportNoLinkDown) {
  InProcessService peer;
  JRPCController controller(&owner, peer.port(), "127.0.0.1", 2500, true);
  EXPECT_EQ(0, controller.connect());  // blocking: connected on return, no link-up event
  EXPECT_EQ(2, controller.getLinkState());
  // Non-blocking mode makes the next connects report a link-up, which gives the test something to
  // wait for.
  controller.setBlocking(false);
  EXPECT_EQ(0, controller.rehash());  // replaces the connected client
  ASSERT_TRUE(owner.waitForEvents(1));
  controller.disconnect();
  EXPECT_EQ(0, controller.getLinkState());
  EXPECT_EQ(0, controller.connect());
  ASSERT_TRUE(owner.waitForEvents(2));
  // The queue keeps posting order: a link-down of either replaced client would stand before.
  const auto events = owner.events();
  // The exact count matters. The expected list is one link-up from rehash and one from the last
  // connect; a link-down for a dropped client would raise the count or take the place of
  // events[1].
  ASSERT_EQ(2u, events.size());
  EXPECT_TRUE(events[0].up);
  EXPECT_TRUE(events[1].up);
}

TEST_F(JRPCControllerTest, AFailedFirstConnectionReachesTheOwnerAsLinkDown) {
  JTCPSocket closed(nullptr, "closed");
  // Binding without listening reserves a port on which nobody accepts, so the connection attempt
  // fails and no other process can take the port meanwhile. The qualified name selects the bind of
  // JSocket.
  closed.JSocket::bind(loopback(0));
  JRPCController controller(&owner, closed.getLocalPort(), "127.0.0.1", 2500, false);
  // Success here means that the attempt was started; its failure arrives later as the event
  // awaited below.
  EXPECT_EQ(0, controller.connect());
  ASSERT_TRUE(owner.waitForEvents(1));
  const OwnerEvent down = owner.events()[0];
  EXPECT_FALSE(down.up);
  EXPECT_NE(std::string::npos, down.error.find("WSAConnect")) << down.error;
  EXPECT_EQ(controller.linkEventThread().threadId, down.threadId);
  EXPECT_EQ(0, controller.getLinkState());
}

TEST_F(JRPCControllerTest, ABlockingConnectThatTimesOutFailsWithoutAnEvent) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  // A listener with a backlog of 0 and its queue filled answers no further connection request.
  const auto listener = loopbackListener(nullptr, 0);
  // Probes that connect are kept alive here, so their connections go on filling the listener's
  // queue.
  std::vector<std::unique_ptr<JTCPSocket>> queued;
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto probe = std::make_unique<JTCPSocket>(nullptr, "probe");
    // Short, because the probe that finds the queue full has to sit out this whole time.
    probe->setConnectTimeout(200);
    JError* error = raisedBy([&] { probe->connect(loopback(listener->getLocalPort())); });
    // The first probe that fails shows that the queue is full, so the controller's own attempt
    // must now run into its timeout. The raised error belongs to the test, which deletes it.
    if (error) {
      delete error;
      JRPCController controller(&owner, listener->getLocalPort(), "127.0.0.1", 300, true);
      const auto start = Clock::now();
      EXPECT_EQ(-1, controller.connect());
      // The controller waits 300 ms; accepting 280 allows for coarse timers.
      EXPECT_GE(elapsedMs(start), 280);
      EXPECT_EQ(0, controller.getLinkState());
      // The failed connect leaves no usable client behind, so a call fails just as it does before
      // the first connect.
      EXPECT_EQ(-1, controller.setParams("a=1"));
      EXPECT_TRUE(owner.events().empty());
      EXPECT_FALSE(capture->linesContaining("Exception CATCH|Time out!").empty());
      return;
    }
    queued.push_back(std::move(probe));
  }
  // Reached when all 16 probes connected: the full queue could not be produced, so there is
  // nothing to judge and the test is skipped rather than failed.
  GTEST_SKIP() << "the system queued " << queued.size() << " connections on a backlog of 0";
}

TEST_F(JRPCControllerTest, SetParamsAndGetParamsTalkToTheServer) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  InProcessService peer;
  JRPCController controller(&owner, peer.port(), "127.0.0.1", 2500, true);
  // Starts as null so that the failed getParams below can be seen to leave it alone.
  char* out = nullptr;
  EXPECT_EQ(-1, controller.setParams("port=31337"));  // no client yet
  EXPECT_EQ(-1, controller.getParams(out));
  EXPECT_EQ(nullptr, out);

  ASSERT_EQ(0, controller.connect());
  EXPECT_EQ(0, controller.setParams("port=31337, host=\"cam\""));
  EXPECT_EQ(1u, capture->linesContaining("Processing request: 'setParams(port=31337, host=\"cam\")'.").size());
  ASSERT_EQ(0, controller.getParams(out));
  // A successful getParams hands over a new[] array that the caller must free. The smart pointer
  // takes it at once, so a failing check further down does not leak it.
  const std::unique_ptr<char[]> owned(out);
  // The host comes first although port was sent first: the text is rebuilt from the stored
  // parameters and is not an echo of the request.
  EXPECT_STREQ("host=\"cam\", port=31337", out);
  EXPECT_EQ(1u, capture->linesContaining("Processing request: 'getParams(nop=0)'.").size());
  EXPECT_EQ(-1, controller.setParams("port="));  // answered FAILED: logged and -1
}

TEST(JRPCControllerReaders, ReadOneValueOfAParameterText) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  int32_t integer = -1;
  EXPECT_EQ(0, JRPCController::readIntParam("port", "host=\"a\", port=31337", integer));
  EXPECT_EQ(31337, integer);
  // Back to a value that no parameter text here contains, so an unwanted write by the failing
  // reads would show.
  integer = -1;
  EXPECT_EQ(-1, JRPCController::readIntParam("missing", "port=31337", integer));
  EXPECT_EQ(-1, integer);
  EXPECT_TRUE(capture->linesContaining("Exception CATCH").empty());  // a missing name is not logged
  EXPECT_EQ(-1, JRPCController::readIntParam("port", "port=", integer));
  // The count so far is the baseline: the next failure, a text that is no number, must add log
  // lines of its own.
  const size_t afterSyntaxError = capture->linesContaining("Exception CATCH").size();
  EXPECT_GT(afterSyntaxError, 0u);
  EXPECT_EQ(-1, JRPCController::readIntParam("name", "name=\"abc\"", integer));
  EXPECT_GT(capture->linesContaining("Exception CATCH").size(), afterSyntaxError);
  EXPECT_EQ(-1, integer);

  double real = 0;
  // A whole number is accepted where a double is wanted.
  EXPECT_EQ(0, JRPCController::readDoubleParam("n", "n=5", real));
  EXPECT_EQ(5.0, real);
  bool flag = false;
  EXPECT_EQ(0, JRPCController::readBoolParam("on", "on=\"on\"", flag));
  EXPECT_TRUE(flag);
  char* text = nullptr;
  EXPECT_EQ(0, JRPCController::readStringParam("s", "s=\"x y\"", text));
  // The string reader also returns a new[] array owned by the caller.
  const std::unique_ptr<char[]> owned(text);
  EXPECT_STREQ("x y", text);
  char* untouched = nullptr;
  EXPECT_EQ(-1, JRPCController::readStringParam("t", "s=\"x y\"", untouched));
  EXPECT_EQ(nullptr, untouched);
}

TEST_F(JRPCControllerTest, KeepsTheLastFiveErrorTextsNewestFirst) {
  // No owner and no connect: the error texts work without a link.
  JRPCController controller(nullptr, 31337, "localhost", 2500, false);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ("error " + std::to_string(i), controller.pushErrorText("error %d", i));
  // Six texts go in and five are kept, so "error 1" has been pushed out. The pops give 6, 5, 4, 3,
  // 2, and then an empty string marks the end.
  for (int i = 6; i >= 2; --i) EXPECT_EQ("error " + std::to_string(i), controller.popErrorText());
  EXPECT_EQ("", controller.popErrorText());
}

}  // namespace
