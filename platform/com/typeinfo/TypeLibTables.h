// TypeLibTables.h - the type library tables that modules made known (typelib.h), and opening a
// library object over one of them.
//
// Thread safety: any thread; one lock guards the tables. It is never held while a module is
// loaded, since a module's entry makes its table known under the loader's lock.
#pragma once

#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

// A new library over the table of `libid` with version `major` and the highest minor at least
// `minor`, pinning its module. TYPE_E_LIBNOTREGISTERED when none is known,
// TYPE_E_CANTLOADLIBRARY when its module cannot be pinned.
HRESULT openKnownTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** lib);
// A new library over the table of `module` (made known, else its resource TYPELIB 1), taking
// over the load `module` stands for. TYPE_E_CANTLOADLIBRARY (the load freed) when it has none.
HRESULT openModuleTypeLib(HMODULE module, ITypeLib** lib);

// Whether `iid` is IID_IDispatch or an interface based on it: a dual interface or dispinterface
// of a known table or of a loaded module's TYPELIB resource.
bool isDispatchInterface(REFIID iid);

}  // namespace kvcom
