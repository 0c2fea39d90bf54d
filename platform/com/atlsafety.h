// atlsafety.h - IObjectSafetyImpl: a control that declares the safety options `supported`
// (INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA is 3) and keeps the
// ones its host enables.
//
// The options are the object's, whichever of its interfaces they are asked for; an interface
// the object does not answer gets E_NOINTERFACE. No option is enabled until the host sets it.
//
// Thread safety: as the control (one apartment).
#pragma once

#include "platform/com/objsafe.h"

template <class T, DWORD supported>
class IObjectSafetyImpl : public IObjectSafety {
 public:
  // *supportedOptions the declared options, *enabledOptions those set (both 0 and
  // E_NOINTERFACE for an interface the object lacks). E_POINTER for a null output.
  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID iid, DWORD* supportedOptions,
                                                      DWORD* enabledOptions) override {
    if (supportedOptions == nullptr || enabledOptions == nullptr) return E_POINTER;
    const bool known = answers(iid);
    *supportedOptions = known ? supported : 0;
    *enabledOptions = known ? currentSafety : 0;
    return known ? S_OK : E_NOINTERFACE;
  }
  // E_FAIL, changing nothing, when `mask` holds an option that is not supported.
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override {
    if ((mask & ~supported) != 0) return E_FAIL;
    if (!answers(iid)) return E_NOINTERFACE;
    currentSafety = (currentSafety & ~mask) | (enabled & mask);
    return S_OK;
  }

 protected:
  DWORD currentSafety = 0;

 private:
  bool answers(REFIID iid) { return T::ComMap::find(static_cast<T*>(this), iid) != nullptr; }
};
