// JTimerThread_test.cpp - the keep-alive worker against a recording owner, with a short period:
// pings only while the host is idle, the loss after two misses in a row, and skipped ticks while
// the owner's lock is busy.
#include "kvactivexctrl/kvmonitorcontroller/JTimerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "kvapi/kvutils/base/JError.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// Each test gives the worker a RecordingOwner, whose atomic members are the state that the
// worker's thread and the test's thread share. The test scripts the owner through pingsToFail,
// busy or requests, waits with eventually for a counter to move, and then checks which calls the
// worker made. The owner is declared before the worker, so it outlives it.
constexpr int kPeriodMs = 20;

class RecordingOwner : public JTimerThread::Owner {
 public:
  std::atomic<int> pings{0};
  std::atomic<int> failures{0};
  std::atomic<int> requests{0};
  std::atomic<int> pingsToFail{0};  // the next pings that fail
  std::atomic<bool> busy{false};
  std::atomic<int> ticksTried{0};

  // The try is counted even when the lock is refused, so a test can wait for ticks that do nothing
  // else.
  bool tryLockControl() override {
    ++ticksTried;
    return !busy;
  }
  void unlockControl() override {}
  int32_t requestsMade() override { return requests; }
  // The ping is counted before it can fail, so pings includes the misses. The error travels as a
  // pointer to a heap object, which the catcher must delete.
  void pingServer() override {
    ++pings;
    if (pingsToFail > 0) {
      --pingsToFail;
      throw new JTextError("no answer");
    }
  }
  void keepAliveFailed() override { ++failures; }
};

TEST(JTimerThread, TwoMissesInARowLoseTheLinkOnce) {
  ScopedLogCapture log{0xFFFFFFFFu, "%m %c"};
  RecordingOwner owner;
  // More failures than the test can use up, so no ping is answered: ping 1 is the first miss, ping
  // 2 the second and the loss.
  owner.pingsToFail = 1000;
  {
    JTimerThread worker(&owner, kPeriodMs);
    ASSERT_TRUE(eventually([&] { return owner.failures >= 1; }));
    const int pingsAtLoss = owner.pings;
    // Five periods are enough for a worker that still ran to ping again, which would raise the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * kPeriodMs));
    EXPECT_EQ(pingsAtLoss, owner.pings) << "the worker stops after the loss";
  }
  EXPECT_EQ(1, owner.failures);
  EXPECT_EQ(2, owner.pings);
  EXPECT_EQ(1u, log->linesContaining("iNoAnswer:1").size());
  EXPECT_TRUE(log->linesContaining("iNoAnswer:2").empty());
}

TEST(JTimerThread, AnAnsweredPingResetsTheMisses) {
  RecordingOwner owner;
  owner.pingsToFail = 1;
  JTimerThread worker(&owner, kPeriodMs);
  ASSERT_TRUE(eventually([&] { return owner.pings >= 4; }));
  // Ping 1 failed and answered pings followed, so this second miss starts a new count instead of
  // completing a pair.
  owner.pingsToFail = 1;
  ASSERT_TRUE(eventually([&] { return owner.pings >= 8; }));
  EXPECT_EQ(0, owner.failures);
}

TEST(JTimerThread, ABusyHostIsNotPinged) {
  RecordingOwner owner;
  JTimerThread worker(&owner, kPeriodMs);
  // More than four requests per tick keep the link alive on their own.
  for (int tick = 0; tick < 20; ++tick) {
    // A tick may fall between reading this count and raising requests. It ends the wait without
    // having seen the growth, which is why a few pings are tolerated below.
    const int before = owner.ticksTried;
    owner.requests += 10;
    ASSERT_TRUE(eventually([&] { return owner.ticksTried > before; }));
  }
  EXPECT_LE(owner.pings, 5) << "only ticks that raced with the counting may ping";
}

TEST(JTimerThread, ABusyLockSkipsTheTick) {
  RecordingOwner owner;
  // Set before the worker exists, so that even its first tick finds the lock refused.
  owner.busy = true;
  {
    JTimerThread worker(&owner, kPeriodMs);
    ASSERT_TRUE(eventually([&] { return owner.ticksTried >= 3; }));
  }
  EXPECT_EQ(0, owner.pings);
}

TEST(JTimerThread, DestructionEndsAWaitingWorkerAtOnce) {
  RecordingOwner owner;
  // With the full default period, a destructor that waited for the next tick would reach the limit
  // checked below.
  const auto start = std::chrono::steady_clock::now();
  { JTimerThread worker(&owner, JTimerThread::kPeriodMs); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(JTimerThread::kPeriodMs));
  EXPECT_EQ(0, owner.pings);
}

}  // namespace
