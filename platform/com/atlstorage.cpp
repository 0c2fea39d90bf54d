// atlstorage.cpp - the memory storage: a table of named memory streams.
#include "platform/com/atlstorage.h"

#include <map>
#include <new>
#include <string>

#include "platform/com/base/LayerObject.h"
#include "platform/com/runtime/MemoryStream.h"

namespace kvcom {
namespace {

// Keeps named streams in memory for the life of the storage object. The table holds one reference
// to each stream, and CreateStream and OpenStream add another for the caller, so a stream that is
// replaced or destroyed here lives on for whoever still holds it. Nested storages, copying,
// renaming and enumeration answer E_NOTIMPL.
class MemoryStorage final : public LayerObject<IStorage> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return answer(iid, {IID_IStorage}, object);
  }

  HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override {
    if (name == nullptr || stream == nullptr) return E_POINTER;
    *stream = nullptr;
    const auto found = streams.find(name);
    // An existing name fails before anything is allocated, unless the mode carries STGM_CREATE.
    if (found != streams.end() && (mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
    IStream* created = nullptr;
    // The new stream is made before the table changes, so a failure here leaves the old stream of
    // that name in place.
    const HRESULT hr = createMemoryStream(IID_IStream, reinterpret_cast<void**>(&created));
    if (FAILED(hr)) return hr;
    if (found != streams.end()) {
      // Gives up the table's reference to the replaced stream; the entry then takes over the one
      // that came with `created`.
      found->second->Release();
      found->second = created;
    } else {
      streams.emplace(name, created);
    }
    // A second reference, for the caller; the first stays with the table.
    created->AddRef();
    *stream = created;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD, DWORD, IStream** stream) override {
    if (name == nullptr || stream == nullptr) return E_POINTER;
    *stream = nullptr;
    const auto found = streams.find(name);
    if (found == streams.end()) return STG_E_FILENOTFOUND;
    LARGE_INTEGER start = {};
    // The table's own stream is handed out, not a clone, so this rewind also moves the seek
    // pointer for callers who opened the same name earlier.
    found->second->Seek(start, STREAM_SEEK_SET, nullptr);
    found->second->AddRef();
    *stream = found->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  // Writes reach the streams directly, so there is nothing to flush.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) override {
    if (name == nullptr) return E_POINTER;
    const auto found = streams.find(name);
    if (found == streams.end()) return STG_E_FILENOTFOUND;
    // Release must come before the erase, which drops the pointer without releasing it.
    found->second->Release();
    streams.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    storageClass = clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_POINTER;
    *stat = {};
    // The name stays null after the zeroing above, so the caller has no string to free.
    stat->type = STGTY_STORAGE;
    stat->grfMode = STGM_READWRITE;
    stat->clsid = storageClass;
    return S_OK;
  }

 private:
  ~MemoryStorage() override {
    // Balances the reference the table holds for each entry.
    for (auto& entry : streams) entry.second->Release();
  }

  std::map<std::u16string, IStream*> streams;
  CLSID storageClass = CLSID_NULL;
};

}  // namespace

HRESULT createMemoryStorage(IStorage** storage) {
  if (storage == nullptr) return E_POINTER;
  *storage = new (std::nothrow) MemoryStorage;
  return *storage == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace kvcom
