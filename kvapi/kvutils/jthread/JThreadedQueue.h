// JThreadedQueue.h - a worker thread that handles posted messages one by one, in posting order.
//
// Any thread posts a message; the worker thread hands the messages, first in first out, to the
// `process` that a derived class supplies, so that the handling runs on one known thread apart
// from the posters. The queue holds at most `limit` waiting messages (the maximum of the
// semaphore that counts them): a post beyond it throws JSysError "ReleaseSemaphore" and the
// message is not queued. Posts to a queue that is not started are dropped without a word. A
// JError thrown by `process` is logged ("Exception CATCH") and deleted; the worker goes on.
//
// Life cycle: not started -> start -> started -> stop -> not started; start may be called again.
// At stop the messages still waiting are handled (drain) or dropped.
//
// Thread safety: post may be called from any thread; it releases the semaphore and appends under
// the lock, so the worker, which takes the lock before it removes a message, always finds the
// message a release announced. process runs on the worker only, one message at a time, without
// the lock except during the drain at stop. start and stop are called by the owner, never from
// the worker (stop joins it). A derived class stops the queue in its own destructor, so that the
// worker never calls the `process` of a destroyed object.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JSemaphore.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace kvtest {
template <class T>
struct ThreadedQueueHooks;
}

template <class T>
class JThreadedQueue : public JThread {
 public:
  // A queue that is not started; its worker thread will bear `threadName`.
  explicit JThreadedQueue(const std::string& threadName = "")
      : JThread(threadName), stopEvent(true, false), timer(false) {}
  // stop without drain when started.
  ~JThreadedQueue() override { stop(false); }

  // Creates the semaphore (count 0, maximum `limit`) and starts the worker with `priority`;
  // nothing when started already. Raises JSysError "CreateSemaphore" or "CreateThread".
  void start(int priority, int32_t limit) {
    if (semaphore) return;
    {
      JAutoLock hold(lock);
      semaphore = std::make_unique<JSemaphore>(0, limit);
    }
    drain = false;
    try {
      // The worker enters through a plain function, never through the virtual run, so that it
      // never reads this object's dispatch table while a derived class is still being built.
      create(&JThreadedQueue::work, this, priority, 0);
    } catch (JError*) {
      JAutoLock hold(lock);
      semaphore.reset();
      throw;
    }
  }

  // Queues a copy of `message` while started; drops it otherwise. Raises JSysError
  // "ReleaseSemaphore" when `limit` messages are waiting already (the message is not queued).
  void post(const T& message) {
    JAutoLock hold(lock);
    if (!semaphore) return;
    semaphore->release(1);
    queue.push_back({message, JTime()});
  }

  // Stops and joins the worker; `drainQueued` says whether the messages still waiting are handled
  // first. Nothing when not started.
  void stop(bool drainQueued) {
    if (!semaphore) return;
    drain = drainQueued;
    stopEvent.set();
    try {
      join();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    stopEvent.reset();
    JAutoLock hold(lock);
    // Posts that came in after the worker's last look are posts to a stopping queue: dropped.
    queue.clear();
    semaphore.reset();
  }

 protected:
  // Handles one message on the worker thread; `time` is the message's time (0 for post).
  virtual void process(const T& message, const JTime& time) = 0;

 private:
  friend struct kvtest::ThreadedQueueHooks<T>;

  struct Element {
    T message;
    JTime time;
  };

  static void work(void* argument) { static_cast<JThreadedQueue*>(argument)->serve(); }

  void serve() {
    JWaitForMultipleObjects wait(&stopEvent, &timer, semaphore.get(), false);
    for (;;) {
      const DWORD index = wait.wait() - WAIT_OBJECT_0;
      if (index == 0) break;
      if (index == 1) continue;
      handleElement(takeFirst());
    }
    JAutoLock hold(lock);
    while (!queue.empty()) {
      const Element element = takeFirst();
      if (drain) handleElement(element);
    }
  }

  Element takeFirst() {
    JAutoLock hold(lock);
    Element element = std::move(queue.front());
    queue.pop_front();
    return element;
  }

  void handleElement(const Element& element) {
    try {
      process(element.message, element.time);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }

  std::unique_ptr<JSemaphore> semaphore;  // none while not started
  bool drain = false;
  // Manual reset: only the worker waits on it, and stop clears it once the worker has left.
  JFlag stopEvent;
  std::deque<Element> queue;
  JMutex lock;           // guards queue and semaphore
  JWaitableTimer timer;  // waited on by the worker; nothing here arms it
};
