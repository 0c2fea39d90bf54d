/*
 * Checks threads started through _beginthreadex: exit codes, handles, ids, suspend counts,
 * priorities and the calls that must fail. start creates the thread, and a Shared passed as its
 * argument carries an event and atomics between it and the test. The Shared lives on the test's
 * stack, so the thread has to end before the test leaves that scope, which is why tests wait on
 * the thread handle last or close to it. Waits for something that must happen are limited by
 * kBound, so a hang becomes a failure.
 */
#include "platform/kernel/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "tests/support/KernelTest.h"

namespace {

constexpr DWORD kBound = 5000;  // reaching it means the test failed

using ThreadTest = KernelTest;

// Starts `function(arg)` on a layer thread; returns its handle.
HANDLE start(ThreadStartRoutine function, void* arg, unsigned flags = 0, unsigned* id = nullptr) {
  // A handle of 0 means that no thread was created, so callers compare the result with 0.
  return static_cast<HANDLE>(_beginthreadex(nullptr, 0, function, arg, flags, id));
}

// What a test shares with its thread, passed as the thread's argument.
struct Shared {
  // Manual reset, initially unsignalled: once set it stays set, so it makes no difference whether
  // the waiter arrives before or after SetEvent.
  OwnedHandle gate{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<bool> unwound{false};
  std::atomic<int> steps{0};
  std::atomic<bool> stop{false};
  std::atomic<DWORD> id{0};
};

Shared& shared(void* arg) { return *static_cast<Shared*>(arg); }

// Records that its destructor ran, which tells whether leaving the thread unwound the frame that
// held it.
struct Sentinel {
  explicit Sentinel(std::atomic<bool>* destroyed) : destroyed(destroyed) {}
  ~Sentinel() { *destroyed = true; }
  std::atomic<bool>* destroyed;
};

TEST_F(ThreadTest, ExitCodeIsStillActiveWhileRunningThenTheThreadsCode) {
  const struct {
    const char* what;
    ThreadStartRoutine function;
    DWORD expected;
    bool unwinds;
  } cases[] = {
      {"return",
       [](void* arg) -> unsigned {
         // Holds the thread until the test has seen STILL_ACTIVE and the timed-out poll; without
         // the gate it could end first.
         WaitForSingleObject(shared(arg).gate, kBound);
         return 7;
       },
       7, false},
      {"ExitThread",
       [](void* arg) -> unsigned {
         WaitForSingleObject(shared(arg).gate, kBound);
         // Only this case creates a Sentinel, so in the other two unwound stays false because
         // nothing sets it.
         Sentinel local(&shared(arg).unwound);
         ExitThread(42);
       },
       42, true},
      {"_endthreadex",
       [](void* arg) -> unsigned {
         WaitForSingleObject(shared(arg).gate, kBound);
         _endthreadex(0xFFFFFFF0u);
       },
       0xFFFFFFF0u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Shared for each case starts with an unsignalled gate and a cleared flag.
    Shared state;
    OwnedHandle thread(start(c.function, &state));
    ASSERT_NE(0u, thread);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));
    SetEvent(state.gate);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(c.expected, code);
    EXPECT_EQ(c.unwinds, state.unwound.load()) << "ExitThread unwinds the stack";
  }
}

TEST_F(ThreadTest, HandleStaysSignalledAfterTheEndUntilClosed) {
  // A plain HANDLE, because the test closes it itself and then uses the closed value.
  const HANDLE thread = start([](void*) -> unsigned { return 0; }, nullptr);
  ASSERT_NE(0u, thread);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "a second join is harmless";
  OwnedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  const HANDLE both[2] = {event, thread};
  // The event at index 0 is unsignalled, so the result names index 1, the thread.
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 0));
  ASSERT_TRUE(CloseHandle(thread));
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(thread, 0));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(ThreadTest, IdsMatchBetweenCreatorThreadAndHandle) {
  Shared state;
  unsigned id = 0;
  OwnedHandle thread(start(
      [](void* arg) -> unsigned {
        shared(arg).id = GetCurrentThreadId();
        return 0;
      },
      &state, 0, &id));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
  EXPECT_NE(0u, id);
  EXPECT_EQ(id, state.id.load());
  EXPECT_EQ(id, GetThreadId(thread));
  EXPECT_NE(id, GetCurrentThreadId());
  // GetCurrentThread returns a pseudo handle that stands for the calling thread; the id lookup has
  // to resolve it as well as real handles.
  EXPECT_EQ(GetCurrentThreadId(), GetThreadId(GetCurrentThread()));
  EXPECT_NE(0u, GetCurrentProcessId());
  EXPECT_EQ(0u, GetThreadId(0x7FFFFFF0u));
}

// The main thread was not started by the layer; a real handle to it still works.
TEST_F(ThreadTest, ThreadNotStartedByTheLayerHasAWaitableHandle) {
  HANDLE self = 0;
  // Duplicating the pseudo handle makes a real one, which keeps naming this thread whichever
  // thread uses it.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  OwnedHandle owned(self);
  EXPECT_EQ(GetCurrentThreadId(), GetThreadId(owned));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(owned, 0));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(owned, &code));
  EXPECT_EQ(STILL_ACTIVE, code);

  HANDLE other = 0;
  // The duplicate has to be made inside the new thread, since the pseudo handle means whoever
  // calls. The join makes it correct to read the plain variable other afterwards.
  std::thread foreign([&] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &other, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  });
  foreign.join();
  OwnedHandle ended(other);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended, kBound)) << "signalled at the end of that thread";
}

TEST_F(ThreadTest, CreateSuspendedRunsNothingUntilResumed) {
  Shared state;
  OwnedHandle thread(start(
      [](void* arg) -> unsigned {
        SetEvent(shared(arg).gate);
        return 0;
      },
      &state, CREATE_SUSPENDED));
  ASSERT_NE(0u, thread);
  // A running thread would set the gate at once, so 50 ms without a signal shows that its function
  // has not started.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(state.gate, 50));
  // ResumeThread returns the count before the call: 1 means it was suspended once and now runs.
  EXPECT_EQ(1u, ResumeThread(thread));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
  // The gate is set before the thread returns, so no waiting time is needed here.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(state.gate, 0));
}

TEST_F(ThreadTest, SuspendedSleeperMakesNoProgressUntilResumed) {
  Shared state;
  std::atomic<int>& steps = state.steps;
  OwnedHandle thread(start(
      [](void* arg) -> unsigned {
        while (!shared(arg).stop) {
          ++shared(arg).steps;
          Sleep(1);
        }
        return 0;
      },
      &state));
  while (steps < 3) std::this_thread::yield();

  // SuspendThread returns the previous count, so the two calls give 0 and 1 and leave the count at
  // 2.
  EXPECT_EQ(0u, SuspendThread(thread));
  EXPECT_EQ(1u, SuspendThread(thread));
  const int atSuspend = steps;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // it would have taken many steps
  EXPECT_LE(steps, atSuspend + 1) << "one step may already have been under way";
  // Goes from 2 to 1, which still holds the thread.
  EXPECT_EQ(2u, ResumeThread(thread));
  // Read again after the pause, when a step that was under way has been counted, so the next check
  // can demand exact equality.
  const int stillHeld = steps;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(stillHeld, steps) << "held until the count returns to 0";
  EXPECT_EQ(1u, ResumeThread(thread));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBound);
  while (steps < stillHeld + 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_GE(steps, stillHeld + 3);
  // Resuming a thread that is not suspended returns 0 and changes nothing.
  EXPECT_EQ(0u, ResumeThread(thread));
  state.stop = true;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
}

TEST_F(ThreadTest, PrioritiesAreStoredAndReadBack) {
  Shared state;
  // The gate keeps the thread alive while its priority is changed.
  OwnedHandle thread(
      start([](void* arg) -> unsigned { return WaitForSingleObject(shared(arg).gate, kBound); }, &state));
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(thread));
  for (int priority :
       {THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_LOWEST,
        THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_NORMAL}) {
    SCOPED_TRACE(priority);
    EXPECT_TRUE(SetThreadPriority(thread, priority));
    EXPECT_EQ(priority, GetThreadPriority(thread));
  }
  // 3 is not an accepted level. The list above ends with NORMAL, so reading NORMAL back shows that
  // the refused value was not stored.
  EXPECT_FALSE(SetThreadPriority(thread, 3));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(thread));
  SetEvent(state.gate);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST)) << "an ended thread keeps its record";
  EXPECT_EQ(THREAD_PRIORITY_HIGHEST, GetThreadPriority(thread));
  EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, GetThreadPriority(0x7FFFFFF0u));
}

TEST_F(ThreadTest, UnsupportedAndInvalidCallsFail) {
  OwnedHandle thread(start([](void*) -> unsigned { return 0; }, nullptr));
  // The thread may or may not have ended by now; the call is refused in both cases.
  EXPECT_FALSE(TerminateThread(thread, 1));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBound));

  OwnedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // A live handle of the wrong kind and a value that names no object must be refused alike.
  for (HANDLE h : {static_cast<HANDLE>(event), HANDLE{0x7FFFFFF0u}}) {
    DWORD code;
    EXPECT_EQ(0xFFFFFFFFu, SuspendThread(h));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(0xFFFFFFFFu, ResumeThread(h));
    EXPECT_FALSE(GetExitCodeThread(h, &code));
  }
  // Without a function to run, no thread is created and the handle is 0.
  EXPECT_EQ(0u, _beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
