// typelib.h - type libraries: registering them in the registry and loading them.
//
// A module's type library is its table (TypeTable.h), which lives in the module's memory. The
// module makes it known with kvcom::RegisterTypeLibTable when it is attached (and revokes it when
// it is detached), or carries it as its resource TYPELIB 1 (platform/kernel/resources.h);
// "loading" a type library means finding that table. LoadTypeLib finds it by the module's path
// (loading the module), LoadRegTypeLib by LIBID among the tables known, else through the path
// that RegisterTypeLib wrote. A loaded library keeps the module that holds its table loaded.
//
// Registry keys, beneath HKEY_CLASSES_ROOT\TypeLib\{LIBID}\<major>.<minor> (hexadecimal
// numbers): the default value (the library's help string, else its name), "FLAGS" = "0",
// "<lcid>\win32" = the module's path (lcid in hexadecimal), "HELPDIR" = the help directory.
//
// Thread safety: any thread. A module may register or revoke its table from its entry
// (kvModuleAttach/kvModuleDetach, platform/kernel/module.h).
#pragma once

#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

// Makes `table` loadable. `owner` is the module whose memory holds it (0: the executable).
// E_INVALIDARG when a table of the same LIBID and version is already known.
HRESULT RegisterTypeLibTable(HMODULE owner, const TypeLibEntry& table);
// Forgets `table`; libraries already loaded from it stay valid (they keep its module loaded).
void RevokeTypeLibTable(const TypeLibEntry& table);

}  // namespace kvcom

// Writes the keys of `lib` with its module path `fullPath` and the help directory `helpDir`
// (null: the directory of `fullPath`). E_INVALIDARG for a null `lib` or `fullPath`;
// TYPE_E_REGISTRYACCESS when the registry refuses a key.
HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir);
// Deletes the version's key and everything beneath it, then the library's key when no version
// is left. TYPE_E_REGISTRYACCESS when the version is not registered. `lcid` and `syskind` are
// not used: a version key holds all its locales.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
// The library of `libid` with version `major` and at least `minor` (the highest such minor
// among the known tables; the registry path is for exactly major.minor, of `lcid` or else 0).
// TYPE_E_LIBNOTREGISTERED when neither knows it; TYPE_E_CANTLOADLIBRARY when the registered
// module does not load or has not made its table known.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);
// The library whose table the module at `file` made known, loading the module.
// TYPE_E_CANTLOADLIBRARY when the module does not load or knows no table.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib);
