// StaticUnknown.h - IUnknown for an object that lives as long as the process.
//
// The object answers IUnknown and one interface, `Interface` for `iid`. It is never deleted, so
// its references are not counted: AddRef and Release report a count that never reaches 0.
//
// Thread safety: any thread.
#pragma once

#include "platform/com/base/unknown.h"

namespace kvcom {

template <class Interface, const IID& iid>
class StaticUnknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (requested != IID_IUnknown && requested != iid) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

}  // namespace kvcom
