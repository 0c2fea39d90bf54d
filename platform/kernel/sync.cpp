// sync.cpp - events, semaphores and waitable timers, and the name table they share.
#include "platform/kernel/sync.h"

#include <string>
#include <unordered_map>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/kernel/handles_internal.h"
#include "platform/kernel/systime.h"

namespace kvkernel {
namespace {

// Events, semaphores and timers share one namespace of names. An entry lives as long as its
// object: the object's destructor removes it.
class NameTable {
 public:
  // The living object called `name`, or null after storing `created` under that name.
  ObjectRef findOrAdd(const std::string& name, const ObjectRef& created) {
    std::lock_guard hold(mutex);
    std::weak_ptr<KernelObject>& entry = entries[name];
    ObjectRef existing = entry.lock();
    if (existing == nullptr) entry = created;
    return existing;
  }

  void forget(const std::string& name) {
    std::lock_guard hold(mutex);
    const auto found = entries.find(name);
    if (found != entries.end() && found->second.expired()) entries.erase(found);
  }

 private:
  std::mutex mutex;
  std::unordered_map<std::string, std::weak_ptr<KernelObject>> entries;
};

NameTable& names() {
  static NameTable table;
  return table;
}

class NamedObject : public KernelObject {
 public:
  using KernelObject::KernelObject;
  ~NamedObject() override {
    if (!name.empty()) names().forget(name);
  }
  bool waitable() const override { return true; }

  std::string name;
};

class EventObject final : public NamedObject {
 public:
  EventObject(bool manualReset, bool initialState)
      : NamedObject(ObjectKind::Event), manualReset(manualReset), state(initialState) {}

  bool signalled(int64_t) override { return state; }
  void acquire() override {
    if (!manualReset) state = false;
  }

  const bool manualReset;
  bool state;  // guarded by dispatcherMutex(), like every field below that changes
};

class SemaphoreObject final : public NamedObject {
 public:
  SemaphoreObject(LONG initialCount, LONG maximumCount)
      : NamedObject(ObjectKind::Semaphore), count(initialCount), maximum(maximumCount) {}

  bool signalled(int64_t) override { return count > 0; }
  void acquire() override { --count; }

  LONG count;
  const LONG maximum;
};

// Expires lazily: each look at its state at `now` first applies the expiries up to `now`. A
// periodic timer keeps its phase: ticks missed while nobody looked give one signal.
class TimerObject final : public NamedObject {
 public:
  explicit TimerObject(bool manualReset) : NamedObject(ObjectKind::WaitableTimer), manualReset(manualReset) {}

  bool signalled(int64_t now) override {
    update(now);
    return state;
  }
  void acquire() override {
    if (!manualReset) state = false;
  }
  int64_t selfSignalAt() const override { return active ? due : kNever; }

  void update(int64_t now) {
    if (!active || now < due) return;
    state = true;
    if (periodNs > 0)
      due += ((now - due) / periodNs + 1) * periodNs;
    else
      active = false;
  }

  const bool manualReset;
  bool state = false;
  bool active = false;
  int64_t due = 0;
  int64_t periodNs = 0;
};

// `n` 100-ns units after `now` on the wait clock, kNever past its range.
int64_t after100ns(int64_t now, uint64_t n) {
  const uint64_t limit = static_cast<uint64_t>(kNever - now) / 100;
  return n >= limit ? kNever : now + static_cast<int64_t>(n) * 100;
}

// The wait-clock instant of a due time: negative = relative, positive = absolute FILETIME, 0 = now.
int64_t dueInstant(LONGLONG dueTime, int64_t now) {
  if (dueTime < 0) return after100ns(now, uint64_t{0} - static_cast<uint64_t>(dueTime));
  FILETIME current;
  GetSystemTimeAsFileTime(&current);
  const LONGLONG currentTime =
      static_cast<LONGLONG>((static_cast<uint64_t>(current.dwHighDateTime) << 32) | current.dwLowDateTime);
  return dueTime > currentTime ? after100ns(now, static_cast<uint64_t>(dueTime - currentTime)) : now;
}

// Creates the object, or opens the living one of the same name (ERROR_ALREADY_EXISTS).
// A name held by another kind gives ERROR_INVALID_HANDLE.
HANDLE createObject(const std::shared_ptr<NamedObject>& created, LPCSTR name) {
  ObjectRef object = created;
  if (name != nullptr && *name != '\0') {
    created->name = name;
    if (ObjectRef existing = names().findOrAdd(created->name, created)) {
      created->name.clear();  // the name is the existing object's
      if (existing->kind() != created->kind()) {
        setInvalidHandleError();
        return 0;
      }
      const HANDLE h = openHandle(std::move(existing));
      if (h != 0) SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
  }
  const HANDLE h = openHandle(std::move(object));
  if (h != 0) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL failWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Applies `change` to the event's state under the dispatcher lock and lets waiters run.
template <class Change>
BOOL changeEvent(HANDLE h, Change change) {
  const auto event = objectOf<EventObject>(h, ObjectKind::Event);
  if (event == nullptr) return FALSE;
  std::lock_guard hold(dispatcherMutex());
  change(*event);
  return TRUE;
}

}  // namespace
}  // namespace kvkernel

using namespace kvkernel;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return createObject(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE), name);
}

BOOL SetEvent(HANDLE event) {
  return changeEvent(event, [](EventObject& e) {
    e.state = true;
    signalStateChanged(e);
  });
}

BOOL ResetEvent(HANDLE event) {
  return changeEvent(event, [](EventObject& e) { e.state = false; });
}

// Completes the waits that the event satisfies now, then leaves it reset.
BOOL PulseEvent(HANDLE event) {
  return changeEvent(event, [](EventObject& e) {
    e.state = true;
    signalStateChanged(e);
    e.state = false;
  });
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return createObject(std::make_shared<SemaphoreObject>(initialCount, maximumCount), name);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  const auto object = objectOf<SemaphoreObject>(semaphore, ObjectKind::Semaphore);
  if (object == nullptr) return FALSE;
  if (releaseCount <= 0) return failWith(ERROR_INVALID_PARAMETER);
  std::lock_guard hold(dispatcherMutex());
  if (releaseCount > object->maximum - object->count) return failWith(ERROR_TOO_MANY_POSTS);
  if (previousCount != nullptr) *previousCount = object->count;
  object->count += releaseCount;
  signalStateChanged(*object);
  return TRUE;
}

HANDLE CreateWaitableTimerA(LPSECURITY_ATTRIBUTES, BOOL manualReset, LPCSTR name) {
  return createObject(std::make_shared<TimerObject>(manualReset != FALSE), name);
}

// Arming clears a pending signal, as on the platform; a due time already passed signals at once.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG periodMs, PTIMERAPCROUTINE completion, LPVOID,
                      BOOL) {
  const auto object = objectOf<TimerObject>(timer, ObjectKind::WaitableTimer);
  if (object == nullptr) return FALSE;
  if (completion != nullptr) return failWith(ERROR_NOT_SUPPORTED);
  if (periodMs < 0) return failWith(ERROR_INVALID_PARAMETER);
  std::lock_guard hold(dispatcherMutex());
  const int64_t now = waitClockNs();
  object->state = false;
  object->active = true;
  object->due = dueInstant(dueTime->QuadPart, now);
  object->periodNs = static_cast<int64_t>(periodMs) * kNsPerMs;
  selfSignalTimeChanged(*object);
  return TRUE;
}

// An expiry that came before the cancel stays signalled.
BOOL CancelWaitableTimer(HANDLE timer) {
  const auto object = objectOf<TimerObject>(timer, ObjectKind::WaitableTimer);
  if (object == nullptr) return FALSE;
  std::lock_guard hold(dispatcherMutex());
  object->update(waitClockNs());
  object->active = false;
  return TRUE;
}
