// ServerTable.cpp - loading, asking and freeing in-process servers.
#include "platform/com/runtime/ServerTable.h"

#include <mutex>
#include <vector>

#include "platform/com/runtime/activation.h"
#include "platform/kernel/module.h"

namespace kvcom {

namespace {

// Keeps a process-wide table of loaded servers and sends class object requests to them. A request
// first loads the module or finds its entry, then calls the entry's DllGetClassObject; a separate
// sweep drops and frees the servers that agree to go. Each entry owns one LoadLibraryA reference,
// given back after the entry is erased. One recursive mutex guards the table and stays held while
// server code runs, so a callback on the same thread can enter again.
struct Server {
  HMODULE module;
  DllGetClassObjectFunction getClassObject;
  DllCanUnloadNowFunction canUnloadNow;  // null: the server stays loaded
};

struct Servers {
  std::recursive_mutex mutex;
  std::vector<Server> loaded;
};

Servers& servers() {
  static Servers state;
  return state;
}

// The loaded server of `path`, loading it. REQUIRES: servers().mutex held.
HRESULT serverOf(const std::string& path, const Server** found) {
  // The load comes before the search because entries are matched by module handle, not by path:
  // two spellings that yield one handle share one entry.
  const HMODULE module = LoadLibraryA(path.c_str());
  if (module == 0) return CO_E_DLLNOTFOUND;
  for (const Server& server : servers().loaded) {
    if (server.module == module) {
      FreeLibrary(module);  // one load per server
      *found = &server;
      return S_OK;
    }
  }
  const auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  const auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
  servers().loaded.push_back({module, getClassObject, canUnloadNow});
  *found = &servers().loaded.back();
  return S_OK;
}

}  // namespace

HRESULT serverClassObject(const std::string& path, REFCLSID clsid, REFIID iid, void** object) {
  std::lock_guard hold(servers().mutex);
  const Server* server = nullptr;
  const HRESULT hr = serverOf(path, &server);
  if (FAILED(hr)) return hr;
  const DllGetClassObjectFunction getClassObject = server->getClassObject;  // the table may grow in the call
  return getClassObject(clsid, iid, object);
}

void freeUnusedServers() {
  std::lock_guard hold(servers().mutex);
  std::vector<Server>& loaded = servers().loaded;
  // The index moves only past a kept entry, since erasing shifts the next one into its place: with
  // three servers and the second freed, i stays 1 and the former third is asked next.
  for (size_t i = 0; i < loaded.size();) {
    if (loaded[i].canUnloadNow != nullptr && loaded[i].canUnloadNow() == S_OK) {
      // The handle is copied out because erase destroys the entry that holds it.
      const HMODULE module = loaded[i].module;
      loaded.erase(loaded.begin() + static_cast<std::ptrdiff_t>(i));
      FreeLibrary(module);
    } else {
      ++i;
    }
  }
}

size_t loadedServerCount() {
  std::lock_guard hold(servers().mutex);
  return servers().loaded.size();
}

}  // namespace kvcom
