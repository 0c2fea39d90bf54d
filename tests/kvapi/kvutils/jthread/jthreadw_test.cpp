// Tests of the synchronisation wrappers: mutex, flag, semaphore, waitable timer, multi-object wait.
#include "kvapi/kvutils/jthread/jthreadw.h"

#include <gtest/gtest.h>

#include <chrono>

#include "kvapi/kvutils/base/JError.h"
#include "platform/kernel/test_hooks.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr DWORD kBoundMs = 10000;

TEST(JMutex, ReentrantOnOneThreadExclusiveAcrossThreads) {
  JMutex mutex;
  // Starts as true, so the first false result must have been written by the probe.
  bool otherGotIt = true;
  ScopedLogCapture capture;
  // Tries the lock on a thread of its own, since the owner would get it again. The join comes
  // before the result is read, and a lock that was obtained is released at once.
  auto tryFromOtherThread = [&] {
    struct Probe : JThread {
      Probe(JMutex& m, bool& got) : JThread("probe"), m(m), got(got) {}
      void run() override {
        got = m.tryLock();
        if (got) m.unlock();
      }
      JMutex& m;
      bool& got;
    } probe(mutex, otherGotIt);
    probe.start();
    probe.join();
    return otherGotIt;
  };
  {
    JAutoLock outer(mutex);
    EXPECT_TRUE(mutex.tryLock());  // again on the owning thread
    // Undoes the inner lock alone. The outer one still holds the mutex, so the other thread must
    // fail next.
    mutex.unlock();
    EXPECT_FALSE(tryFromOtherThread());
  }
  EXPECT_TRUE(tryFromOtherThread());
  try {
    JAutoLock held(mutex);
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(tryFromOtherThread()) << "JAutoLock unlocks when an exception leaves its scope";
}

TEST(JFlag, AutoResetIsConsumedByOneWaitManualStays) {
  // The first argument selects manual reset and the second the initial state: the automatic flag
  // starts set, the manual one unset.
  JFlag automatic(false, true), manual(true, false);
  automatic.wait();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(automatic.handle, 0));
  EXPECT_TRUE(manual.set());
  manual.wait();
  manual.wait();
  EXPECT_TRUE(manual.reset());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual.handle, 0));
}

TEST(JSemaphore, ReleaseReturnsThePreviousCountAndFailsBeyondTheMaximum) {
  ScopedLogCapture capture;
  // Starts at 0 with a maximum of 10. Two releases bring it to 2, and 9 more would make 11, so
  // that call fails and the count stays 2. Releasing 8 fills it to 10, the wait takes one, and the
  // last call reports 9.
  JSemaphore semaphore(0, 10);
  EXPECT_EQ(0, semaphore.release(1));
  EXPECT_EQ(1, semaphore.release(1));
  try {
    semaphore.release(9);
    FAIL() << "no error";
  } catch (JSysError* error) {
    EXPECT_STREQ("ReleaseSemaphore", error->function);
    EXPECT_EQ(ERROR_TOO_MANY_POSTS, error->code);
    delete error;
  }
  EXPECT_EQ(1u, capture->linesContaining("'ReleaseSemaphore'").size()) << "the THROW line";
  EXPECT_EQ(2, semaphore.release(8)) << "a failed release changes nothing";
  semaphore.wait();
  EXPECT_EQ(9, semaphore.release(1));
}

TEST(JWaitForMultipleObjects, ReturnsTheIndexInTheOrderGiven) {
  JFlag flag(true, false), stop(true, false), third(true, false), fourth(true, false);
  // The flags are manual-reset, so a wait does not consume the signal and stop can satisfy several
  // of the waits below.
  stop.set();
  EXPECT_EQ(WAIT_OBJECT_0 + 1, JWaitForMultipleObjects(&flag, &stop, false).wait());
  EXPECT_EQ(WAIT_OBJECT_0 + 1, JWaitForMultipleObjects(&third, &stop, &flag, false).wait());
  fourth.set();
  // An object given twice takes two positions, so fourth is found at index 3.
  EXPECT_EQ(WAIT_OBJECT_0 + 3, JWaitForMultipleObjects(&flag, &third, &third, &fourth, false).wait());
  JWaitableObject* array[] = {&fourth, &flag, &stop};
  // Both fourth and stop are set; the lowest index wins.
  EXPECT_EQ(WAIT_OBJECT_0, JWaitForMultipleObjects(3, array, false).wait());
  EXPECT_EQ(WAIT_OBJECT_0 + 1, JWaitForMultipleObjects(2, array + 1, false).wait());
  flag.set();
  // Waiting for all needs flag to be set as well, which is why it is set just above.
  EXPECT_EQ(WAIT_OBJECT_0, JWaitForMultipleObjects(std::vector<JWaitableObject*>{&flag, &stop, &fourth}, true).wait());
}

TEST(JWaitForMultipleObjects, EmptyVectorIsAnError) {
  ScopedLogCapture capture;
  try {
    // The constructor itself throws, so wait() is not reached with an empty list.
    JWaitForMultipleObjects waiter(std::vector<JWaitableObject*>{}, false);
    FAIL() << "no error";
  } catch (JTextError* error) {
    EXPECT_STREQ("empty vector!", error->text);
    delete error;
  }
}

class JWaitableTimerTest : public testing::Test {
 protected:
  // The time scale is shared by the whole process and is put back here even when an assertion ends
  // a test early.
  void TearDown() override { kvtest::setTimeScale(1); }
};

TEST_F(JWaitableTimerTest, FiresAfterTheDueTimeThenEveryPeriod) {
  constexpr double kScale = 10;  // one timer second is 100 ms
  kvtest::setTimeScale(kScale);
  JWaitableTimer timer(false);
  timer.setPeriod(1000);
  EXPECT_EQ(1000000u, timer.getPeriod().value);
  const auto start = std::chrono::steady_clock::now();
  timer.set(JTime(1000000));
  // Converts real time back to timer time: 100 real milliseconds count as 1000.
  const auto realMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() * kScale;
  };
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer.handle, kBoundMs));
    // A lower limit alone, since a busy machine may be late. The third tick must not come before
    // 2950 timer milliseconds, about 295 real ones.
    EXPECT_GE(realMs(), tick * 1000.0 - 50);
  }
  // The wait for the third tick consumed its signal, so none is left to poll.
  EXPECT_EQ(WAIT_TIMEOUT, timer.cancelAndPoll());
}

TEST_F(JWaitableTimerTest, FireSignalsAtOnceAndCancelAndPollConsumesIt) {
  JWaitableTimer timer(false);
  timer.setPeriod(JTime(2500000));
  EXPECT_EQ(2500, timer.period);
  // Due in an hour, so any signal seen below comes from fire().
  timer.set(JTime(3600000000ull));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer.handle, 0));
  timer.fire();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer.handle, kBoundMs));
  // Two calls without a wait between them leave a single signal, which one poll uses up.
  timer.fire();
  timer.fire();
  EXPECT_EQ(WAIT_OBJECT_0, timer.cancelAndPoll());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer.handle, 0));
}

}  // namespace
