// ControlLibrary.h - what one control library tells the library entry shared by all ten: its
// object map, the registry keys of each class, its type library, and the extra steps of its
// attach and detach.
//
// Each library defines `kControlLibrary` once (in its ClassTable.cpp); LibraryEntry.cpp, which
// every library compiles in, implements the library's entry and its four exports over it:
// - attach: makes the type library's table known and publishes the library's resources (TYPELIB
//   1, the table; STRING 100, the library's name), then initialises the library's module with
//   the object map, the instance handle and the LIBID, then runs `attached` (when given);
// - detach: runs `detaching` (when given), terminates the module, forgets the table, and
//   deletes the library's own log (its outputs hold files and threads of the library);
// - DllGetClassObject, DllCanUnloadNow: through the module;
// - DllRegisterServer: the keys of every class (ControlRegistration.h), then the type library;
//   DllUnregisterServer removes both.
//
// Thread safety: the entry runs under the loader's lock, one call at a time.
#pragma once

#include <span>

#include "common/ControlRegistration.h"
#include "platform/com/atlmodule.h"
#include "platform/com/typeinfo/TypeTable.h"

struct ControlLibrary {
  const OLECHAR* name;  // the library's own name ("Pictor")
  std::span<const kvcom::ObjectMapEntry> objectMap;
  std::span<const ControlRegistration> classes;
  const kvcom::TypeLibEntry& typeLib;
  void (*attached)();   // may be null
  void (*detaching)();  // may be null
};

[[gnu::visibility("hidden")]] extern const ControlLibrary kControlLibrary;

// Writes (TRUE) or removes (FALSE) the keys of the class `clsid` of this library, with the
// library's own path. E_UNEXPECTED before the library is attached; CLASS_E_CLASSNOTAVAILABLE for
// a class the library does not register.
[[gnu::visibility("hidden")]] HRESULT updateClassRegistry(REFCLSID clsid, BOOL registering);
