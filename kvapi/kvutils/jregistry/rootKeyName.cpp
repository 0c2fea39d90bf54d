// rootKeyName.cpp - the root key name table.
#include "kvapi/kvutils/jregistry/rootKeyName.h"

namespace {

// Maps a registry root handle to its name by scanning a small table for an equal handle value; the
// results are string literals, so they stay valid and nobody frees them.
struct RootName {
  HKEY key;
  const char* name;
};

constexpr RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

}  // namespace

const char* rootKeyName(HKEY key) {
  for (const RootName& root : kRootNames)
    if (root.key == key) return root.name;
  return "UNKNOWN HKEY";
}
