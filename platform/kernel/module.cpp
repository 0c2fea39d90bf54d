// module.cpp - the module table: 32-bit module handles for loaded libraries and the built-in ntdll.
#include "platform/kernel/module.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/keytable_internal.h"
#include "platform/kernel/lasterror.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/winerror.h"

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
  HMODULE load(void* library) {
    std::lock_guard hold(mutex);
    const HMODULE loaded = entries.findIf([library](const Entry& entry) { return entry.library == library; });
    if (loaded == 0) return entries.insert(Entry{library, 1});
    ++entries.find(loaded)->loads;
    return loaded;
  }

  // The library to dlclose, or null when `module` is not loaded.
  void* free(HMODULE module) {
    std::lock_guard hold(mutex);
    Entry* const entry = entries.find(module);
    if (entry == nullptr) return nullptr;
    void* const library = entry->library;
    if (--entry->loads == 0) entries.remove(module);
    return library;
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

}  // namespace

bool kvkernel::isNtdllModule(HMODULE module) { return module == kNtdllModule; }

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (isNtdllName(name)) return kNtdllModule;
  void* const library = kvkernel::openSharedLibrary(name);
  if (library == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const HMODULE module = modules().load(library);
  if (module == 0) {
    kvkernel::closeSharedLibrary(library);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  if (module == kNtdllModule) return TRUE;
  void* const library = modules().free(module);
  if (library == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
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
