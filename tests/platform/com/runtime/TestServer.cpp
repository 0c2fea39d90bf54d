// TestServer.cpp - a tiny in-process server: a class factory and a counting object, with
// DllGetClassObject and DllCanUnloadNow counting live objects and locks as servers must.
//
// It uses the run time's headers only, so it needs no run-time library of its own. Its symbols
// are hidden, so its count of live test objects is its own, apart from the test's.
#include <atomic>

#include "tests/platform/com/runtime/TestObject.h"
#include "tests/platform/com/runtime/TestServerObject.h"

namespace {

std::atomic<LONG> serverLocks{0};
LONG total = 0;  // per load of the module: a reload starts again at 0

class Counter final : public TestObject<ITestCounter> {
 public:
  HRESULT STDMETHODCALLTYPE Add(LONG amount, LONG* result) override {
    if (result == nullptr) return E_POINTER;
    *result = total += amount;
    return S_OK;
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_ITestCounter; }
};

class CounterFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // A factory handed out holds the server like a lock.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++serverLocks); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--serverLocks); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Counter* const counter = new Counter;
    const HRESULT hr = counter->QueryInterface(iid, object);
    counter->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    serverLocks += lock ? 1 : -1;
    return S_OK;
  }
};

CounterFactory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return TestObjectCount::alive == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}
