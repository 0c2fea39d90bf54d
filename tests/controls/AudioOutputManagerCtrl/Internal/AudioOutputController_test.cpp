// Tests of AudioOutputController against a fake audio output equipment on loopback: the queued
// requests' exact lines and order, refusal without a link, flush, dropping at destruction,
// failures that are only logged, a full queue, and the synchronous statistics call.
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputController.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "tests/peers/ScriptedService.h"
#include "tests/support/LogCapture.h"

namespace {

class AudioOutputControllerTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    equipment = std::make_unique<ScriptedService>();
  }
  void TearDown() override {
    controller.reset();
    equipment.reset();
    SocketTest::TearDown();
  }
  // A controller with a blocking link to the equipment.
  void connect(int32_t timeOut = 2000) {
    controller = std::make_unique<AudioOutputController>(nullptr, equipment->peer.port(), "127.0.0.1", timeOut, true);
    ASSERT_EQ(0, controller->connect());
  }

  std::unique_ptr<ScriptedService> equipment;
  std::unique_ptr<AudioOutputController> controller;
};

TEST_F(AudioOutputControllerTest, QueuedRequestsReachTheEquipmentInOrder) {
  connect();
  EXPECT_EQ("Base Controller", controller->getName());
  controller->setName("127.0.0.1:10001");
  EXPECT_EQ("127.0.0.1:10001", controller->getName());

  EXPECT_EQ(0, controller->setNetSource("udp", "10.0.0.5", 5004));
  EXPECT_EQ(0, controller->setHardSource(2, "line in"));
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(0, controller->setFileSource(("c:\\sound\\" + std::to_string(i) + ".mp3").c_str()));
  EXPECT_EQ(0, controller->setParams("volume=5, mute=false"));
  EXPECT_EQ(0, controller->resetSource());
  controller->flush();
  EXPECT_EQ((std::vector<std::string>{
                "setNetSource(proto=\"udp\", host=\"10.0.0.5\", port=5004)",
                "setHardSource(cardNumber=2, connector=\"line in\")",
                "setFileSource(fileSource=\"c:\\\\sound\\\\1.mp3\")",
                "setFileSource(fileSource=\"c:\\\\sound\\\\2.mp3\")",
                "setFileSource(fileSource=\"c:\\\\sound\\\\3.mp3\")",
                "setFileSource(fileSource=\"c:\\\\sound\\\\4.mp3\")",
                "setFileSource(fileSource=\"c:\\\\sound\\\\5.mp3\")",
                "setParams(volume=5, mute=false)",
                "resetSource()",
            }),
            equipment->peer.lines());
}

TEST_F(AudioOutputControllerTest, WithoutALinkRequestsAreRefused) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  JTCPSocket closed(nullptr, "closed");
  closed.JSocket::bind(loopback(0));
  AudioOutputController unlinked(nullptr, closed.getLocalPort(), "127.0.0.1", 2000, false);
  const auto refuseAll = [&] {
    EXPECT_NE(2, unlinked.getLinkState());
    EXPECT_EQ(-1, unlinked.setNetSource("udp", "10.0.0.5", 5004));
    EXPECT_EQ(-1, unlinked.setHardSource(1, "mic"));
    EXPECT_EQ(-1, unlinked.setFileSource("a.mp3"));
    EXPECT_EQ(-1, unlinked.setParams("a=1"));
    EXPECT_EQ(-1, unlinked.resetSource());
    char untouched[] = "untouched";
    char* out = untouched;
    EXPECT_EQ(-1, unlinked.getStat(out));
    EXPECT_EQ(untouched, out);
  };
  refuseAll();                       // before connect
  EXPECT_EQ(0, unlinked.connect());  // connecting (state 1) until the attempt fails (state 0)
  refuseAll();
  unlinked.flush();
  EXPECT_TRUE(capture->linesContaining("AudioOutputController|").empty());
}

TEST_F(AudioOutputControllerTest, FlushReturnsOnlyAfterTheQueuedCallsFinished) {
  connect();
  equipment->answerWith("OK ", 150);
  for (const char* file : {"a.mp3", "b.mp3", "c.mp3"}) ASSERT_EQ(0, controller->setFileSource(file));
  const auto start = Clock::now();
  controller->flush();
  EXPECT_GE(elapsedMs(start), 400);  // three answers, 150 ms each
  EXPECT_EQ(3u, equipment->peer.lines().size());
}

TEST_F(AudioOutputControllerTest, DestructionDropsTheRequestsStillQueued) {
  connect(300);
  equipment->answerWith(std::nullopt);  // the first call waits for its time-out
  for (const char* file : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) ASSERT_EQ(0, controller->setFileSource(file));
  ASSERT_TRUE(equipment->peer.waitForLines(1));
  controller.reset();
  EXPECT_EQ((std::vector<std::string>{"setFileSource(fileSource=\"a.mp3\")"}), equipment->peer.lines());
}

TEST_F(AudioOutputControllerTest, FailedQueuedCallsAreLoggedAndTheWorkerGoesOn) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  connect();
  equipment->answerWith("FAILED no such connector");
  EXPECT_EQ(0, controller->setHardSource(9, "aux"));
  EXPECT_EQ(0, controller->setParams("volume=x"));
  EXPECT_EQ(0, controller->resetSource());
  controller->flush();
  EXPECT_EQ(3u, equipment->peer.lines().size());
  EXPECT_EQ(3u, capture->linesContaining("Exception CATCH|FAILED no such connector").size());

  equipment->peer.dropConnection();  // accepted while linked, sent after the loss: logged only
  EXPECT_EQ(0, controller->setFileSource("late.mp3"));
  controller->flush();
  EXPECT_GE(capture->linesContaining("Exception CATCH|").size(), 4u);
}

TEST_F(AudioOutputControllerTest, AFullQueueMakesThePosterRetry) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  connect(200);
  equipment->answerWith(std::nullopt);  // every call waits for its time-out
  ASSERT_EQ(0, controller->setFileSource("first.mp3"));
  ASSERT_TRUE(equipment->peer.waitForLines(1));  // the worker is busy: the next ones wait
  for (int i = 0; i < AudioOutputController::kQueueLimit; ++i) ASSERT_EQ(0, controller->resetSource());
  const auto start = Clock::now();
  EXPECT_EQ(0, controller->setFileSource("over.mp3"));  // room once the first call timed out
  EXPECT_LT(elapsedMs(start), kBoundMs);
  const auto warnings = capture->linesContaining("JThreadedQueue::postMsg() failed (");
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(std::string::npos, warnings[0].line.find(") in AudioOutputController. Retrying...")) << warnings[0].line;
  controller.reset();  // drops the rest
}

TEST_F(AudioOutputControllerTest, GetStatAsksSynchronously) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  connect();
  equipment->answerWith("OK Playing=true, Source=\"udp\"");
  char* out = nullptr;
  ASSERT_EQ(0, controller->getStat(out));
  const std::unique_ptr<char[]> owned(out);
  EXPECT_STREQ("Playing=true, Source=\"udp\"", out);
  EXPECT_EQ((std::vector<std::string>{"getStat(nop=0)"}), equipment->peer.lines());

  equipment->answerWith("FAILED busy");
  char* untouched = nullptr;
  EXPECT_EQ(-1, controller->getStat(untouched));
  EXPECT_EQ(nullptr, untouched);
  EXPECT_EQ(1u, capture->linesContaining("Exception CATCH|FAILED busy").size());
}

// An owner that records the thread and context of each link-up.
class LinkOwner : public JRPCNotifyWithContext {
 public:
  void linkUp(JRPCController* context) override {
    std::lock_guard guard(mutex);
    ups.push_back({context, GetCurrentThreadId()});
    changed.notify_all();
  }
  void linkDown(JRPCController*, JError*) override {}
  bool waitForLinkUp() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return !ups.empty(); });
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<JRPCController*, DWORD>> ups;
};

class AudioOutputControllerLinkTest : public ScaledTimeTest {};

TEST_F(AudioOutputControllerLinkTest, ALinkUpReachesTheOwnerOnTheLinkEventThread) {
  ScriptedService equipment;
  LinkOwner owner;
  AudioOutputController controller(&owner, equipment.peer.port(), "127.0.0.1", 2000, false);
  ASSERT_EQ(0, controller.connect());
  ASSERT_TRUE(owner.waitForLinkUp());
  EXPECT_EQ(&controller, owner.ups[0].first);
  EXPECT_EQ(controller.linkEventThread().threadId, owner.ups[0].second);
  EXPECT_EQ(2, controller.getLinkState());
  EXPECT_EQ(0, controller.setFileSource("after-link-up.mp3"));
  controller.flush();
  EXPECT_EQ((std::vector<std::string>{"setFileSource(fileSource=\"after-link-up.mp3\")"}), equipment.peer.lines());
}

}  // namespace
