// handles.cpp - the process-wide handle table, CloseHandle and DuplicateHandle.
#include "platform/kernel/handles.h"

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles_internal.h"
#include "platform/kernel/keytable_internal.h"
#include "platform/kernel/test_hooks.h"
#include "platform/kernel/thread_internal.h"

namespace kvkernel {
namespace {

// Keeps kernel objects under 32-bit keys in one mutex-guarded table and builds the Win32 handle
// calls on it. An object enters through openHandle, is looked up through objectOf, which hands out
// a shared reference, and leaves the table through closeHandle. The pseudo handles are fixed
// values without a table entry, so code that accepts them tests for them apart from the table.
constexpr HANDLE kCurrentProcess = 0xFFFFFFFFu;
constexpr HANDLE kCurrentThread = 0xFFFFFFFEu;
constexpr HANDLE kKeyStep = 4;
// KeyTable wraps once a key reaches last - step, so the highest key given out is 0xFFFFFFEC.
constexpr HANDLE kLastKey = 0xFFFFFFF0u;  // keys stay below the pseudo handles
// Far fewer than the roughly 2^30 keys that a step of 4 allows, so insert's search for an unused
// key always ends.
constexpr size_t kMaxHandles = size_t{1} << 24;
// HKEY_CLASSES_ROOT to HKEY_DYN_DATA: registry calls take these values as roots, not handles.
constexpr KeyTable<ObjectRef>::Range kRegistryRoots{0x80000000u, 0x80000006u};

bool isPseudoHandle(HANDLE h) { return h == kCurrentProcess || h == kCurrentThread; }

class HandleTable {
 public:
  HANDLE open(ObjectRef object) {
    std::lock_guard hold(mutex);
    return objects.insert(std::move(object));
  }

  ObjectRef find(HANDLE h) {
    std::lock_guard hold(mutex);
    const ObjectRef* object = objects.find(h);
    // The reference is copied under the lock, so the object outlives a concurrent close of h.
    return object != nullptr ? *object : nullptr;
  }

  // The removed object, for the caller to release outside the lock.
  ObjectRef remove(HANDLE h) {
    std::lock_guard hold(mutex);
    return objects.remove(h).value_or(nullptr);
  }

  size_t size() {
    std::lock_guard hold(mutex);
    return objects.size();
  }

 private:
  std::mutex mutex;
  KeyTable<ObjectRef> objects{kKeyStep, kKeyStep, kLastKey, kMaxHandles, kRegistryRoots};
};

HandleTable& handleTable() {
  static HandleTable table;
  return table;
}

}  // namespace

void setInvalidHandleError() { SetLastError(ERROR_INVALID_HANDLE); }

HANDLE openHandle(ObjectRef object) {
  const HANDLE h = handleTable().open(std::move(object));
  if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

ObjectRef objectOf(HANDLE h) {
  // Only the thread pseudo handle is resolved here; the process one goes to the table, where it is
  // never a key, and so ends in ERROR_INVALID_HANDLE.
  ObjectRef object = h == kCurrentThread ? currentThreadObject() : handleTable().find(h);
  if (object == nullptr) setInvalidHandleError();
  return object;
}

bool closeHandle(HANDLE h) { return handleTable().remove(h) != nullptr; }

}  // namespace kvkernel

BOOL CloseHandle(HANDLE h) {
  if (kvkernel::isPseudoHandle(h)) return TRUE;
  if (kvkernel::closeHandle(h)) return TRUE;
  kvkernel::setInvalidHandleError();
  return FALSE;
}

HANDLE GetCurrentProcess() { return kvkernel::kCurrentProcess; }

HANDLE GetCurrentThread() { return kvkernel::kCurrentThread; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
  if (sourceProcess != kvkernel::kCurrentProcess || targetProcess != kvkernel::kCurrentProcess) {
    kvkernel::setInvalidHandleError();
    return FALSE;
  }
  kvkernel::ObjectRef object = kvkernel::objectOf(source);
  if (object == nullptr) return FALSE;
  // The local reference keeps the object alive across this close, and closing first frees a slot
  // for the new handle when the table is full.
  if ((options & DUPLICATE_CLOSE_SOURCE) != 0 && !kvkernel::isPseudoHandle(source)) kvkernel::closeHandle(source);
  // Without a target the reference is simply dropped on return, so with DUPLICATE_CLOSE_SOURCE the
  // call amounts to a close.
  if (target == nullptr) return TRUE;
  *target = kvkernel::openHandle(std::move(object));
  return *target != 0 ? TRUE : FALSE;
}

BOOL GetHandleInformation(HANDLE object, LPDWORD flags) {
  if (kvkernel::objectOf(object) == nullptr) return FALSE;
  if (flags != nullptr) *flags = 0;
  return TRUE;
}

size_t kvtest::openHandleCount() { return kvkernel::handleTable().size(); }
