// TestObject.h - the IUnknown of every test object: counted references and a count of the objects
// alive, so that a fixture (or the test server's DllCanUnloadNow) can tell that all were released.
//
// Thread safety: references and the count may change on any thread.
#pragma once

#include <atomic>

#include "platform/com/base/unknown.h"

// A member of every test object: counts the test objects not yet destroyed, so that a fixture
// can tell that a test released what it made.
struct TestObjectCount {
  TestObjectCount() { ++alive; }
  ~TestObjectCount() { --alive; }
  TestObjectCount(const TestObjectCount&) = delete;
  TestObjectCount& operator=(const TestObjectCount&) = delete;
  static inline std::atomic<int> alive{0};
};

// The IUnknown of a test object whose main interface is `Interface`: counted references, deleted
// at the last Release, QueryInterface answering IUnknown and the IIDs answers() accepts.
template <class Interface>
class TestObject : public Interface {
 public:
  ULONG references() const { return refs; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && !answers(iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~TestObject() = default;
  virtual bool answers(REFIID iid) const = 0;

 private:
  TestObjectCount counted;
  std::atomic<ULONG> refs{1};
};
