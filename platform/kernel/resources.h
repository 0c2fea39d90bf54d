// resources.h - the resources a module carries: blocks of bytes found by type and by name.
//
// A module's resources are compiled into it as byte arrays and made known for its instance handle
// by its entry (kvModuleAttach, module.h) through kvRegisterModuleResources; the loader forgets
// them when it unloads the module. A type or a name is a number (MAKEINTRESOURCE: a value below
// 0x10000 in a pointer) or a text compared without regard to ASCII case ("TYPELIB",
// "REGISTRY"). Resource data lives in the module; a resource handle is a 32-bit key.
//
// The layer's forms of the standard types: a STRING resource is one string under its own id (not
// a block of sixteen), stored as its UTF-16 code units without a terminator; a BITMAP is the
// bytes of a .bmp file; a REGISTRY script is UTF-8 text; a TYPELIB is the module's type library
// table (platform/com/typeinfo/TypeTable.h) itself.
//
// Thread safety: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/base/types.h"

using HRSRC = uint32_t;
using HGLOBAL = void*;

// A numbered resource type or name, as MAKEINTRESOURCE makes it: usable in constant tables, and
// wherever a resource name is passed as a pointer (it reads as the number below 0x10000).
struct IntResource {
  WORD id;
  operator LPCSTR() const { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
  operator LPCWSTR() const { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id)); }
};
constexpr IntResource MAKEINTRESOURCEA(WORD id) { return IntResource{id}; }
constexpr IntResource MAKEINTRESOURCEW(WORD id) { return IntResource{id}; }
inline bool IS_INTRESOURCE(const void* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }
constexpr bool IS_INTRESOURCE(IntResource) { return true; }

inline constexpr IntResource RT_CURSOR{1};
inline constexpr IntResource RT_BITMAP{2};
inline constexpr IntResource RT_ICON{3};
inline constexpr IntResource RT_DIALOG{5};
inline constexpr IntResource RT_STRING{6};

// A type or a name in a module's table: a number or a text.
struct KvResourceName {
  constexpr KvResourceName(IntResource number) : number(number.id), text(nullptr) {}
  constexpr KvResourceName(const char* text) : number(0), text(text) {}
  WORD number;
  const char* text;  // null for a number
};

// One resource of a module's table.
struct KvResourceEntry {
  KvResourceName type;
  KvResourceName name;
  const void* data;
  DWORD size;
};

// Makes `entries` (which must outlive the registration) the resources of `module`, replacing any
// made known before. FALSE with ERROR_INVALID_PARAMETER for module 0, null entries or more than
// 4095 of them.
BOOL kvRegisterModuleResources(HMODULE module, const KvResourceEntry* entries, size_t count);
// Forgets the resources of `module`.
void kvRevokeModuleResources(HMODULE module);

// The resource of `module` with `name` and `type`; 0 with ERROR_RESOURCE_TYPE_NOT_FOUND (the
// module has no resource of that type) or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's data (it needs no unlocking or freeing); null with ERROR_RESOURCE_DATA_NOT_FOUND
// for a handle of no resource of `module`.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
// The size in bytes, 0 with ERROR_RESOURCE_DATA_NOT_FOUND.
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies STRING `id` into `buffer` (cut to size - 1 characters and terminated) and returns the
// characters copied; with `size` 0, stores a pointer to the read-only text in *buffer and returns
// its length. 0 with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such string. The A form
// needs a buffer and carries ASCII: any other character becomes "?".
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

namespace kvkernel {

// Calls visit(module, data, size) for every resource with `type` and `name` of every module,
// under the table's lock: `visit` must not call the functions of this header.
template <class Visit>
void forEachResource(LPCSTR type, LPCSTR name, Visit visit);
// The same with a callback, for forEachResource.
void forEachResourceOf(LPCSTR type, LPCSTR name, void (*visit)(void* context, HMODULE, const void*, DWORD),
                       void* context);

template <class Visit>
void forEachResource(LPCSTR type, LPCSTR name, Visit visit) {
  forEachResourceOf(
      type, name,
      [](void* context, HMODULE module, const void* data, DWORD size) {
        (*static_cast<Visit*>(context))(module, data, size);
      },
      &visit);
}

}  // namespace kvkernel
