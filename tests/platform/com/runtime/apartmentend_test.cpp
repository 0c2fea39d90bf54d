// The end of a single-threaded apartment that still holds references for others: objects that
// die while their entries are released, releases that give up or make further entries, and a
// call queued before the end while a release dispatches messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/com/automation/dispatch.h"
#include "platform/com/runtime/ComApartment.h"
#include "platform/com/runtime/git.h"
#include "platform/com/runtime/marshal.h"
#include "platform/user/messages.h"
#include "tests/platform/com/runtime/ApartmentObjects.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/runtime/TestObject.h"

namespace {

// IDispatch without members over Base's IUnknown.
template <class Base>
class NoMembers : public Base {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

IGlobalInterfaceTable* globalTable() {
  IGlobalInterfaceTable* table = nullptr;
  CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                   reinterpret_cast<void**>(&table));
  return table;
}

// What the objects of one test saw, kept beyond their end.
struct Ledger {
  int destroyed = 0;
  // References to an owned sink still held when its owner died.
  ULONG sinkReferencesAtOwnerEnd = 0;
  std::vector<std::shared_ptr<kvcom::Exported>> entries;  // made during the apartment's end
};

// A sink that lives inside its owner: counted references that never free it.
class MemberSink final : public NoMembers<IDispatch> {
 public:
  ULONG references() const { return refs; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

 private:
  ULONG refs = 0;
};

// Stands for a control that logs its own events: its member sink is in the global interface
// table while it lives, and getId hands out its own interface as a marshal stream id.
class OwningControl final : public NoMembers<TestObject<IDispatch>> {
 public:
  explicit OwningControl(Ledger& ledger) : ledger(ledger), table(globalTable()) {
    table->RegisterInterfaceInGlobal(&sink, IID_IDispatch, &cookie);
  }
  ~OwningControl() override {
    table->RevokeInterfaceFromGlobal(cookie);
    table->Release();
    ledger.sinkReferencesAtOwnerEnd += sink.references();
    ++ledger.destroyed;
  }

  DWORD getId() {
    IStream* stream = nullptr;
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, this, &stream))) return 0;
    return kvcom::marshalStreamId(stream);
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }

  Ledger& ledger;
  IGlobalInterfaceTable* const table;
  MemberSink sink;
  DWORD cookie = 0;
};

// Whose end makes a new object of its kind, one level fewer, and an entry holding it for other
// apartments (as a proxy, a table entry or a stream would).
class Spawner final : public NoMembers<TestObject<IDispatch>> {
 public:
  Spawner(Ledger& ledger, std::shared_ptr<kvcom::ComApartment> home, int levels)
      : ledger(ledger), home(std::move(home)), levels(levels) {}
  ~Spawner() override {
    ++ledger.destroyed;
    if (levels > 0)
      ledger.entries.push_back(
          std::make_shared<kvcom::Exported>(home, new Spawner(ledger, home, levels - 1), IID_IDispatch));
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }

  Ledger& ledger;
  const std::shared_ptr<kvcom::ComApartment> home;
  const int levels;
};

// Whose end dispatches the messages waiting on its thread, as a control tearing down would.
class Pumper final : public NoMembers<TestObject<IDispatch>> {
 public:
  ~Pumper() override {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageW(&msg, 0, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&msg);
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }
};

// Whether a message waits on this thread within `timeoutMs`.
bool messageArrives(DWORD timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  MSG msg;
  while (!PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `body` on a new thread in its own single-threaded apartment, which ends after it.
void inEndingApartment(const std::function<void()>& body) {
  std::thread([&] {
    CoInitialize(nullptr);
    body();
    CoUninitialize();
  }).join();
}

using ApartmentEndTest = ComTest;

TEST_F(ApartmentEndTest, ObjectsDyingWhileTheirApartmentEndsGiveUpTheirEntriesSafely) {
  // Each control's stream reference and its sink's table reference are released by the end in
  // whichever order it keeps them; with many controls both orders occur.
  constexpr int kControls = 16;
  Ledger ledger;
  std::vector<DWORD> ids;
  inEndingApartment([&] {
    for (int i = 0; i < kControls; ++i) {
      OwningControl* const control = new OwningControl(ledger);
      ids.push_back(control->getId());
      if (i % 2 == 0) ids.push_back(control->getId());
      control->Release();  // the streams are the only references left
    }
  });
  EXPECT_EQ(kControls, ledger.destroyed);
  EXPECT_EQ(0u, ledger.sinkReferencesAtOwnerEnd) << "a sink's reference was released after its owner";

  for (const DWORD id : ids) {
    ASSERT_NE(0u, id);
    IStream* const stream = kvcom::streamFromMarshalId(id);
    EXPECT_NE(nullptr, stream) << "an unclaimed id stays valid until it is claimed";
    void* object = nullptr;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(nullptr, kvcom::streamFromMarshalId(id));
  }
}

TEST_F(ApartmentEndTest, EntriesMadeByReleasesDuringTheEndAreReleasedToo) {
  Ledger ledger;
  const int aliveBefore = TestObjectCount::alive;
  IStream* stream = nullptr;  // held past the end, as by another apartment
  inEndingApartment([&] {
    Spawner* const first = new Spawner(ledger, kvcom::currentApartmentObject(), 3);
    CoMarshalInterThreadInterfaceInStream(IID_IDispatch, first, &stream);
    first->Release();
  });
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(4, ledger.destroyed);
  EXPECT_EQ(aliveBefore, TestObjectCount::alive);
  ASSERT_EQ(3u, ledger.entries.size());
  for (const std::shared_ptr<kvcom::Exported>& entry : ledger.entries) EXPECT_EQ(nullptr, entry->as<IUnknown>());
  ledger.entries.clear();
  void* object = nullptr;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, &object));
}

TEST_F(ApartmentEndTest, AnEntryMadeAfterTheEndIsReleasedAtOnce) {
  std::shared_ptr<kvcom::ComApartment> ended;
  inEndingApartment([&] { ended = kvcom::currentApartmentObject(); });
  Ledger ledger;
  const int aliveBefore = TestObjectCount::alive;
  const kvcom::Exported late(ended, new Spawner(ledger, ended, 0), IID_IDispatch);
  EXPECT_EQ(nullptr, late.as<IUnknown>());
  EXPECT_EQ(1, ledger.destroyed);
  EXPECT_EQ(aliveBefore, TestObjectCount::alive);
}

TEST_F(ApartmentEndTest, ACallQueuedBeforeTheEndFailsEvenWhenAReleaseDispatchesMessages) {
  // Queued on the ending apartment: the release of a proxy's object, then a call. The release
  // runs first; the object's end dispatches the call's message, which must not run the call.
  HRESULT called = S_OK;
  int calls = -1;
  std::thread([&] {
    CoInitialize(nullptr);
    ThreadDispatch* const target = new ThreadDispatch;
    Pumper* const pumper = new Pumper;
    IStream* pumperStream = nullptr;
    IStream* targetStream = nullptr;
    CoMarshalInterThreadInterfaceInStream(IID_IDispatch, pumper, &pumperStream);
    CoMarshalInterThreadInterfaceInStream(IID_IDispatch, target, &targetStream);
    pumper->Release();
    std::thread caller([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      IDispatch* proxy = nullptr;
      CoGetInterfaceAndReleaseStream(pumperStream, IID_IDispatch, reinterpret_cast<void**>(&proxy));
      if (proxy != nullptr) proxy->Release();  // queues the release
      CoGetInterfaceAndReleaseStream(targetStream, IID_IDispatch, reinterpret_cast<void**>(&proxy));
      if (proxy != nullptr) {
        DISPPARAMS none{};
        called = proxy->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        proxy->Release();
      }
      CoUninitialize();
    });
    MSG first;
    const bool queued = messageArrives(5000) && PeekMessageW(&first, 0, 0, 0, PM_REMOVE) && messageArrives(5000);
    CoUninitialize();
    calls = target->calls;
    target->Release();
    caller.join();
    EXPECT_TRUE(queued);
  }).join();
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, called);
  EXPECT_EQ(0, calls);
}

}  // namespace
