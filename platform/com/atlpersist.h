// atlpersist.h - the persistence bases of a control: IPersistStreamInitImpl,
// IPersistPropertyBagImpl and IPersistStorageImpl, all over the control's property map
// (atlpropmap.h).
//
// T provides GetPropertyMap(), GetObjectCLSID() (CComCoClass), its interface map (which must
// answer IDispatch for dispatch properties, and IPersistStreamInit for storage persistence) and
// a `requiresSave` flag (CComControlBase): loading and InitNew clear it, a save that is asked to
// clear it does, IsDirty reports it. The storage base keeps the properties in the storage's
// stream "Contents" in the stream layout.
//
// Thread safety: as the control.
#pragma once

#include "platform/com/atlpropmap.h"
#include "platform/com/runtime/MemoryStream.h"

namespace kvcom {

// The control's IDispatch without a reference added, or null.
template <class T>
IDispatch* dispatchOf(T* self) {
  return static_cast<IDispatch*>(T::ComMap::find(self, IID_IDispatch));
}

}  // namespace kvcom

template <class T>
class IPersistStreamInitImpl : public IPersistStreamInit {
 public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = T::GetObjectCLSID();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return self()->requiresSave ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    const HRESULT hr = kvcom::loadPropertiesFromStream(T::GetPropertyMap(), self(), kvcom::dispatchOf(self()), stream);
    if (SUCCEEDED(hr)) self()->requiresSave = false;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override {
    const HRESULT hr = kvcom::savePropertiesToStream(T::GetPropertyMap(), self(), kvcom::dispatchOf(self()), stream);
    if (SUCCEEDED(hr) && clearDirty) self()->requiresSave = false;
    return hr;
  }
  // The size a Save would write now.
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    if (size == nullptr) return E_POINTER;
    size->QuadPart = 0;
    IStream* scratch = nullptr;
    HRESULT hr = kvcom::createMemoryStream(IID_IStream, reinterpret_cast<void**>(&scratch));
    if (FAILED(hr)) return hr;
    hr = kvcom::savePropertiesToStream(T::GetPropertyMap(), self(), kvcom::dispatchOf(self()), scratch);
    if (SUCCEEDED(hr)) {
      LARGE_INTEGER none = {};
      hr = scratch->Seek(none, STREAM_SEEK_CUR, size);
    }
    scratch->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    self()->requiresSave = false;
    return S_OK;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};

template <class T>
class IPersistPropertyBagImpl : public IPersistPropertyBag {
 public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = T::GetObjectCLSID();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    self()->requiresSave = false;
    return S_OK;
  }
  // Each property the bag holds is put in map order; one it lacks keeps its value.
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
    const HRESULT hr = kvcom::loadPropertiesFromBag(T::GetPropertyMap(), self(), kvcom::dispatchOf(self()), bag, log);
    if (SUCCEEDED(hr)) self()->requiresSave = false;
    return hr;
  }
  // Writes every property of the map.
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override {
    const HRESULT hr = kvcom::savePropertiesToBag(T::GetPropertyMap(), self(), kvcom::dispatchOf(self()), bag);
    if (SUCCEEDED(hr) && clearDirty) self()->requiresSave = false;
    return hr;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};

inline constexpr OLECHAR kContentsStreamName[] = u"Contents";

template <class T>
class IPersistStorageImpl : public IPersistStorage {
 public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = T::GetObjectCLSID();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return streamPersistence()->IsDirty(); }
  HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return streamPersistence()->InitNew(); }
  // STG_E_FILENOTFOUND (from the storage) when it holds no "Contents".
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override {
    if (storage == nullptr) return E_POINTER;
    IStream* stream = nullptr;
    HRESULT hr = storage->OpenStream(kContentsStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(hr)) return hr;
    hr = streamPersistence()->Load(stream);
    stream->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL) override {
    if (storage == nullptr) return E_POINTER;
    IStream* stream = nullptr;
    HRESULT hr =
        storage->CreateStream(kContentsStreamName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    hr = streamPersistence()->Save(stream, TRUE);
    stream->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

 private:
  IPersistStreamInit* streamPersistence() {
    return static_cast<IPersistStreamInit*>(T::ComMap::find(static_cast<T*>(this), IID_IPersistStreamInit));
  }
};
