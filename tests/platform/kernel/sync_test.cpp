/*
 * Exercises events, semaphores, waits and handle duplication through the Windows calls, and reads
 * an object's state back with waits that have a timeout of zero. Such a probe is not neutral: when
 * it succeeds it resets an auto-reset event or takes one unit from a semaphore, so the order of
 * the checks within a test matters, and some objects are signalled again between steps. Tests with
 * several threads put a bound on their waits, so that a lost wake-up shows as a failure and not as
 * a hang.
 */
#include "platform/kernel/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "tests/support/KernelTest.h"

namespace {

// A bound for waits that should end at once; reaching it means the test failed.
constexpr DWORD kBound = 5000;

using SyncTest = KernelTest;

// A successful wait resets this event, so one signal satisfies one wait. The caller owns the
// handle.
HANDLE autoEvent(bool initialState = false) { return CreateEventA(nullptr, FALSE, initialState, nullptr); }
// Waits leave this event signalled until ResetEvent is called.
HANDLE manualEvent(bool initialState = false) { return CreateEventA(nullptr, TRUE, initialState, nullptr); }

TEST_F(SyncTest, WaitForAnyReturnsTheLowestSignalledIndex) {
  const struct {
    bool set[3];
    DWORD expected;
  } cases[] = {
      {{false, true, false}, WAIT_OBJECT_0 + 1}, {{true, true, true}, WAIT_OBJECT_0},
      {{false, true, true}, WAIT_OBJECT_0 + 1},  {{false, false, true}, WAIT_OBJECT_0 + 2},
      {{false, false, false}, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set[0] << c.set[1] << c.set[2]);
    OwnedHandle events[3] = {OwnedHandle(autoEvent(c.set[0])), OwnedHandle(autoEvent(c.set[1])),
                             OwnedHandle(autoEvent(c.set[2]))};
    // The wait needs a contiguous array of plain handles, while ownership stays with the events
    // array.
    const HANDLE handles[3] = {events[0], events[1], events[2]};
    // With all three set, index 0 is returned and only event 0 is reset, so the probes below must
    // still find events 1 and 2 signalled. When the result is WAIT_TIMEOUT, no index matches it
    // and nothing may have been taken.
    EXPECT_EQ(c.expected, WaitForMultipleObjects(3, handles, FALSE, 0));
    // Only the returned object was consumed.
    for (DWORD i = 0; i < 3; ++i)
      EXPECT_EQ(c.set[i] && WAIT_OBJECT_0 + i != c.expected, WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0)
          << "index " << i;
  }
}

TEST_F(SyncTest, WaitForAllAcquiresEverythingOrNothing) {
  // The event and the semaphore are ready from the start. Only the gate is missing, so it alone
  // decides whether the wait for all can complete.
  OwnedHandle event(autoEvent(true)), semaphore(CreateSemaphoreA(nullptr, 1, 5, nullptr)), gate(manualEvent());
  const HANDLE handles[3] = {event, semaphore, gate};
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(3, handles, TRUE, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0)) << "a failed wait for all must not consume";
  // The probe above reset the event, so it is signalled again. The semaphore still has its one
  // unit and needs nothing.
  ASSERT_TRUE(SetEvent(event));

  ASSERT_TRUE(SetEvent(gate));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(3, handles, TRUE, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(gate, 0)) << "manual reset stays signalled";
}

// A waiter for all that holds out for a missing object leaves the others to a waiter for any.
TEST_F(SyncTest, BlockedWaitForAllTakesNothingUntilComplete) {
  OwnedHandle event(autoEvent()), semaphore(CreateSemaphoreA(nullptr, 0, 1, nullptr));
  // The start value is none of the results a wait gives, so it can't be mistaken for one.
  std::atomic<DWORD> allResult{0xDEAD};
  std::thread waiter([&] {
    const HANDLE both[2] = {event, semaphore};
    allResult = WaitForMultipleObjects(2, both, TRUE, kBound);
  });
  // The semaphore is at 0, so the waiter for all can't complete and this signal must be left for
  // the wait below. That holds whether or not the other thread has already blocked.
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, kBound));
  // Both objects are now supplied, and nobody but the waiter for all competes for them. After the
  // join, the probes must find both used up.
  ASSERT_TRUE(SetEvent(event));
  ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  waiter.join();
  EXPECT_EQ(WAIT_OBJECT_0, allResult.load());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));
}

TEST_F(SyncTest, AutoResetEventWakesExactlyOneWaiterPerSet) {
  constexpr int kWaiters = 4;
  // Each waiter posts to woken once, so the maximum of kWaiters is enough for every post to fit.
  OwnedHandle event(autoEvent()), woken(CreateSemaphoreA(nullptr, 0, kWaiters, nullptr));
  std::atomic<int> satisfied{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event, kBound) == WAIT_OBJECT_0) ++satisfied;
      // The post follows the increment, so once the main thread has taken it, satisfied already
      // includes this waiter.
      ReleaseSemaphore(woken, 1, nullptr);
    });
  for (int i = 1; i <= kWaiters; ++i) {
    // The next signal is sent only after a waiter has reported the last one. Two signals in a row
    // on an auto-reset event would merge into one and leave a waiter without its wake-up.
    ASSERT_TRUE(SetEvent(event));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(woken, kBound));
    // The short wait gives a waiter woken by mistake time to report itself. It is expected to run
    // out on every round.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(woken, 20)) << "a second waiter woke for set " << i;
    EXPECT_EQ(i, satisfied.load());
  }
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
}

TEST_F(SyncTest, ManualResetEventReleasesEveryWaiterUntilReset) {
  OwnedHandle event(manualEvent());
  std::vector<std::thread> waiters;
  std::atomic<int> satisfied{0};
  // A thread may arrive before or after the event is set. Both orders end in success, since the
  // event stays signalled until the reset further down.
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] { satisfied += WaitForSingleObject(event, kBound) == WAIT_OBJECT_0; });
  ASSERT_TRUE(SetEvent(event));
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(3, satisfied.load());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
  ASSERT_TRUE(PulseEvent(event));  // nobody waits: nothing stays signalled
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
}

TEST_F(SyncTest, SemaphoreReleaseBeyondTheMaximumChangesNothing) {
  const struct {
    LONG initial, maximum, release;
    BOOL ok;
    DWORD error;
    LONG countAfter;
  } cases[] = {
      {0, 10, 1, TRUE, 0, 1},
      {0, 10, 10, TRUE, 0, 10},
      {0, 10, 11, FALSE, ERROR_TOO_MANY_POSTS, 0},
      {9, 10, 2, FALSE, ERROR_TOO_MANY_POSTS, 9},
      {2, 10, 0, FALSE, ERROR_INVALID_PARAMETER, 2},
  };
  // With 9 of 10 units present, releasing 2 would give 11, so the call fails and the count stays 9
  // rather than being raised to the maximum. Releasing 10 onto 0 just fits.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum << " +" << c.release);
    OwnedHandle semaphore(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr));
    LONG previous = -1;
    EXPECT_EQ(c.ok, ReleaseSemaphore(semaphore, c.release, &previous));
    if (c.ok)
      EXPECT_EQ(c.initial, previous);
    else
      EXPECT_EQ(c.error, GetLastError());
    // The count is measured by draining: each successful wait takes one unit, and the first
    // timeout means zero.
    LONG count = 0;
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++count;
    EXPECT_EQ(c.countAfter, count);
  }
}

TEST_F(SyncTest, CreateSemaphoreRejectsImpossibleCounts) {
  // The pairs stand for a negative start, a start above the maximum, and a maximum of zero.
  for (const auto& [initial, maximum] : {std::pair{-1, 5}, std::pair{6, 5}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << initial << "/" << maximum);
    EXPECT_EQ(0u, CreateSemaphoreA(nullptr, initial, maximum, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  }
}

TEST_F(SyncTest, NamedObjectsShareOneNamespaceWhileOpen) {
  OwnedHandle first(CreateEventA(nullptr, TRUE, FALSE, "kv.test.event"));
  ASSERT_NE(0u, first);
  // Creating and opening both return a valid handle, so the last error is the only sign of which
  // happened. It has to be read before another call can change it.
  EXPECT_EQ(ERROR_SUCCESS, GetLastError());
  OwnedHandle second(CreateEventA(nullptr, TRUE, FALSE, "kv.test.event"));
  ASSERT_NE(0u, second);
  EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_NE(static_cast<HANDLE>(first), static_cast<HANDLE>(second));
  // The two handles differ but lead to one object, so a signal through the first is visible
  // through the second.
  ASSERT_TRUE(SetEvent(first));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 0));

  // Events and semaphores share the namespace, so a name in use by one type can't be used to
  // create the other.
  EXPECT_EQ(0u, CreateSemaphoreA(nullptr, 0, 1, "kv.test.event"));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());

  // The handles are taken out of their owners before being closed, so that the owners don't close
  // them a second time at the end of the test.
  CloseHandle(first.release());
  CloseHandle(second.release());
  OwnedHandle again(CreateEventA(nullptr, TRUE, FALSE, "kv.test.event"));
  EXPECT_EQ(ERROR_SUCCESS, GetLastError()) << "the name ends with its last handle";
  // The old event was left signalled. Finding this one unsignalled shows that it is a new object
  // and not the old one reopened.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(again, 0));
}

TEST_F(SyncTest, TimeOutReturnsWaitTimeoutAfterTheTime) {
  OwnedHandle event(autoEvent());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  // At a scale of 100 the 3000 ms below last about 30 real milliseconds. The lower bound catches a
  // wait that ends early, the upper one a wait that ignores the scale.
  kvtest::setTimeScale(100);
  const HANDLE handles[2] = {event, event};
  const auto scaledStart = std::chrono::steady_clock::now();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, handles, FALSE, 3000));
  const auto elapsed = std::chrono::steady_clock::now() - scaledStart;
  EXPECT_GE(elapsed, std::chrono::milliseconds(30));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST_F(SyncTest, BadHandlesAndCountsFailTheWait) {
  OwnedHandle closed(autoEvent());
  const HANDLE stale = closed.release();
  ASSERT_TRUE(CloseHandle(stale));
  // The event starts signalled, so a case that lists it could succeed if the arguments weren't
  // checked first. None of the failing cases may reset it, because the last check of this test
  // still needs the signal.
  OwnedHandle event(autoEvent(true));
  const struct {
    const char* what;
    std::vector<HANDLE> handles;
    BOOL waitAll;
    DWORD error;
  } cases[] = {
      {"zero", {0}, FALSE, ERROR_INVALID_HANDLE},
      {"closed", {stale}, FALSE, ERROR_INVALID_HANDLE},
      {"closed after a signalled one", {event, stale}, FALSE, ERROR_INVALID_HANDLE},
      {"current process", {GetCurrentProcess()}, FALSE, ERROR_INVALID_HANDLE},
      {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event), FALSE, ERROR_INVALID_PARAMETER},
      {"one object twice, all", {event, event}, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the error stops one case from passing on the value left by the case before it.
    SetLastError(0);
    EXPECT_EQ(WAIT_FAILED,
              WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, 0));
    EXPECT_EQ(c.error, GetLastError());
  }
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(stale, 0));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_FALSE(SetEvent(stale));
  EXPECT_FALSE(CloseHandle(stale));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  const HANDLE twice[2] = {event, event};
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, twice, FALSE, 0)) << "twice in a wait for any is fine";
}

TEST_F(SyncTest, AnObjectOutlivesItsClosedHandleWhileWaitedOn) {
  const HANDLE event = autoEvent();
  HANDLE other = 0;
  ASSERT_TRUE(
      DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &other, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_NE(event, other);
  std::atomic<DWORD> result{0xDEAD};
  OwnedHandle started(manualEvent());
  std::thread waiter([&] {
    SetEvent(started);
    result = WaitForSingleObject(event, kBound);
  });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, kBound));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // lets the waiter block (either order is valid)
  // The waiter used this very handle. Closing it must neither end the wait nor destroy the object,
  // which the second handle still signals.
  ASSERT_TRUE(CloseHandle(event));
  ASSERT_TRUE(SetEvent(other));
  waiter.join();
  EXPECT_EQ(WAIT_OBJECT_0, result.load());
  ASSERT_TRUE(CloseHandle(other));
}

TEST_F(SyncTest, DuplicateHandleWorksInThisProcessOnly) {
  OwnedHandle event(autoEvent());
  HANDLE copy = 0;
  // The source process is not a valid handle, so the call fails and leaves the event open for the
  // next call.
  EXPECT_FALSE(DuplicateHandle(0x1234, event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  // DUPLICATE_CLOSE_SOURCE makes the call close the source handle, so its owner gives it up here.
  // Only the copy is left to close.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event.release(), GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE));
  OwnedHandle owned(copy);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(owned, 0));
}

}  // namespace
