// ControlRegistration.h - the registry keys of one control class, written and removed from its
// table entry (one entry per class, in the library's ClassTable.cpp).
//
// Beneath HKEY_CLASSES_ROOT, with P the programmatic identifier, D the description and C the
// class identifier:
//   P.1 = D; P.1\CLSID = C; P.1\Insertable (empty) when `insertableUnderProgId`
//   P = D;   P\CLSID = C;   P\CurVer = P.1
//   CLSID\C = the class description, with ProgID = P.1, VersionIndependentProgID = P, an empty
//     Programmable, InprocServer32 = the library path (named value ThreadingModel = "Apartment"),
//     an empty Control, an empty Insertable when `insertableUnderClass`, ToolboxBitmap32 =
//     "<path>, <bitmap>", MiscStatus = "0" with 1 = the miscellaneous status, TypeLib = the type
//     library's identifier, Version = "1.0".
// Registration deletes the class key with everything beneath it before writing it, so the class
// key is replaced whole; unregistration deletes P.1, P and the class key, never "CLSID" itself.
//
// Thread safety: any thread; two registrations of one class at once interleave their keys.
#pragma once

#include <string>

#include "platform/com/base/guid.h"

struct ControlRegistration {
  const OLECHAR* progId;            // version-independent
  const OLECHAR* description;       // of the programmatic identifiers
  const OLECHAR* classDescription;  // of the class key
  const CLSID* clsid;
  const GUID* libid;
  int toolboxBitmap;  // resource number
  DWORD miscStatus;
  bool insertableUnderProgId;
  bool insertableUnderClass;
};

// Writes the keys of `entry` for the library at `libraryPath`. Returns S_OK, or
// HRESULT_FROM_WIN32 of the first registry failure.
HRESULT registerControl(const ControlRegistration& entry, const std::u16string& libraryPath);
// Removes them; keys already missing are not a failure.
HRESULT unregisterControl(const ControlRegistration& entry);
