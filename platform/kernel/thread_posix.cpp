// thread_posix.cpp - pthread creation and exit, gettid, getpid and the nice value of a thread.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/kernel/thread.h"
#include "platform/kernel/thread_internal.h"

namespace kvkernel {
namespace {

void* nativeEntry(void* start) {
  runLayerThread(start);
  return nullptr;
}

// Win32 priority -> nice value. Raising above 0 needs privileges; without them the call fails
// and the thread keeps its weight.
int niceOf(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return 0;
  }
}

}  // namespace

int startNativeThread(void* start) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, nativeEntry, start);
  pthread_attr_destroy(&attributes);
  return error;
}

void exitNativeThread() { pthread_exit(nullptr); }

DWORD nativeThreadId() { return static_cast<DWORD>(gettid()); }

DWORD nativeProcessId() { return static_cast<DWORD>(getpid()); }

void applyNativePriority(DWORD tid, int priority) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceOf(priority));
}

}  // namespace kvkernel
