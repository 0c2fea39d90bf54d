// LayerObject.h - the IUnknown of the layer's own COM objects (type libraries, error objects,
// memory streams), and the count of those alive (kvtest::liveComObjectCount), so that tests can
// tell that every object was released.
//
// Thread safety: references may be added and released from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>

#include "platform/com/base/unknown.h"

namespace kvcom {

// One per object: starts at one reference, the creator's; counts the object as alive from
// construction to destruction.
class RefCount {
 public:
  RefCount();
  ~RefCount();
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

  ULONG addRef() { return ++count; }
  // The count left; the owner deletes itself at 0.
  ULONG release() { return --count; }

  static size_t alive();

 private:
  std::atomic<ULONG> count{1};
};

// An object whose main interface is `Primary`: it counts its references and deletes itself at
// the last Release.
template <class Primary>
class LayerObject : public Primary {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs.release();
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~LayerObject() = default;

  // QueryInterface answering IUnknown and each of `iids` with `Primary`.
  HRESULT answer(REFIID iid, std::initializer_list<IID> iids, void** object) {
    if (object == nullptr) return E_POINTER;
    bool known = iid == IID_IUnknown;
    for (const IID& candidate : iids) known = known || iid == candidate;
    *object = known ? static_cast<Primary*>(this) : nullptr;
    if (!known) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  RefCount refs;
};

}  // namespace kvcom
