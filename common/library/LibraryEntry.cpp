// LibraryEntry.cpp - the entry and the four exports of a control library, compiled into each.
#include <iterator>
#include <string>

#include "common/library/ControlLibrary.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"

#define KV_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CComModule libraryModule;

// TYPELIB 1, the type library's table, and STRING 100, the library's name.
void publishResources(HINSTANCE instance) {
  const std::u16string_view name = kControlLibrary.name;
  static const KvResourceEntry resources[] = {
      {"TYPELIB", MAKEINTRESOURCEA(1), &kControlLibrary.typeLib, sizeof(kvcom::TypeLibEntry)},
      {RT_STRING, MAKEINTRESOURCEA(100), name.data(), static_cast<DWORD>(name.size() * sizeof(OLECHAR))},
  };
  kvRegisterModuleResources(instance, resources, std::size(resources));
}

// The library's own path in UTF-16; empty before attach.
std::u16string libraryPath() {
  char path[4096] = {};
  const HINSTANCE instance = libraryModule.GetModuleInstance();
  if (instance == 0 || GetModuleFileNameA(instance, path, sizeof path) == 0) return {};
  return kvcom::fromUtf8(path);
}

}  // namespace

HRESULT updateClassRegistry(REFCLSID clsid, BOOL registering) {
  for (const ControlRegistration& entry : kControlLibrary.classes) {
    if (*entry.clsid != clsid) continue;
    if (!registering) return unregisterControl(entry);
    const std::u16string path = libraryPath();
    return path.empty() ? E_UNEXPECTED : registerControl(entry, path);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

KV_LIBRARY_EXPORT BOOL kvModuleAttach(HINSTANCE instance) {
  kvcom::RegisterTypeLibTable(instance, kControlLibrary.typeLib);
  publishResources(instance);
  libraryModule.Init(kControlLibrary.objectMap, instance, &kControlLibrary.typeLib.libid);
  if (kControlLibrary.attached != nullptr) kControlLibrary.attached();
  return TRUE;
}

KV_LIBRARY_EXPORT void kvModuleDetach() {
  if (kControlLibrary.detaching != nullptr) kControlLibrary.detaching();
  libraryModule.Term();
  kvcom::RevokeTypeLibTable(kControlLibrary.typeLib);
  // The library's own log goes with it: its outputs hold files and threads whose code unloads.
  JLog::destroy();
}

KV_LIBRARY_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return libraryModule.GetClassObject(clsid, iid, object);
}

KV_LIBRARY_EXPORT HRESULT DllCanUnloadNow() { return libraryModule.DllCanUnloadNow(); }

KV_LIBRARY_EXPORT HRESULT DllRegisterServer() { return libraryModule.RegisterServer(TRUE); }

KV_LIBRARY_EXPORT HRESULT DllUnregisterServer() { return libraryModule.UnregisterServer(TRUE); }
