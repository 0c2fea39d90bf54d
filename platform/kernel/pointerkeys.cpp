// pointerkeys.cpp - the process-wide table of pointer keys.
#include "platform/kernel/pointerkeys.h"

#include <mutex>

#include "platform/kernel/keytable_internal.h"

namespace kvkernel {
namespace {

// Trades pointers for 32-bit keys and back through one table made on first use, with its mutex
// taken around each insert, find and remove; null and key 0 are answered before the table is
// touched.
struct PointerKeys {
  std::mutex mutex;
  KeyTable<void*> keys{0x10000, 4, 0xFFFFFFF0u, size_t{1} << 20};
};

PointerKeys& table() {
  static PointerKeys* const instance = new PointerKeys;  // never destroyed: used until exit
  return *instance;
}

}  // namespace

DWORD keyFromPointer(void* pointer) {
  if (!pointer) return 0;
  PointerKeys& t = table();
  std::lock_guard hold(t.mutex);
  return t.keys.insert(pointer);
}

void* pointerFromKey(DWORD key) {
  if (key == 0) return nullptr;
  PointerKeys& t = table();
  std::lock_guard hold(t.mutex);
  // `found` points into the table itself, so the pointer is copied out while the lock is still
  // held; a removal on another thread could otherwise pull the slot away.
  void** found = t.keys.find(key);
  return found ? *found : nullptr;
}

void revokePointerKey(DWORD key) {
  PointerKeys& t = table();
  std::lock_guard hold(t.mutex);
  t.keys.remove(key);
}

}  // namespace kvkernel
