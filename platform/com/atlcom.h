// atlcom.h - making framework objects creatable: CComObject<T> (IUnknown over T's root and
// interface map), the class factory, and CComCoClass (a class's identity, creation and error
// reporting).
//
// A class T (atlbase.h) becomes a COM class with
//
//   class CLink : public CComObjectRootEx<CComSingleThreadModel>, public CComCoClass<CLink, &CLSID_Link>, ... {
//    public:
//     static HRESULT UpdateRegistry(BOOL registering);   // the class's registry keys
//   };
//
// Creation runs T's constructor, then FinalConstruct with one reference held; the last Release
// runs FinalRelease, then the destructor. Every CComObject counts as a lock of its library's
// module (atlmodule.h) from construction to destruction, so DllCanUnloadNow answers S_FALSE
// while one lives. CComObject and the class factory are hidden in each shared library, so that
// each library's copies count on its own module.
//
// Thread safety: references as T's thread model says; creation from any thread.
#pragma once

#include <cstdint>
#include <new>

#include "platform/com/atlbase.h"
#include "platform/com/atlmodule.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/base/taskmem.h"
#include "platform/com/runtime/activation.h"

// Kept as written: the attribute between `class` and the name misleads the formatter.
// clang-format off
template <class Base>
class [[gnu::visibility("hidden")]] CComObject final : public Base {
 public:
  CComObject() {
    if (kvcom::thisLibraryModule != nullptr) kvcom::thisLibraryModule->Lock();
  }
  ~CComObject() {  // NOLINT(modernize-use-override): not every Base has a virtual destructor
    // References taken and dropped while FinalRelease runs must not reach 0 again.
    this->refCount = -(INT32_MAX / 2);
    this->FinalRelease();
    if (kvcom::thisLibraryModule != nullptr) kvcom::thisLibraryModule->Unlock();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return CComObjectRootBase::InternalQueryInterface<typename Base::ComMap>(static_cast<Base*>(this), iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = this->InternalRelease();
    if (left == 0) delete this;
    return left;
  }

  // A new object with no reference held, after its FinalConstruct succeeded; *object is null
  // on failure: E_OUTOFMEMORY or what FinalConstruct returned. E_POINTER for a null `object`.
  static HRESULT CreateInstance(CComObject** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    CComObject* const created = new (std::nothrow) CComObject;
    if (created == nullptr) return E_OUTOFMEMORY;
    created->InternalAddRef();
    const HRESULT hr = created->FinalConstruct();
    created->InternalRelease();
    if (FAILED(hr)) {
      delete created;
      return hr;
    }
    *object = created;
    return hr;
  }

  // A new object asked for `iid`; on failure nothing is left alive and *object is null.
  static HRESULT CreateInstance(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    CComObject* created = nullptr;
    HRESULT hr = CreateInstance(&created);
    if (FAILED(hr)) return hr;
    created->AddRef();
    hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
  }
};
// clang-format on

// The class object of a class: creates objects through the creation function it was given.
class [[gnu::visibility("hidden")]] CComClassFactory : public CComObjectRootEx<CComMultiThreadModel>,
                                                       public IClassFactory {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IClassFactory, IClassFactory>>;
  using Creator = HRESULT (*)(IUnknown * outer, REFIID iid, void** object);

  void SetCreator(Creator function) { create = function; }

  // CLASS_E_NOAGGREGATION for a non-null `outer`; E_POINTER for a null `object`.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown * outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create == nullptr ? E_UNEXPECTED : create(outer, iid, object);
  }
  // Counts on the library's module: each TRUE holds it until a matching FALSE.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (kvcom::thisLibraryModule == nullptr) return E_UNEXPECTED;
    if (lock) {
      kvcom::thisLibraryModule->Lock();
    } else {
      kvcom::thisLibraryModule->Unlock();
    }
    return S_OK;
  }

 private:
  Creator create = nullptr;
};

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
 public:
  static constexpr const CLSID* objectClsid = pclsid;
  static const CLSID& GetObjectCLSID() { return *pclsid; }

  // A new T asked for `iid`. CLASS_E_NOAGGREGATION for a non-null `outer`.
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CComObject<T>::CreateInstance(iid, object);
  }

  // A new class object for T asked for `iid` (the object map's entry, atlmodule.h).
  static HRESULT CreateClassObject(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    CComObject<CComClassFactory>* factory = nullptr;
    HRESULT hr = CComObject<CComClassFactory>::CreateInstance(&factory);
    if (FAILED(hr)) return hr;
    factory->SetCreator(&CreateInstance);
    factory->AddRef();
    hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }

  // Describes a failure of interface `iid` in the thread's error information: the source is
  // the class's programmatic identifier (empty when it is not registered), the description
  // `description`. Returns `hr`, or DISP_E_EXCEPTION when `hr` is 0.
  static HRESULT Error(const OLECHAR* description, REFIID iid = GUID_NULL, HRESULT hr = 0) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      LPOLESTR progId = nullptr;
      ProgIDFromCLSID(*pclsid, &progId);
      create->SetGUID(iid);
      create->SetSource(progId);
      create->SetDescription(const_cast<LPOLESTR>(description));
      CoTaskMemFree(progId);
      IErrorInfo* info = nullptr;
      if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
      }
      create->Release();
    }
    return hr == 0 ? DISP_E_EXCEPTION : hr;
  }
};
