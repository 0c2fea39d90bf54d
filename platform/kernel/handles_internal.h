// handles_internal.h - kernel objects, the process-wide handle table and the dispatcher, for the
// platform areas that add object kinds (files, pipes, processes, sockets, registry keys, devices).
//
// Product code never includes this header; it sees only HANDLE values.
//
// A kernel object is shared: the handle table holds one reference per open handle and every
// ongoing wait holds one more, so an object lives while a handle or a wait refers to it. A kind
// derives from KernelObject; a waitable kind overrides the signal-state members, which the
// dispatcher calls with dispatcherMutex() held. A kind that changes its signal state takes that
// mutex, changes the state and calls signalStateChanged() before releasing it.
//
// Thread safety: the table functions may be called from any thread. The handle table's own lock
// is never held while an object is destroyed, so a destructor may call any table function.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/base/types.h"
#include "platform/kernel/clock_internal.h"

namespace kvkernel {

enum class ObjectKind : uint8_t {
  Event,
  Semaphore,
  WaitableTimer,
  Thread,
  Process,
  Token,
  File,
  Find,
  FileMapping,
  Pipe,
  Socket,
  RegistryKey,
  Device,
};

struct Waiter;

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : objectKind(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind kind() const { return objectKind; }

  // Waitable kinds override these four; all run under dispatcherMutex().
  virtual bool waitable() const { return false; }
  // Whether a wait would be satisfied at wait-clock instant `now` (a timer expires here lazily).
  virtual bool signalled(int64_t now) {
    (void)now;
    return false;
  }
  // The side effect of a satisfied wait: an auto-reset object clears, a semaphore counts down.
  virtual void acquire() {}
  // The wait-clock instant at which the object signals by itself (kNever when it does not).
  virtual int64_t selfSignalAt() const { return kNever; }

 private:
  friend class Dispatcher;
  const ObjectKind objectKind;
  std::vector<Waiter*> waiters;  // in arrival order; guarded by dispatcherMutex()
};

using ObjectRef = std::shared_ptr<KernelObject>;

// Sets ERROR_INVALID_HANDLE as the thread's last error.
void setInvalidHandleError();
// A new handle to `object`: a 32-bit key, never 0, never a pseudo handle and never a predefined
// registry root (0x80000000 to 0x80000006). Returns 0 with ERROR_NOT_ENOUGH_MEMORY when the
// table is full.
HANDLE openHandle(ObjectRef object);
// The object of `h` (the pseudo handle of the current thread included), or null with
// ERROR_INVALID_HANDLE.
ObjectRef objectOf(HANDLE h);
// The object of `h` when it is of `kind`, or null with ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> objectOf(HANDLE h, ObjectKind kind) {
  ObjectRef object = objectOf(h);
  if (object == nullptr) return nullptr;
  if (object->kind() != kind) {
    setInvalidHandleError();
    return nullptr;
  }
  return std::static_pointer_cast<T>(std::move(object));
}
// Removes `h` from the table; false when it was not open. The object is released after the
// table's lock.
bool closeHandle(HANDLE h);

// The lock under which every waitable object's signal state changes and is read.
std::mutex& dispatcherMutex();
// After a signal-state change of `object`, under dispatcherMutex(): completes, in arrival order,
// each wait that the object now satisfies, acquiring the objects for it.
void signalStateChanged(KernelObject& object);
// The same after selfSignalAt() changed (a timer re-armed); the waits left waiting recompute
// their wake-up time.
void selfSignalTimeChanged(KernelObject& object);

}  // namespace kvkernel
