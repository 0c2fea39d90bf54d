// unknown.h - IUnknown, the root of every interface, and IClassFactory, which creates objects.
//
// Interfaces are abstract C++ classes called through their vtables in slot order; they declare
// no destructor, so that the slots are exactly the methods. An object is destroyed by its last
// Release, never with delete through an interface.
#pragma once

#include "platform/com/base/guid.h"

inline constexpr IID IID_IUnknown = kvcom::guidOf("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = kvcom::guidOf("{00000001-0000-0000-C000-000000000046}");

struct IUnknown {
  // Sets *object to the interface `iid` of this object with a reference added and returns S_OK,
  // or sets it to null and returns E_NOINTERFACE. E_POINTER for a null `object`.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  // Return the new count, for diagnostics only.
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  // A new object of the factory's class, asked for `iid`. CLASS_E_NOAGGREGATION for a non-null
  // `outer` when the class cannot be aggregated.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Keeps the server loaded while locked (counted).
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
