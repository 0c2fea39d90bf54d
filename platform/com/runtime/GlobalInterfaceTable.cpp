// GlobalInterfaceTable.cpp - cookies for interfaces held on behalf of other apartments.
#include "platform/com/runtime/GlobalInterfaceTable.h"

#include <memory>
#include <mutex>

#include "platform/com/base/StaticUnknown.h"
#include "platform/com/runtime/ComApartment.h"
#include "platform/com/runtime/Proxies.h"
#include "platform/com/runtime/git.h"
#include "platform/kernel/keytable_internal.h"

namespace kvcom {

namespace {

// Keeps interfaces registered by one apartment available to others under a DWORD cookie.
// Registering queries the object in the caller's apartment and wraps the pointer with that
// apartment in an Exported; getting looks the entry up and lets interfaceInCallerApartment decide
// between the object and a proxy; revoking drops the table's share of the entry. An entry can be
// fetched repeatedly until it is revoked.
class GlobalInterfaceTable final : public StaticUnknown<IGlobalInterfaceTable, IID_IGlobalInterfaceTable> {
 public:
  HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override {
    if (cookie == nullptr) return E_INVALIDARG;
    *cookie = 0;
    if (object == nullptr) return E_INVALIDARG;
    const std::shared_ptr<ComApartment> home = currentApartmentObject();
    if (!home) return CO_E_NOTINITIALIZED;
    void* pointer = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &pointer);
    if (FAILED(hr)) return hr;
    auto entry = std::make_shared<Exported>(home, pointer, iid);
    std::lock_guard hold(mutex);
    *cookie = entries.insert(std::move(entry));
    return *cookie != 0 ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD cookie) override {
    // Declared before the guard because locals are destroyed in reverse order; a release under the
    // lock could call back into the table, and std::mutex is not recursive.
    std::shared_ptr<Exported> revoked;  // released after the lock
    std::lock_guard hold(mutex);
    std::optional<std::shared_ptr<Exported>> removed = entries.remove(cookie);
    if (!removed) return E_INVALIDARG;
    revoked = std::move(*removed);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    std::shared_ptr<Exported> entry;
    {
      // Copying the shared_ptr under the lock keeps the entry alive if another thread revokes the
      // cookie before the interface is handed out.
      std::lock_guard hold(mutex);
      if (const std::shared_ptr<Exported>* const found = entries.find(cookie)) entry = *found;
    }
    if (!entry) return E_INVALIDARG;
    return interfaceInCallerApartment(entry, iid, object);
  }

 private:
  std::mutex mutex;
  kvkernel::KeyTable<std::shared_ptr<Exported>> entries{0x100, 1, 0xFFFFFF00u, size_t{1} << 20};
};

}  // namespace

HRESULT createGlobalInterfaceTable(REFIID iid, void** object) {
  static GlobalInterfaceTable* const table = new GlobalInterfaceTable;  // entries may go during exit
  return table->QueryInterface(iid, object);
}

}  // namespace kvcom
