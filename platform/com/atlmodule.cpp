// atlmodule.cpp - the module's object map walk and its type-library registration.
#include "platform/com/atlmodule.h"

#include <string>

#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/registrar.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"

namespace {

// Serves class objects and registry entries from a map of the module's classes. Init stores the
// map, instance and library identifier that the other methods use, so it has to run first; Term
// empties the map, after which no class is found. Registration and removal walk the map and then,
// on request, handle the type library.
constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;

// The path of `instance` in UTF-16, empty when it is unknown.
std::u16string modulePath(HINSTANCE instance) {
  char buffer[4096];
  const DWORD length = GetModuleFileNameA(instance, buffer, sizeof buffer);
  // A length that fills the buffer may mean a truncated path, so it counts as unknown.
  if (length == 0 || length >= sizeof buffer - 1) return {};
  return kvcom::fromUtf8(std::string_view(buffer, length));
}

}  // namespace

HRESULT CComModule::Init(std::span<const kvcom::ObjectMapEntry> objectMap, HINSTANCE moduleInstance,
                         const GUID* typeLibId) {
  // Only the span is stored, so the entries must outlive their use here.
  map = objectMap;
  instance = moduleInstance;
  libid = typeLibId;
  return S_OK;
}

void CComModule::Term() {
  map = {};
  libid = nullptr;
}

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const kvcom::ObjectMapEntry& entry : map) {
    if (*entry.clsid == clsid) return entry.getClassObject(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer(BOOL typeLib) {
  for (const kvcom::ObjectMapEntry& entry : map) {
    const HRESULT hr = entry.updateRegistry(TRUE);
    // Stops at the first failure; classes registered before it stay registered.
    if (FAILED(hr)) return hr;
  }
  if (!typeLib || libid == nullptr) return S_OK;
  const std::u16string path = modulePath(instance);
  if (path.empty()) return TYPE_E_REGISTRYACCESS;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadRegTypeLib(*libid, kTypeLibMajor, kTypeLibMinor, LOCALE_NEUTRAL, &lib);
  if (FAILED(hr)) return hr;
  hr = ::RegisterTypeLib(lib, path.c_str(), nullptr);
  lib->Release();
  return hr;
}

HRESULT CComModule::UnregisterServer(BOOL typeLib) {
  HRESULT result = S_OK;
  for (const kvcom::ObjectMapEntry& entry : map) {
    const HRESULT hr = entry.updateRegistry(FALSE);
    // Removal carries on past a failure so as to clear as much as possible, and reports the first
    // failure.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (typeLib && libid != nullptr) {
    const HRESULT hr = UnRegisterTypeLib(*libid, kTypeLibMajor, kTypeLibMinor, LOCALE_NEUTRAL, SYS_WIN32);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT id, BOOL registering) {
  return kvcom::UpdateRegistryFromResource(instance, id, registering);
}
