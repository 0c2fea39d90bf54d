// module_posix.cpp - dlopen, dlsym, dlinfo and the executable's path.
#include <climits>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "platform/kernel/module_internal.h"

namespace kvkernel {

// Wraps the dynamic loader and /proc for the module table, turning failed lookups into null or an
// empty string. RTLD_NOW resolves every function at load, so a missing one fails here instead of
// at its first call.
void* openSharedLibrary(const char* name) { return dlopen(name, RTLD_NOW); }

void closeSharedLibrary(void* library) { dlclose(library); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void* findOwnSymbol(void* library, const char* name) {
  // dlsym also searches the library's dependencies, so the link map that holds the symbol is
  // compared with the library's own.
  void* const symbol = dlsym(library, name);
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info;
  if (symbol == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  return holder == own ? symbol : nullptr;
}

std::string executablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no NUL, so the length must bound the string.
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string pathOfSharedLibrary(void* library) {
  char path[PATH_MAX];
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name[0] == '\0') return {};
  return realpath(map->l_name, path) != nullptr ? std::string(path) : std::string();
}

}  // namespace kvkernel
