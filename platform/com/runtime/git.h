// git.h - the global interface table: interfaces registered under a cookie in one apartment and
// fetched in any other.
//
// The process has one table, the built-in class CLSID_StdGlobalInterfaceTable (activation.h
// creates it; every creation gives the same object). A registration holds a reference on the
// interface in its apartment until it is revoked or that apartment ends. Fetching in the
// registering apartment gives the registered object itself (asked for the requested interface);
// fetching in another apartment gives a proxy that carries every call into the registering
// apartment (marshal.h says which interfaces a proxy offers).
//
// Thread safety: any thread in an apartment.
#pragma once

#include "platform/com/base/unknown.h"

inline constexpr CLSID CLSID_StdGlobalInterfaceTable = kvcom::guidOf("{00000323-0000-0000-C000-000000000046}");
inline constexpr IID IID_IGlobalInterfaceTable = kvcom::guidOf("{00000146-0000-0000-C000-000000000046}");

struct IGlobalInterfaceTable : IUnknown {
  // Registers the interface `iid` of `object` and hands out its cookie (never 0).
  // E_INVALIDARG for a null `object` or `cookie`; E_NOINTERFACE when `object` lacks `iid`;
  // CO_E_NOTINITIALIZED on a thread outside an apartment.
  virtual HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) = 0;
  // Forgets the cookie and releases the registration's reference (in its apartment, later when
  // called from another). E_INVALIDARG for an unknown cookie.
  virtual HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  // The interface `iid` of the registered object, with a reference for the caller; *object is
  // null on failure: E_INVALIDARG for an unknown cookie; CO_E_OBJNOTCONNECTED when the
  // registering apartment has ended; E_NOINTERFACE when the object, or a proxy, lacks `iid`;
  // CO_E_NOTINITIALIZED on a thread outside an apartment.
  virtual HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;
};
