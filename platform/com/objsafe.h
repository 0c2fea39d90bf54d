// objsafe.h - IObjectSafety: whether a control may be scripted and initialised by a host that
// does not trust it.
#pragma once

#include "platform/com/base/unknown.h"

inline constexpr IID IID_IObjectSafety = kvcom::guidOf("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");

inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

struct IObjectSafety : IUnknown {
  // The options the object supports and those enabled, for its interface `iid`.
  virtual HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) = 0;
  // Sets the options of `mask` to those of `enabled`.
  virtual HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) = 0;
};
