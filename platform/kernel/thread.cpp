// thread.cpp - thread objects: start, end and exit code, priority, cooperative suspension.
#include "platform/kernel/thread.h"

#include <atomic>
#include <condition_variable>
#include <memory>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/thread_internal.h"

namespace kvkernel {
namespace {

// A thread's kernel object: signalled once the thread has ended.
class ThreadObject final : public KernelObject {
 public:
  ThreadObject() : KernelObject(ObjectKind::Thread) {}

  bool waitable() const override { return true; }
  // Reads `ended` without taking a lock, so the caller must already hold dispatcherMutex().
  bool signalled(int64_t) override { return ended; }

  // Called by the thread itself as it ends.
  void end() {
    // The code, the flag and the signal change under one hold of the lock, so whoever sees `ended`
    // also sees the final exit code.
    std::lock_guard hold(dispatcherMutex());
    exitCode = endCode;
    ended = true;
    signalStateChanged(*this);
  }

  // The result tells an ended thread whose own exit code equals STILL_ACTIVE from one that still
  // runs; the stored code alone cannot.
  bool exitCodeIfEnded(DWORD* code) {
    std::lock_guard hold(dispatcherMutex());
    *code = ended ? exitCode : STILL_ACTIVE;
    return ended;
  }

  // The id is stored under the mutex awaitId() waits with, so the store cannot fall between its
  // test and its sleep and leave it waiting.
  void publishId(DWORD tid) {
    std::lock_guard hold(suspension);
    id = tid;
    changedState.notify_all();
  }

  void awaitId() {
    std::unique_lock hold(suspension);
    changedState.wait(hold, [this] { return id != 0; });
  }

  // Only marks the thread and returns the count from before; it does not wait for the target,
  // which stops when it next reaches parkWhileHeld().
  DWORD suspend() {
    std::lock_guard hold(suspension);
    held.store(true, std::memory_order_release);
    return suspendCount++;
  }

  DWORD resume() {
    std::lock_guard hold(suspension);
    const DWORD previous = suspendCount;
    // With a count of 2, the first call returns 2 and the thread stays held; the second returns 1,
    // reaches 0 and wakes it. At 0 the call changes nothing, so the unsigned count cannot wrap.
    if (suspendCount > 0 && --suspendCount == 0) {
      held.store(false, std::memory_order_release);
      changedState.notify_all();
    }
    return previous;
  }

  // Blocks the calling thread (this one) until its suspend count is 0.
  void parkWhileHeld() {
    // `held` mirrors a count above 0, so a thread that is not suspended pays for one atomic load
    // and no lock. Once past this test, the count decides.
    if (!held.load(std::memory_order_acquire)) return;
    std::unique_lock hold(suspension);
    changedState.wait(hold, [this] { return suspendCount == 0; });
  }

  std::atomic<DWORD> id{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  // Written only by the thread itself, hence without a lock; other threads see the copy that end()
  // makes.
  DWORD endCode = 0;  // the code the thread returned or passed to ExitThread; its own field

 private:
  bool ended = false;  // guarded by dispatcherMutex()
  DWORD exitCode = STILL_ACTIVE;

  std::mutex suspension;
  std::condition_variable changedState;  // the id was published or the count reached 0
  DWORD suspendCount = 0;
  std::atomic<bool> held{false};
};

// The calling thread's object. tSelf is the plain pointer, safe to read at any time; the holder
// ends the object when the thread ends, however it ends (a return from its function, ExitThread,
// or the end of a thread that the layer did not start).
thread_local ThreadObject* tSelf = nullptr;

struct CurrentThread {
  ~CurrentThread() {
    if (object == nullptr) return;
    // Cleared first, so that a later parkIfSuspended() on this thread does nothing instead of
    // following a pointer to an object that may be gone.
    tSelf = nullptr;
    object->end();
  }
  std::shared_ptr<ThreadObject> object;
};

thread_local CurrentThread tCurrent;
thread_local DWORD tThreadId = 0;

void becomeCurrent(std::shared_ptr<ThreadObject> object) {
  tSelf = object.get();
  tCurrent.object = std::move(object);
}

// Makes the object on first use for a thread that _beginthreadex did not start. The id needs no
// publishId() here: no other thread can know the new object yet.
ThreadObject& self() {
  if (tSelf == nullptr) {
    auto object = std::make_shared<ThreadObject>();
    object->id = GetCurrentThreadId();
    becomeCurrent(std::move(object));
  }
  return *tSelf;
}

// Allocated by _beginthreadex and freed by runLayerThread once the native start succeeds. Its
// shared pointer keeps the object alive even if the handle is closed early.
struct StartBlock {
  std::shared_ptr<ThreadObject> object;
  ThreadStartRoutine start;
  void* arg;
};

std::shared_ptr<ThreadObject> threadOf(HANDLE h) { return objectOf<ThreadObject>(h, ObjectKind::Thread); }

bool validPriority(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: return true;
    default: return false;
  }
}

}  // namespace

ObjectRef currentThreadObject() {
  // Called for its side effect: it fills tCurrent if this thread has no object yet.
  self();
  return tCurrent.object;
}

void parkIfSuspended() {
  if (tSelf != nullptr) tSelf->parkWhileHeld();
}

void runLayerThread(void* start) {
  const std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(start));
  ThreadObject& object = *block->object;
  becomeCurrent(block->object);
  // The id goes out before the thread may park. In the other order a CREATE_SUSPENDED start would
  // hang: the creator would wait in awaitId() and never get the handle it needs for ResumeThread.
  object.publishId(GetCurrentThreadId());
  object.parkWhileHeld();  // CREATE_SUSPENDED
  object.endCode = block->start(block->arg);
}

}  // namespace kvkernel

uintptr_t _beginthreadex(void*, unsigned, ThreadStartRoutine start, void* arg, unsigned flags, unsigned* threadId) {
  using namespace kvkernel;
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto object = std::make_shared<ThreadObject>();
  // Raised before the native thread exists, so the thread cannot reach `start` ahead of its
  // suspension.
  if ((flags & CREATE_SUSPENDED) != 0) object->suspend();
  const HANDLE handle = openHandle(object);
  if (handle == 0) return 0;
  auto* block = new StartBlock{object, start, arg};
  if (const int error = startNativeThread(block); error != 0) {
    // No thread took over the block, so it is freed here. The error is set last, so closing the
    // handle cannot overwrite it.
    delete block;
    closeHandle(handle);
    SetLastErrorFromErrno(error);
    return 0;
  }
  object->awaitId();
  if (threadId != nullptr) *threadId = object->id;
  return handle;
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

void ExitThread(DWORD exitCode) {
  // Stored before the native exit, because the thread-local cleanup that follows passes it on
  // through end().
  kvkernel::self().endCode = exitCode;
  kvkernel::exitNativeThread();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  const auto object = kvkernel::threadOf(thread);
  if (object == nullptr) return FALSE;
  object->exitCodeIfEnded(exitCode);
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  const auto object = kvkernel::threadOf(thread);
  if (object == nullptr) return FALSE;
  if (!kvkernel::validPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  object->priority = priority;
  DWORD code;
  // For an ended thread only the stored priority changes.
  if (!object->exitCodeIfEnded(&code)) kvkernel::applyNativePriority(object->id, priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  const auto object = kvkernel::threadOf(thread);
  return object != nullptr ? object->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD SuspendThread(HANDLE thread) {
  const auto object = kvkernel::threadOf(thread);
  return object != nullptr ? object->suspend() : 0xFFFFFFFFu;
}

DWORD ResumeThread(HANDLE thread) {
  const auto object = kvkernel::threadOf(thread);
  return object != nullptr ? object->resume() : 0xFFFFFFFFu;
}

BOOL TerminateThread(HANDLE, DWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

DWORD GetCurrentThreadId() {
  if (kvkernel::tThreadId == 0) kvkernel::tThreadId = kvkernel::nativeThreadId();
  return kvkernel::tThreadId;
}

DWORD GetCurrentProcessId() { return kvkernel::nativeProcessId(); }

DWORD GetThreadId(HANDLE thread) {
  const auto object = kvkernel::threadOf(thread);
  return object != nullptr ? object->id.load() : 0;
}
