// JThread.cpp - thread creation, the thread entry and the running-thread list.
#include "kvapi/kvutils/jthread/JThread.h"

#include <cstdio>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/TypeName.h"

namespace {

// Runs a function on a new system thread and tracks it while it runs. The starter passes a heap
// record to the thread entry and holds a gate mutex until the JThread is filled in; the entry then
// registers the thread, calls the function, logs how it ended, unregisters and, if asked, deletes
// the object. The owner's side works through the handle, where INVALID_HANDLE_VALUE means there is
// no thread to act on.
constexpr int kDebugLevel = 3;
constexpr int kWarningLevel = 9;

// Held by the starting thread until it has filled in the JThread, so that the new thread (which
// may delete an auto-delete JThread) never runs ahead of it. Freed by whichever side lets go last.
struct StartGate {
  JMutex mutex;
};

// Allocated by create and deleted by the new thread, or by create itself when no thread came into
// being.
struct StartRecord {
  JThread* thread;
  JThread::Function function;
  void* argument;
  std::shared_ptr<StartGate> gate;
};

struct RunningThreads {
  JMutex mutex;
  std::list<JThread*> threads;
};

// Never destroyed, so that threads still running during static destruction find it.
RunningThreads& runningThreads() {
  static RunningThreads* instance = new RunningThreads;
  return *instance;
}

void callRun(void* thread) { static_cast<JThread*>(thread)->run(); }

void runAndLogEnd(JThread* thread, JThread::Function function, void* argument) {
  const char* name = thread->getName().c_str();
  try {
    function(argument);
    logf(kDebugLevel, "The thread ('%s') terminated normally :", name);
  } catch (JError* error) {
    char text[1024] = "";
    error->describe(text, sizeof text);
    logf(kWarningLevel, "The thread ('%s') terminated due to uncaught error : %s\n", name, text);
    // Errors are thrown as heap pointers, and this is the last place that sees this one; the C
    // string below is not owned and stays undeleted.
    delete error;
  } catch (const char* text) {
    logf(kWarningLevel, "The thread ('%s') terminated due to uncaught string exception : %s\n", name, text);
  }
}

unsigned threadEntry(void* argument) {
  StartRecord* record = static_cast<StartRecord*>(argument);
  JThread* thread = record->thread;
  const JThread::Function function = record->function;
  void* const functionArgument = record->argument;
  // Taken out before the record is deleted, so that the mutex outlives both the record and the
  // starter's own reference.
  const std::shared_ptr<StartGate> gate = std::move(record->gate);
  delete record;
  // Blocks until create lets go of the gate; nothing is protected afterwards, so it is unlocked at
  // once.
  gate->mutex.lock();
  gate->mutex.unlock();

  registerRunningThread(thread);
  runAndLogEnd(thread, function, functionArgument);
  // Must come before the delete, because the list holds plain pointers and the object stores its
  // own list position.
  unregisterRunningThread(thread);
  if (thread->autoDelete) delete thread;
  return 0;
}

uint32_t checkSuspendCount(DWORD count, const char* function) {
  // The system reports failure as all bits set; 0 is a valid result, meaning the thread was not
  // suspended before.
  if (count == 0xFFFFFFFFu) throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
  return count;
}

}  // namespace

JThread::JThread(const std::string& name) : name(name) {}

void JThread::run() {}

void JThread::start(int priority, uint32_t tag) { create(callRun, this, priority, tag); }

void JThread::startAutoDelete(int priority, bool autoDelete, uint32_t tag) {
  // Has to be set before the start, since the new thread reads it when it ends.
  this->autoDelete = autoDelete;
  start(priority, tag);
}

void JThread::create(Function function, void* argument, int priority, uint32_t tag) {
  const auto gate = std::make_shared<StartGate>();
  // Declared after gate and therefore destroyed first, so the mutex is unlocked while it still
  // exists.
  JAutoLock hold(gate->mutex);
  auto* record = new StartRecord{this, function, argument, gate};
  unsigned id = 0;
  const uintptr_t created = _beginthreadex(nullptr, 0, threadEntry, record, 0, &id);
  if (created == 0) {
    // Saved first, because freeing the record could change the last error.
    const DWORD error = GetLastError();
    delete record;
    throw new JSysError(error, "CreateThread", __FILE__, __LINE__);
  }
  handle = static_cast<HANDLE>(created);
  threadId = id;

  char text[2048];
  if (name.empty())
    std::snprintf(text, sizeof text, "The thread 0x%x has started with handle %d (0x%x).\n", threadId,
                  static_cast<int>(handle), handle);
  else
    std::snprintf(text, sizeof text, "The thread 0x%x ('%s') has started with handle %d (0x%x).\n", threadId,
                  name.c_str(), static_cast<int>(handle), handle);
  log(kDebugLevel, text, __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);

  if (priority != 0) SetThreadPriority(handle, priority);
  // The last access to this object under the gate. Once create returns, an auto-delete thread may
  // already have deleted it.
  this->tag = tag;
}

uint32_t JThread::suspend() { return checkSuspendCount(SuspendThread(handle), "SuspendThread"); }

uint32_t JThread::resume() { return checkSuspendCount(ResumeThread(handle), "ResumeThread"); }

void JThread::terminate(uint32_t exitCode) {
  if (handle != INVALID_HANDLE_VALUE) TerminateThread(handle, exitCode);
}

void JThread::getExitCode(uint32_t* code) {
  if (handle != INVALID_HANDLE_VALUE)
    GetExitCodeThread(handle, code);
  else
    *code = 0xFFFFFFFFu;
}

void JThread::join() {
  if (handle == INVALID_HANDLE_VALUE) return;
  wait();
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

bool JThread::isFinished() {
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD result = WaitForSingleObject(handle, 0);
  if (result == WAIT_FAILED) throw new JSysError(GetLastError(), "WaitForSingleObject", __FILE__, __LINE__);
  if (result == WAIT_TIMEOUT) return false;
  // Closing here makes a later join return at once. It also means true is reported only once: the
  // next call finds no handle and returns false.
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  return true;
}

void registerRunningThread(JThread* thread) {
  RunningThreads& r = runningThreads();
  JAutoLock lock(r.mutex);
  thread->processId = GetCurrentProcessId();
  // List iterators stay valid while other threads come and go, so the stored position allows
  // removal without a search.
  thread->registryPosition = r.threads.insert(r.threads.end(), thread);
}

void unregisterRunningThread(JThread* thread) {
  RunningThreads& r = runningThreads();
  JAutoLock lock(r.mutex);
  r.threads.erase(thread->registryPosition);
}

void listRunningThreads(std::vector<RunningThreadRecord>& out) {
  RunningThreads& r = runningThreads();
  JAutoLock lock(r.mutex);
  // Threads unregister under this mutex before deleting themselves, so the listed objects can be
  // read here. The thread pointer in a record may outlive its object once the lock is released.
  out.clear();
  for (JThread* thread : r.threads)
    out.push_back({thread->getName(), thread->threadId, thread->processId, thread, thread->autoDelete});
}
