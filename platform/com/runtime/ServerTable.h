// ServerTable.h - the in-process servers loaded for activation, one load each.
//
// Thread safety: any thread; see activation.h for the lock.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com/base/unknown.h"

namespace kvcom {

// Asks the server at `path` (loaded when it is not yet) for the class object of `clsid`.
HRESULT serverClassObject(const std::string& path, REFCLSID clsid, REFIID iid, void** object);
// Frees the servers that answer DllCanUnloadNow with S_OK.
void freeUnusedServers();
// The number of servers loaded.
size_t loadedServerCount();

}  // namespace kvcom
