// RegistryTextFormat.cpp - the root names of the registry text format.
#include "kvapi/kvutils/jregistry/RegistryTextFormat.h"

#include <cstring>

namespace {

// Recognises the root name at the start of a full registry path and splits the path into a
// predefined key and the remaining text.
struct RootName {
  const char* name;
  HKEY root;
};

constexpr RootName kRootNames[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                   {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                                   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                   {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                                   {"HKEY_USERS", HKEY_USERS}};

}  // namespace

bool findRegistryRoot(const char* path, HKEY* root, const char** subPath) {
  for (const RootName& entry : kRootNames) {
    const size_t length = std::strlen(entry.name);
    if (std::strncmp(path, entry.name, length) != 0) continue;
    // The result points into `path` and shares its lifetime: "HKEY_USERS\A" leaves "A", and a bare
    // "HKEY_USERS" leaves an empty string.
    const char* rest = path + length;
    *root = entry.root;
    *subPath = *rest == '\\' ? rest + 1 : rest;
    return true;
  }
  // Without a match, both outputs keep whatever the caller had in them.
  return false;
}
