// TableTypeLib.h - ITypeLib and ITypeInfo objects over a type library table (TypeTable.h).
//
// The library object owns one type-information object per interface and class; they share its
// reference count, so that any of them keeps the whole library alive and none keeps a cycle.
// A library whose table lives in a loaded module keeps that module loaded while it lives.
//
// Thread safety: any thread; the objects never change after construction.
#pragma once

#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

// A new library object over `table` in *lib. `pin`, when not 0, is a module load that the
// object takes over and frees (FreeLibrary) when it goes. E_POINTER for a null `lib`.
HRESULT createTableTypeLib(const TypeLibEntry& table, HMODULE pin, ITypeLib** lib);

}  // namespace kvcom
