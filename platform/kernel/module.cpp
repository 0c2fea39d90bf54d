// module.cpp - the module table: 32-bit module handles for loaded libraries and the built-in ntdll.
#include "platform/kernel/module.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/keytable_internal.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/resources.h"

namespace {

// The built-in module has no library behind it; loading and freeing it never changes anything.
constexpr HMODULE kNtdllModule = 0x10000;
constexpr HMODULE kFirstLoadedModule = 0x20000;

bool isNtdllName(const char* name) {
  const char* const builtIn = "ntdll.dll";
  for (size_t i = 0;; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != builtIn[i]) return false;
    if (name[i] == '\0') return true;
  }
}

// Each LoadLibraryA is one dlopen and each FreeLibrary one dlclose; a library loaded twice keeps
// its handle until its last FreeLibrary.
class ModuleTable {
 public:
  // The module of `library` and whether this is its first load (0 when the table is full).
  HMODULE load(void* library, bool* first) {
    std::lock_guard hold(mutex);
    const HMODULE loaded = entries.findIf([library](const Entry& entry) { return entry.library == library; });
    *first = loaded == 0;
    if (loaded == 0) return entries.insert(Entry{library, 1});
    ++entries.find(loaded)->loads;
    return loaded;
  }

  // The library to dlclose, or null when `module` is not loaded; *last tells whether this was its
  // last load, which leaves the handle valid until forget().
  void* free(HMODULE module, bool* last) {
    std::lock_guard hold(mutex);
    Entry* const entry = entries.find(module);
    if (entry == nullptr || entry->loads == 0) return nullptr;
    *last = --entry->loads == 0;
    return entry->library;
  }

  void forget(HMODULE module) {
    std::lock_guard hold(mutex);
    entries.remove(module);
  }

  void* library(HMODULE module) {
    std::lock_guard hold(mutex);
    const Entry* const entry = entries.find(module);
    return entry != nullptr ? entry->library : nullptr;
  }

 private:
  struct Entry {
    void* library;
    unsigned loads;
  };
  std::mutex mutex;
  kvkernel::KeyTable<Entry> entries{kFirstLoadedModule, 4, 0xFFFFFFF0u, size_t{1} << 16};
};

ModuleTable& modules() {
  static ModuleTable table;
  return table;
}

std::recursive_mutex& loaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Calls the detach of `library`, forgets `module` with its resources and unloads the library.
// REQUIRES: the loader lock held.
void unload(HMODULE module, void* library) {
  if (const auto detach = reinterpret_cast<KvModuleDetachFunction>(kvkernel::findOwnSymbol(library, "kvModuleDetach")))
    detach();
  kvRevokeModuleResources(module);
  modules().forget(module);
  kvkernel::closeSharedLibrary(library);
}

}  // namespace

bool kvkernel::isNtdllModule(HMODULE module) { return module == kNtdllModule; }

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (isNtdllName(name)) return kNtdllModule;
  std::lock_guard hold(loaderLock());
  void* const library = kvkernel::openSharedLibrary(name);
  if (library == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  bool first = false;
  const HMODULE module = modules().load(library, &first);
  if (module == 0) {
    kvkernel::closeSharedLibrary(library);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (!first) return module;
  const auto attach = reinterpret_cast<KvModuleAttachFunction>(kvkernel::findOwnSymbol(library, "kvModuleAttach"));
  if (attach != nullptr && !attach(module)) {
    unload(module, library);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return 0;
  }
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  if (module == kNtdllModule) return TRUE;
  std::lock_guard hold(loaderLock());
  bool last = false;
  void* const library = modules().free(module, &last);
  if (library == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (last)
    unload(module, library);
  else
    kvkernel::closeSharedLibrary(library);
  return TRUE;
}

void* GetProcAddress(HMODULE module, LPCSTR name) {
  void* const library = module == kNtdllModule ? nullptr : modules().library(module);
  if (library == nullptr) {
    SetLastError(module == kNtdllModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* const symbol = kvkernel::findSymbol(library, name);
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return symbol;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  if (module == 0)
    path = kvkernel::executablePath();
  else if (void* const library = modules().library(module))
    path = kvkernel::pathOfSharedLibrary(library);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const DWORD length = path.size() < size ? static_cast<DWORD>(path.size()) : size - 1;
  std::memcpy(buffer, path.data(), length);
  buffer[length] = '\0';
  if (length < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return length;
}
