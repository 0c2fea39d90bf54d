// JThread.h - a worker thread whose `run` a component overrides, and the running-thread list.
//
// A JThread is created (no thread), started (`handle` set), finished (the thread has returned,
// the handle is still open) and joined (`handle` back to INVALID_HANDLE_VALUE). The destructor
// neither stops nor joins: every owner stops its thread through its own flag and joins it before
// deleting it. An auto-delete thread deletes its JThread itself once `run` has returned; nobody
// else may join or delete it.
//
// The start is logged at level 3 by the starting thread, the end by the ending thread. An
// uncaught JError* or C string thrown by `run` ends only that thread, with a WARNING line.
//
// Thread safety: start, join and isFinished are called by the owner; the running-thread list
// has its own mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kvapi/kvutils/jthread/JWaitableObject.h"

class JThreadErrorListener;

class JThread : public JWaitableObject {
 public:
  using Function = void (*)(void* argument);

  explicit JThread(const std::string& name = "");

  // Does nothing in the base.
  virtual void run();

  // Starts a thread that calls run. `priority` 0 leaves the default (1, 2 and 15 are used);
  // `tag` is stored and never read by the base. Raises JSysError "CreateThread".
  void start(int priority = 0, uint32_t tag = 0);
  // Sets `autoDelete`, then start.
  void startAutoDelete(int priority, bool autoDelete, uint32_t tag);
  // Starts a thread that calls function(argument). Raises JSysError "CreateThread".
  void create(Function function, void* argument, int priority, uint32_t tag);

  // Return the previous suspend count; raise JSysError "SuspendThread" / "ResumeThread".
  uint32_t suspend();
  uint32_t resume();
  // Forcibly ends a started thread; nothing for a thread never started.
  void terminate(uint32_t exitCode);
  // The system's exit code; 0xFFFFFFFF (-1) when there is no handle.
  void getExitCode(uint32_t* code);
  // Waits without limit for the thread's end and closes the handle; harmless when not started
  // or joined already.
  void join();
  // Polls the thread: once it has ended, closes the handle and returns true; false while it
  // runs and when there is no handle. Raises JSysError "WaitForSingleObject" when the poll fails.
  bool isFinished();
  const std::string& getName() const { return name; }

  bool autoDelete = false;
  // Optional; a thread whose loop goes on after errors hands it each error it catches
  // (JThreadErrorListener.h). May be set while the thread runs.
  std::atomic<JThreadErrorListener*> errorListener{nullptr};
  uint32_t tag = 0;
  uint32_t threadId = 0;
  uint32_t processId = 0;
  std::list<JThread*>::iterator registryPosition;  // meaningful while the thread runs

 private:
  std::string name;
};

struct RunningThreadRecord {
  std::string name;
  uint32_t threadId;
  uint32_t processId;
  JThread* thread;
  bool autoDelete;
};

// Called by each thread at its start and end.
void registerRunningThread(JThread* thread);
void unregisterRunningThread(JThread* thread);
// One record per running thread, in start order.
void listRunningThreads(std::vector<RunningThreadRecord>& out);
