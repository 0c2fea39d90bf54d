// MessageQueue.cpp - the queue's lists and its wake-up event.
#include "platform/user/MessageQueue.h"

#include <algorithm>

#include "platform/kernel/clock_internal.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/user/messages.h"

namespace kvuser {

namespace {

// Arrivals are stored and signalled under the queue's mutex, and takePosted resets the event under
// the same mutex before it searches. An arrival is therefore either found by that search or leaves
// the event set for the next wait. Sent messages travel separately: takeSent hands them out, and
// completeSent stores the reply and wakes the sender through the sender's own queue. After close,
// post and send refuse, so no sender is left on a queue that nobody serves.
constexpr HWND kThreadMessagesOnly = 0xFFFFFFFFu;

DWORD messageTime(int64_t nowNs) { return static_cast<DWORD>(nowNs / kvkernel::kNsPerMs); }

}  // namespace

bool MessageFilter::passes(HWND target, UINT message) const {
  if (hwnd == kThreadMessagesOnly ? target != 0 : hwnd != 0 && hwnd != target) return false;
  // Only two zeros mean no limit: low 0x113 with high 0 passes nothing.
  return (low == 0 && high == 0) || (message >= low && message <= high);
}

// The first event is manual-reset, cleared by takePosted; the second is auto-reset, so one wait
// uses up its signal.
MessageQueue::MessageQueue(DWORD threadId)
    : owner(threadId),
      event(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      sendWake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

MessageQueue::~MessageQueue() {
  if (event != 0) CloseHandle(event);
  if (sendWake != 0) CloseHandle(sendWake);
}

bool MessageQueue::post(const MSG& msg) {
  std::lock_guard hold(mutex);
  if (closed) return false;
  posted.push_back(msg);
  SetEvent(event);
  return true;
}

bool MessageQueue::send(const std::shared_ptr<SentMessage>& message) {
  std::lock_guard hold(mutex);
  if (closed) return false;
  sent.push_back(message);
  // Both events are set because the owner may be waiting for input or inside a SendMessage of its
  // own.
  SetEvent(event);
  SetEvent(sendWake);
  return true;
}

void MessageQueue::quit(int exitCode) {
  std::lock_guard hold(mutex);
  quitPending = true;
  quitCode = exitCode;
  SetEvent(event);
}

void MessageQueue::wakeSender() { SetEvent(sendWake); }

void MessageQueue::close() {
  std::deque<std::shared_ptr<SentMessage>> waiting;
  {
    std::lock_guard hold(mutex);
    closed = true;
    posted.clear();
    timers.clear();
    waiting.swap(sent);
  }
  // The senders are released after the lock is dropped; `closed` is already set, so no message can
  // slip in behind the swap.
  for (const std::shared_ptr<SentMessage>& message : waiting) completeSent(*message, 0);
}

std::shared_ptr<SentMessage> MessageQueue::takeSent() {
  std::lock_guard hold(mutex);
  if (sent.empty()) return nullptr;
  std::shared_ptr<SentMessage> message = std::move(sent.front());
  sent.pop_front();
  return message;
}

bool MessageQueue::takePosted(MSG* msg, const MessageFilter& filter, bool remove, int64_t nowNs) {
  std::lock_guard hold(mutex);
  if (sent.empty()) ResetEvent(event);
  lastLookNs = nowNs;
  const auto found = std::find_if(posted.begin(), posted.end(), [&](const MSG& candidate) {
    return filter.passes(candidate.hwnd, candidate.message);
  });
  if (found != posted.end()) {
    *msg = *found;
    if (remove) posted.erase(found);
    return true;
  }
  // Quit waits until no posted message is left, even one the filter holds back, and is itself
  // returned whatever the filter says.
  if (quitPending && posted.empty()) {
    *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(quitCode), 0, messageTime(nowNs), {0, 0}};
    if (remove) quitPending = false;
    return true;
  }
  for (Timer& timer : timers) {
    if (timer.dueNs > nowNs || !filter.passes(timer.hwnd, WM_TIMER)) continue;
    *msg = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), messageTime(nowNs), {0, 0}};
    // The next period counts from the retrieval: a 10 ms timer due at 100 and taken at 135 is next
    // due at 145, so missed ticks merge into one.
    if (remove) timer.dueNs = nowNs + timer.periodNs;
    return true;
  }
  return false;
}

int64_t MessageQueue::nextTimerDue(const MessageFilter& filter) const {
  std::lock_guard hold(mutex);
  int64_t due = kvkernel::kNever;
  // With the last look at 100, timers due at 90 and 150 give 150; the overdue one has already had
  // its chance to be seen.
  for (const Timer& timer : timers)
    if (timer.dueNs > lastLookNs && filter.passes(timer.hwnd, WM_TIMER)) due = std::min(due, timer.dueNs);
  return due;
}

void MessageQueue::setTimer(HWND hwnd, UINT_PTR id, int64_t periodNs, TIMERPROC proc, int64_t nowNs) {
  std::lock_guard hold(mutex);
  if (closed) return;
  const auto found =
      std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // Setting an existing timer again replaces its procedure and starts its period afresh.
  const Timer timer{hwnd, id, periodNs, nowNs + periodNs, proc};
  if (found != timers.end())
    *found = timer;
  else
    timers.push_back(timer);
  SetEvent(event);  // a waiting thread recomputes its wake-up time
}

bool MessageQueue::killTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard hold(mutex);
  return std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) != 0;
}

bool MessageQueue::hasTimer(HWND hwnd, UINT_PTR id) const {
  std::lock_guard hold(mutex);
  return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

// Sent messages for the window stay queued, since their senders still wait for a completion.
void MessageQueue::forgetWindow(HWND hwnd) {
  std::lock_guard hold(mutex);
  std::erase_if(posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
  std::erase_if(timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

void completeSent(SentMessage& message, LRESULT result) {
  // The result is stored before `done`, so a thread that sees `done` can read it. The wake comes
  // last, or the sender could use up the signal while `done` is still false.
  message.result = result;
  message.done = true;
  if (message.sender) message.sender->wakeSender();
}

}  // namespace kvuser
