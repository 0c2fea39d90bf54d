// TypeLibTables.cpp - the tables modules made known, by LIBID and by module.
#include "platform/com/TypeLibTables.h"

#include <mutex>
#include <vector>

#include "platform/com/TableTypeLib.h"
#include "platform/com/typelib.h"
#include "platform/kernel/module.h"

namespace kvcom {

namespace {

// Keeps one list of type library tables, each paired with the module that registered it, and
// builds library objects from them. Registering adds an entry and revoking drops it, while the two
// open functions search by identifier and version or by owner, all under one mutex.
struct KnownTable {
  HMODULE owner;
  const TypeLibEntry* table;
};

struct Tables {
  std::mutex mutex;
  std::vector<KnownTable> known;
};

Tables& tables() {
  static Tables state;
  return state;
}

// Another load of `module`, so that a library object keeps it loaded; 0 for the executable.
HRESULT pinModule(HMODULE module, HMODULE* pin) {
  *pin = 0;
  if (module == 0) return S_OK;
  char path[4096];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // A length that fills the buffer may mean a cut-off path, so it is refused rather than loaded.
  if (length == 0 || length >= sizeof path - 1) return TYPE_E_CANTLOADLIBRARY;
  *pin = LoadLibraryA(path);
  return *pin == module ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

}  // namespace

HRESULT RegisterTypeLibTable(HMODULE owner, const TypeLibEntry& table) {
  std::lock_guard hold(tables().mutex);
  for (const KnownTable& known : tables().known)
    if (known.table->libid == table.libid && known.table->major == table.major && known.table->minor == table.minor)
      return E_INVALIDARG;
  // Only the address is stored, so the table must stay alive until RevokeTypeLibTable is called
  // with that same object.
  tables().known.push_back({owner, &table});
  return S_OK;
}

void RevokeTypeLibTable(const TypeLibEntry& table) {
  std::lock_guard hold(tables().mutex);
  std::erase_if(tables().known, [&](const KnownTable& known) { return known.table == &table; });
}

HRESULT openKnownTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** lib) {
  std::lock_guard hold(tables().mutex);
  // Points into the vector, so the lock must outlast its final use: a registration could move the
  // entries.
  const KnownTable* best = nullptr;
  for (const KnownTable& known : tables().known) {
    const TypeLibEntry& table = *known.table;
    // With minors 1, 3 and 5 known for the major, asking for 2 picks 5 and asking for 6 finds
    // none.
    if (table.libid == libid && table.major == major && table.minor >= minor &&
        (best == nullptr || table.minor > best->table->minor))
      best = &known;
  }
  if (best == nullptr) return TYPE_E_LIBNOTREGISTERED;
  HMODULE pin = 0;
  const HRESULT hr = pinModule(best->owner, &pin);
  if (FAILED(hr)) {
    if (pin != 0) FreeLibrary(pin);
    return hr;
  }
  return createTableTypeLib(*best->table, pin, lib);
}

HRESULT openModuleTypeLib(HMODULE module, ITypeLib** lib) {
  std::unique_lock hold(tables().mutex);
  for (const KnownTable& known : tables().known)
    if (known.owner == module) return createTableTypeLib(*known.table, module, lib);
  // Unlocks first because the mutex is not recursive: unload code that calls RevokeTypeLibTable
  // would block on it.
  hold.unlock();
  FreeLibrary(module);
  return TYPE_E_CANTLOADLIBRARY;
}

}  // namespace kvcom
