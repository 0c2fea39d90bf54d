// MessageQueue.h - one thread's message queue: posted messages, sent messages waiting to be
// handled, the quit request and the thread's timers, with a wake-up event.
//
// The queue's wake event is set whenever something arrives and reset at every retrieval (unless a
// sent message waits), so a wait on it (MsgWaitForMultipleObjects) wakes for input that arrived
// since the thread last looked, never for input it chose to leave queued. Likewise a timer counts
// as new input only when it comes due after the last retrieval. The send event (auto-reset) wakes
// the thread while it waits in SendMessage: for a message sent to it and for its own reply.
//
// Thread safety: post, send, wake and close from any thread; the retrieval and timer members from
// the owning thread (timers also from threads that own none of them: each call takes the lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/user/timers.h"
#include "platform/user/usertypes.h"

namespace kvuser {

class MessageQueue;

// A SendMessage from another thread, waiting for the owner to handle it.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<MessageQueue> sender;  // woken when done
  LRESULT result = 0;
  std::atomic<bool> done{false};
};

// Which messages a retrieval takes: `hwnd` 0 any, (HWND)-1 thread messages, else that window;
// `low`..`high` the message numbers (both 0: any).
struct MessageFilter {
  HWND hwnd = 0;
  UINT low = 0;
  UINT high = 0;
  bool passes(HWND target, UINT message) const;
};

class MessageQueue {
 public:
  explicit MessageQueue(DWORD threadId);
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  DWORD threadId() const { return owner; }
  HANDLE wakeEvent() const { return event; }
  HANDLE sendEvent() const { return sendWake; }

  // False when the queue is closed.
  bool post(const MSG& msg);
  bool send(const std::shared_ptr<SentMessage>& sent);
  void quit(int exitCode);
  // Wakes the thread from its wait in SendMessage (its reply is in).
  void wakeSender();
  // The thread ended: drops everything and releases every waiting sender with the result 0.
  void close();

  // The oldest sent message, or null.
  std::shared_ptr<SentMessage> takeSent();
  // The next posted message that passes `filter` into *msg (removed when `remove`): a posted
  // message, else WM_QUIT, else a due timer's WM_TIMER. Resets the event first.
  bool takePosted(MSG* msg, const MessageFilter& filter, bool remove, int64_t nowNs);
  // The earliest wait-clock instant after the last retrieval at which a timer passing `filter`
  // comes due, kNever when none.
  int64_t nextTimerDue(const MessageFilter& filter) const;

  void setTimer(HWND hwnd, UINT_PTR id, int64_t periodNs, TIMERPROC proc, int64_t nowNs);
  bool killTimer(HWND hwnd, UINT_PTR id);
  bool hasTimer(HWND hwnd, UINT_PTR id) const;
  // Forgets the posted messages and timers of a destroyed window.
  void forgetWindow(HWND hwnd);

 private:
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    int64_t periodNs;
    int64_t dueNs;
    TIMERPROC proc;
  };

  const DWORD owner;
  const HANDLE event;
  const HANDLE sendWake;
  mutable std::mutex mutex;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quitPending = false;
  int quitCode = 0;
  bool closed = false;
  int64_t lastLookNs = 0;
};

// Marks `sent` handled with `result` and wakes its sender.
void completeSent(SentMessage& sent, LRESULT result);

}  // namespace kvuser
