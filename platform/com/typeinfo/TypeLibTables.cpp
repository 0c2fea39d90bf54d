// TypeLibTables.cpp - the tables modules made known, by LIBID and by module.
#include "platform/com/typeinfo/TypeLibTables.h"

#include <mutex>
#include <vector>

#include "platform/com/typeinfo/TableTypeLib.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"

namespace kvcom {

namespace {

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
  if (length == 0 || length >= sizeof path - 1) return TYPE_E_CANTLOADLIBRARY;
  *pin = LoadLibraryA(path);
  return *pin == module ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

// The best known table of `libid` (see openKnownTypeLib). REQUIRES: the tables' lock.
const KnownTable* bestTable(REFGUID libid, WORD major, WORD minor) {
  const KnownTable* best = nullptr;
  for (const KnownTable& known : tables().known) {
    const TypeLibEntry& table = *known.table;
    if (table.libid == libid && table.major == major && table.minor >= minor &&
        (best == nullptr || table.minor > best->table->minor))
      best = &known;
  }
  return best;
}

// The type library table a module carries as its resource TYPELIB 1, or null.
const TypeLibEntry* resourceTable(HMODULE module) {
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB");
  if (resource == 0 || SizeofResource(module, resource) != sizeof(TypeLibEntry)) return nullptr;
  return static_cast<const TypeLibEntry*>(LockResource(LoadResource(module, resource)));
}

}  // namespace

HRESULT RegisterTypeLibTable(HMODULE owner, const TypeLibEntry& table) {
  std::lock_guard hold(tables().mutex);
  for (const KnownTable& known : tables().known)
    if (known.table->libid == table.libid && known.table->major == table.major && known.table->minor == table.minor)
      return E_INVALIDARG;
  tables().known.push_back({owner, &table});
  return S_OK;
}

void RevokeTypeLibTable(const TypeLibEntry& table) {
  std::lock_guard hold(tables().mutex);
  std::erase_if(tables().known, [&](const KnownTable& known) { return known.table == &table; });
}

HRESULT openKnownTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** lib) {
  // The module is pinned outside the lock: the loader lock comes first (a module's entry makes its
  // table known while the loader holds it).
  KnownTable found{};
  {
    std::lock_guard hold(tables().mutex);
    const KnownTable* const best = bestTable(libid, major, minor);
    if (best == nullptr) return TYPE_E_LIBNOTREGISTERED;
    found = *best;
  }
  HMODULE pin = 0;
  const HRESULT hr = pinModule(found.owner, &pin);
  std::lock_guard hold(tables().mutex);
  const KnownTable* const best = bestTable(libid, major, minor);
  if (FAILED(hr) || best == nullptr || best->table != found.table || best->owner != found.owner) {
    if (pin != 0) FreeLibrary(pin);
    return FAILED(hr) ? hr : TYPE_E_LIBNOTREGISTERED;
  }
  return createTableTypeLib(*found.table, pin, lib);
}

bool isDispatchInterface(REFIID iid) {
  const auto describes = [&iid](const TypeLibEntry& table) {
    for (const InterfaceEntry* entry : table.interfaces)
      if (entry->iid == iid) return true;
    return false;
  };
  if (iid == IID_IDispatch) return true;
  {
    std::lock_guard hold(tables().mutex);
    for (const KnownTable& known : tables().known)
      if (describes(*known.table)) return true;
  }
  bool found = false;
  kvkernel::forEachResource("TYPELIB", MAKEINTRESOURCEA(1), [&](HMODULE, const void* data, DWORD size) {
    found = found || (size == sizeof(TypeLibEntry) && describes(*static_cast<const TypeLibEntry*>(data)));
  });
  return found;
}

HRESULT openModuleTypeLib(HMODULE module, ITypeLib** lib) {
  {
    std::lock_guard hold(tables().mutex);
    for (const KnownTable& known : tables().known)
      if (known.owner == module) return createTableTypeLib(*known.table, module, lib);
  }
  if (const TypeLibEntry* const table = resourceTable(module)) return createTableTypeLib(*table, module, lib);
  FreeLibrary(module);
  return TYPE_E_CANTLOADLIBRARY;
}

}  // namespace kvcom
