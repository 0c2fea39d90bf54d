// TypeLibTables.h - the type library tables that modules made known (typelib.h), and opening a
// library object over one of them.
//
// Thread safety: any thread; one lock guards the tables and is held while a library object's
// module is pinned.
#pragma once

#include "platform/com/TypeTable.h"

namespace kvcom {

// A new library over the table of `libid` with version `major` and the highest minor at least
// `minor`, pinning its module. TYPE_E_LIBNOTREGISTERED when none is known,
// TYPE_E_CANTLOADLIBRARY when its module cannot be pinned.
HRESULT openKnownTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** lib);
// A new library over the table of `module`, taking over the load `module` stands for.
// TYPE_E_CANTLOADLIBRARY (the load freed) when the module made no table known.
HRESULT openModuleTypeLib(HMODULE module, ITypeLib** lib);

}  // namespace kvcom
