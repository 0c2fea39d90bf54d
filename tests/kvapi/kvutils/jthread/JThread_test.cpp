// Tests of JThread: start and end lines, uncaught errors, join, isFinished, the running list.
#include "kvapi/kvutils/jthread/JThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/win32.h"
#include "tests/support/LogCapture.h"

// At global scope, so that its type name reads as the system's classes do.
class ScriptedThread : public JThread {
 public:
  // A body that captures locals by reference needs them to outlive the thread, so the tests join,
  // or wait for the thread's end, before those locals go.
  ScriptedThread(const std::string& name, std::function<void()> body) : JThread(name), body(std::move(body)) {}
  // Runs on the new thread. Whatever the body throws passes through here to JThread, which the
  // end-line test relies on.
  void run() override { body(); }

 private:
  std::function<void()> body;
};

namespace {

constexpr DWORD kBoundMs = 10000;

// Searches a snapshot of the running list by address alone. The pointer is not followed, so the
// answer depends on the list and not on the thread object's state.
bool isRunning(const JThread* thread) {
  std::vector<RunningThreadRecord> records;
  listRunningThreads(records);
  return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.thread == thread; });
}

TEST(JThread, StartLogsOneDebugLineWithIdAndHandle) {
  for (const std::string name : {"RPC", ""}) {
    SCOPED_TRACE(name);
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    ScriptedThread thread(name, [] {});
    thread.start(0, 0);
    // Copied before join(), which resets the member to INVALID_HANDLE_VALUE; the expected line
    // needs the value the thread started with.
    const HANDLE handle = thread.handle;
    thread.join();
    const auto lines = capture->linesContaining("has started");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(3, lines[0].level);
    char expected[256];
    // A thread without a name is logged without the quoted part, brackets included. The id is
    // still valid after the join, unlike the handle.
    if (name.empty())
      std::snprintf(expected, sizeof expected,
                    "class ScriptedThread|The thread 0x%x has started with handle %d (0x%x).\n", thread.threadId,
                    static_cast<int>(handle), handle);
    else
      std::snprintf(expected, sizeof expected,
                    "class ScriptedThread|The thread 0x%x ('RPC') has started with handle %d (0x%x).\n",
                    thread.threadId, static_cast<int>(handle), handle);
    EXPECT_EQ(expected, lines[0].line);
    EXPECT_NE(0u, thread.threadId);
  }
}

TEST(JThread, EndLineTellsHowRunEnded) {
  // A normal end is logged at level 3, and an error or string that escapes run() at level 9.
  // Neither escape takes the process down. Note the endings: the normal line closes with \r\n, the
  // others with \n.
  const struct {
    const char* what;
    std::function<void()> body;
    int level;
    const char* line;
  } cases[] = {
      {"normal", [] {}, 3, "The thread ('T') terminated normally :\r\n"},
      {"error", [] { throw new JTextError("x", "t.cpp", 1); }, 9,
       "The thread ('T') terminated due to uncaught error : x\n"},
      {"string", [] { throw "boom"; }, 9, "The thread ('T') terminated due to uncaught string exception : boom\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture capture;
    ScriptedThread thread("T", c.body);
    thread.start();
    thread.join();
    const auto lines = capture->linesContaining("terminated");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.level, lines[0].level);
    EXPECT_EQ(c.line, lines[0].line);
    // The object still exists here, so this shows that the end of the thread, not its destruction,
    // takes it off the list.
    EXPECT_FALSE(isRunning(&thread));
  }
}

TEST(JThread, JoinAndIsFinishedWithoutAThread) {
  ScriptedThread thread("idle", [] {});
  // With no thread started there is nothing to wait for, so join() returns at once.
  thread.join();
  EXPECT_FALSE(thread.isFinished());
  // Starts as 0 so that the 0xFFFFFFFF below is known to have been written by the call.
  uint32_t code = 0;
  thread.getExitCode(&code);
  EXPECT_EQ(0xFFFFFFFFu, code);
  thread.start();
  thread.join();
  EXPECT_EQ(INVALID_HANDLE_VALUE, thread.handle);
  thread.join();
  // Finished is reported only while a handle is held; after join() there is none, so the answer is
  // false although the thread has run.
  EXPECT_FALSE(thread.isFinished());
}

TEST(JThread, RunningThreadIsListedUntilItEnds) {
  ScopedLogCapture capture;
  // Both flags are manual-reset and start unset. One tells the test that the body is running, the
  // other keeps it running while the list is examined.
  JFlag started(true, false), release(true, false);
  ScriptedThread thread("worker", [&] {
    started.set();
    release.wait();
  });
  // The first argument is the priority, where 2 is THREAD_PRIORITY_HIGHEST, and the second is
  // stored as the tag.
  thread.start(2, 77);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, kBoundMs));
  EXPECT_EQ(77u, thread.tag);
  EXPECT_EQ(THREAD_PRIORITY_HIGHEST, GetThreadPriority(thread.handle));
  EXPECT_FALSE(thread.isFinished());
  EXPECT_NE(INVALID_HANDLE_VALUE, thread.handle);

  std::vector<RunningThreadRecord> records;
  listRunningThreads(records);
  const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.thread == &thread; });
  ASSERT_NE(records.end(), it);
  EXPECT_EQ("worker", it->name);
  EXPECT_EQ(thread.threadId, it->threadId);
  EXPECT_EQ(GetCurrentProcessId(), it->processId);
  EXPECT_FALSE(it->autoDelete);

  release.set();
  // Waits on the handle rather than calling join(), which would reset it and leave no exit code or
  // finished state to read.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.handle, kBoundMs));
  uint32_t code = 1;
  thread.getExitCode(&code);
  EXPECT_EQ(0u, code);
  // The first true answer also resets the handle, so the same question asked again gives false. A
  // caller that polls must act on the first true.
  EXPECT_TRUE(thread.isFinished());
  EXPECT_EQ(INVALID_HANDLE_VALUE, thread.handle);
  EXPECT_FALSE(thread.isFinished());
  EXPECT_FALSE(isRunning(&thread));
}

TEST(JThread, ListIsInStartOrder) {
  JFlag release(true, false), firstRunning(true, false), secondRunning(true, false);
  ScriptedThread first("first", [&] {
    firstRunning.set();
    release.wait();
  });
  ScriptedThread second("second", [&] {
    secondRunning.set();
    release.wait();
  });
  first.start();
  // The second thread starts after the first is known to run, which makes the expected order
  // certain.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(firstRunning.handle, kBoundMs));
  second.start();
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(secondRunning.handle, kBoundMs));
  std::vector<RunningThreadRecord> records;
  listRunningThreads(records);
  std::vector<std::string> names;
  // Other threads of the process may be listed too, so the names of these two alone are kept.
  for (const auto& r : records)
    if (r.thread == &first || r.thread == &second) names.push_back(r.name);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), names);
  // A manual-reset flag stays set, so one call lets both threads go.
  release.set();
  first.join();
  second.join();
}

// Sets the flag from its destructor, which is how the test learns of the deletion without keeping
// a pointer. The flag is held by reference and must outlive the thread.
class SelfDeletingThread : public JThread {
 public:
  explicit SelfDeletingThread(JFlag& deleted) : JThread("self"), deleted(deleted) {}
  ~SelfDeletingThread() override { deleted.set(); }

 private:
  JFlag& deleted;
};

TEST(JThread, AutoDeleteThreadDeletesItself) {
  ScopedLogCapture capture;
  JFlag deleted(true, false);
  for (int i = 0; i < 20; ++i) {  // a quick run must not outpace its own start
    // Without the reset, the wait below would be satisfied by the previous round's deletion.
    deleted.reset();
    (new SelfDeletingThread(deleted))->startAutoDelete(0, true, 5);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted.handle, kBoundMs));
  }
  // Counted right after the last deletion was seen, so the end line has to be logged before the
  // object is destroyed.
  EXPECT_EQ(20u, capture->linesContaining("The thread ('self') terminated normally").size());
}

void storeArgument(void* argument) { *static_cast<int*>(argument) = 42; }

TEST(JThread, CreateRunsTheFunctionWithItsArgument) {
  int value = 0;
  // A plain JThread does here without an override of run(): create() is given the function and its
  // argument. The join makes it sound to read value afterwards.
  JThread thread("fn");
  thread.create(storeArgument, &value, 0, 0);
  thread.join();
  EXPECT_EQ(42, value);
}

TEST(JThread, SuspendAndResumeReturnThePreviousCount) {
  ScopedLogCapture capture;
  JFlag release(true, false);
  ScriptedThread thread("s", [&] { release.wait(); });
  thread.start();
  // Suspends nest: the counts before the calls are 0 and 1, then 2 and 1 on the way back. Both
  // resumes are needed, or join() would wait for a thread that cannot move.
  EXPECT_EQ(0u, thread.suspend());
  EXPECT_EQ(1u, thread.suspend());
  EXPECT_EQ(2u, thread.resume());
  EXPECT_EQ(1u, thread.resume());
  release.set();
  thread.join();
  // join() has reset the handle, so suspending now fails. The error is thrown as a pointer and the
  // catcher deletes it.
  try {
    thread.suspend();
    FAIL() << "no error";
  } catch (JSysError* error) {
    EXPECT_STREQ("SuspendThread", error->function);
    EXPECT_EQ(ERROR_INVALID_HANDLE, error->code);
    delete error;
  }
}

}  // namespace
