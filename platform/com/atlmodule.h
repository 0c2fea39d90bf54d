// atlmodule.h - the module of an in-process server: its object map, its count of locks and live
// objects, and the work behind the four exports DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer and DllUnregisterServer.
//
// Each library has one CComModule, a global object that makes itself the library's module when
// it is constructed; every object and class factory of the library counts as a lock while it
// lives (atlcom.h), and so does each LockServer(TRUE). The object map is a constant table, one
// entry per class, written by the library:
//
//   inline constexpr kvcom::ObjectMapEntry kObjectMap[] = {kvcom::objectMapEntry<CLink>()};
//   CComModule linkModule;      // attach: linkModule.Init(kObjectMap, instance, &LIBID_LinkLib)
//
// and the four exports forward to it: DllGetClassObject to GetClassObject, DllCanUnloadNow to
// DllCanUnloadNow, DllRegisterServer to RegisterServer(), DllUnregisterServer to
// UnregisterServer(). A class's registry keys are written and removed by its own
// UpdateRegistry, which runs the class's registrar script:
//
//   static HRESULT UpdateRegistry(BOOL registering) { return linkModule.UpdateRegistryFromResource(102, registering); }
//
// The module adds the type library's registration.
//
// The library's module is found through a variable that each shared library holds for itself
// (it is never exported), so two libraries in one process count apart.
//
// Thread safety: Lock, Unlock, GetLockCount and DllCanUnloadNow from any thread; Init and Term
// as the library's entry calls them, one at a time; the other operations from any thread once
// Init has run.
#pragma once

#include <atomic>
#include <span>

#include "platform/com/base/unknown.h"

class CComModule;

namespace kvcom {

// One class of a library's object map.
struct ObjectMapEntry {
  const CLSID* clsid;
  // A new class object of the class, asked for `iid`.
  HRESULT (*getClassObject)(REFIID iid, void** object);
  // Writes (TRUE) or removes (FALSE) the class's registry keys.
  HRESULT (*updateRegistry)(BOOL registering);
};

// The entry of a class T that derives from CComCoClass (atlcom.h) and has a static
// UpdateRegistry(BOOL).
template <class T>
constexpr ObjectMapEntry objectMapEntry() {
  return {T::objectClsid, &T::CreateClassObject, &T::UpdateRegistry};
}

// This library's module; null before its CComModule is constructed and after it is destroyed.
[[gnu::visibility("hidden")]] inline CComModule* thisLibraryModule = nullptr;

}  // namespace kvcom

class CComModule {
 public:
  [[gnu::visibility("hidden")]] CComModule() { kvcom::thisLibraryModule = this; }
  [[gnu::visibility("hidden")]] ~CComModule() {
    if (kvcom::thisLibraryModule == this) kvcom::thisLibraryModule = nullptr;
  }
  CComModule(const CComModule&) = delete;
  CComModule& operator=(const CComModule&) = delete;

  // Takes the object map (which must outlive the module), the library's instance handle and
  // the identifier of its type library (null: none). The type library's table must have been
  // made known (typelib.h) before RegisterServer runs.
  HRESULT Init(std::span<const kvcom::ObjectMapEntry> map, HINSTANCE instance, const GUID* libid = nullptr);
  // Forgets the object map; the library is detached.
  void Term();

  // The new count.
  LONG Lock() { return ++locks; }
  LONG Unlock() { return --locks; }
  LONG GetLockCount() const { return locks; }
  HINSTANCE GetModuleInstance() const { return instance; }

  // The class object of `clsid` asked for `iid`: CLASS_E_CLASSNOTAVAILABLE (with *object null)
  // when the map has no such class; E_POINTER for a null `object`.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
  // S_OK when no lock and no object is left, else S_FALSE.
  HRESULT DllCanUnloadNow() const { return locks == 0 ? S_OK : S_FALSE; }
  // Runs every class's UpdateRegistry(TRUE) in map order, then registers the type library
  // (version 1.0) with the library's path when `typeLib` is TRUE and the module has one. Stops
  // at the first failure and returns it.
  HRESULT RegisterServer(BOOL typeLib = TRUE);
  // Runs every class's UpdateRegistry(FALSE), then removes the type library's keys. Every step
  // runs; the first failure is returned.
  HRESULT UnregisterServer(BOOL typeLib = TRUE);
  // Runs the registrar script in this library's REGISTRY resource `id` (registrar.h; %MODULE%
  // is the library's path): what a class's UpdateRegistry does.
  HRESULT UpdateRegistryFromResource(UINT id, BOOL registering);

 private:
  std::atomic<LONG> locks{0};
  std::span<const kvcom::ObjectMapEntry> map;
  HINSTANCE instance = 0;
  const GUID* libid = nullptr;
};
