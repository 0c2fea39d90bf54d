// ApartmentObjects.h - fakes for the cross-apartment tests: a dispatch object that records the
// thread of each call, with one connection point for a known event dispinterface.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/com/automation/dispatch.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/runtime/apartment.h"
#include "platform/com/runtime/connpoint.h"
#include "platform/com/typeinfo/TypeTable.h"
#include "platform/com/typeinfo/classinfo.h"
#include "platform/kernel/thread.h"
#include "platform/user/test_hooks.h"
#include "tests/platform/com/runtime/TestObject.h"

// The IID that sinks must answer: Advise asks a sink for it, and ThreadDispatch accepts it.
inline constexpr IID kTestEventsIid = kvcom::guidOf("{3D1E6A52-7C0B-4E8F-A1D2-6B5C4E3F2A10}");
inline constexpr kvcom::InterfaceEntry kTestEvents = {
    kTestEventsIid, u"_ITestEvents", nullptr, kvcom::InterfaceKind::Dispatch, {}};
inline constexpr const kvcom::InterfaceEntry* kTestEventInterfaces[] = {&kTestEvents};
// Describes the event interface as type library data: the library lists kTestEventInterfaces,
// which points to kTestEvents, which carries the IID.
inline constexpr kvcom::TypeLibEntry kTestEventsLibrary = {kvcom::guidOf("{3D1E6A52-7C0B-4E8F-A1D2-6B5C4E3F2A11}"),
                                                           1,
                                                           0,
                                                           0,
                                                           u"ApartmentTestLib",
                                                           nullptr,
                                                           kTestEventInterfaces,
                                                           {}};

// Answers IDispatch and kTestEventsIid; every Invoke records its thread and answers the DISPID.
class ThreadDispatch final : public TestObject<IDispatch> {
 public:
  // Atomic because a call may arrive on one thread while the test reads the record on another.
  std::atomic<DWORD> lastThread{0};
  std::atomic<int> calls{0};

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names cannot be resolved, so callers have to pass DISPIDs directly.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // A negative `member` fails with DISP_E_EXCEPTION and an error object describing "failed";
  // with `relay` set, the call is passed on to it first.
  IDispatch* relay = nullptr;

  // Records the call, relays it if asked, then answers by the sign of `member`: 7 yields VT_I4 7,
  // while -1 yields DISP_E_EXCEPTION. The thread is stored before relaying, so it is already known
  // while the nested call runs.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    lastThread = GetCurrentThreadId();
    ++calls;
    // The relay is called through a plain pointer without a reference, so whoever sets it must
    // keep the target alive. It gets no result pointer, since the answer comes from this object;
    // its failure ends the call before an error object of our own could replace the one it left.
    if (relay != nullptr) {
      const HRESULT relayed = relay->Invoke(member, iid, lcid, flags, params, nullptr, exception, argError);
      if (FAILED(relayed)) return relayed;
    }
    if (member < 0) {
      ICreateErrorInfo* create = nullptr;
      CreateErrorInfo(&create);
      create->SetDescription(const_cast<LPOLESTR>(u"failed"));
      IErrorInfo* info = nullptr;
      // The description is set through ICreateErrorInfo, but SetErrorInfo takes the IErrorInfo of
      // the same object.
      create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
      // The error object is stored for the calling thread, with its own reference, so both local
      // references are released below. `exception` is not filled in; the text travels only by this
      // route.
      SetErrorInfo(0, info);
      info->Release();
      create->Release();
      return DISP_E_EXCEPTION;
    }
    // Callers that want no value pass null, as EventSource::fire does. The old content is
    // overwritten without being cleared, so the variant must not own anything on entry.
    if (result != nullptr) {
      result->vt = VT_I4;
      result->lVal = member;
    }
    return S_OK;
  }

 private:
  // The event IID can share the IDispatch pointer because a dispinterface has no vtable entries
  // beyond those of IDispatch.
  bool answers(REFIID iid) const override { return iid == IID_IDispatch || iid == kTestEventsIid; }
};

// A dispatch object with one connection point of kTestEventsIid holding at most one sink, whose
// class information names kTestEventsIid as its default source.
class EventSource final : public TestObject<IDispatch>,
                          public IConnectionPointContainer,
                          public IConnectionPoint,
                          public IProvideClassInfo2 {
 public:
  // Releases a sink that is still connected when the source dies, as happens if a test never calls
  // Unadvise.
  ~EventSource() override {
    if (IDispatch* const held = sink.load()) held->Release();
  }
  // Calls the sink's Invoke with `member`; E_FAIL without one.
  HRESULT fire(DISPID member) {
    IDispatch* const target = sink.load();
    if (target == nullptr) return E_FAIL;
    DISPPARAMS none{};
    return target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  }
  bool advised() const { return sink != nullptr; }

  // These interfaces are separate bases with their own addresses, so each needs its own cast; the
  // inherited version would return the IDispatch pointer. IUnknown still goes to the base, which
  // keeps the object's identity pointer the same. IConnectionPoint is not answered here and is
  // obtained from FindConnectionPoint.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IConnectionPointContainer || iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
      *object = iid == IID_IConnectionPointContainer ? static_cast<void*>(static_cast<IConnectionPointContainer*>(this))
                                                     : static_cast<void*>(static_cast<IProvideClassInfo2*>(this));
      AddRef();
      return S_OK;
    }
    return TestObject<IDispatch>::QueryInterface(iid, object);
  }
  // Every base interface declares AddRef and Release; these overrides send them all to the one
  // counter in TestObject.
  ULONG STDMETHODCALLTYPE AddRef() override { return TestObject<IDispatch>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return TestObject<IDispatch>::Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  // The object is its own connection point, so a reference to the point keeps the whole source
  // alive.
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    if (iid != kTestEventsIid) return CONNECT_E_NOCONNECTION;
    *point = this;
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    *iid = kTestEventsIid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = this;
    AddRef();
    return S_OK;
  }
  // Accepts a single sink and refuses a second with CONNECT_E_ADVISELIMIT. The reference obtained
  // by QueryInterface is kept in `sink`, and the cookie is 1 because there is only one connection
  // to name.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* newSink, DWORD* cookie) override {
    if (sink != nullptr) return CONNECT_E_ADVISELIMIT;
    void* events = nullptr;
    if (FAILED(newSink->QueryInterface(kTestEventsIid, &events))) return CONNECT_E_CANNOTCONNECT;
    sink = static_cast<IDispatch*>(events);
    *cookie = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    IDispatch* const held = sink.exchange(nullptr);
    if (cookie != 1 || held == nullptr) return CONNECT_E_NOCONNECTION;
    held->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // No type information is offered, so a caller finds the default event interface through GetGUID
  // instead.
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = kTestEventsIid;
    return S_OK;
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }

  std::atomic<IDispatch*> sink{nullptr};
};

// Runs `body` on a new thread in a single-threaded apartment while this thread pumps its messages
// (so that calls into this thread's apartment run); returns once the thread has ended.
inline bool runInOtherApartment(const std::function<void()>& body, DWORD timeoutMs = 10000) {
  // Shared with the new thread by reference, like `body`, so neither may go out of scope before
  // join returns.
  std::atomic<bool> finished{false};
  std::thread other([&] {
    // An apartment belongs to a thread, so it has to be entered and left on the new thread itself.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    body();
    CoUninitialize();
    // Set only after CoUninitialize, so this thread keeps pumping while the other apartment is
    // torn down and may still call into it.
    finished = true;
  });
  // False means the time ran out before the body finished; the thread is joined in either case
  // because it uses this function's locals.
  const bool ok = kvtest::pumpMessagesUntil([&] { return finished.load(); }, timeoutMs);
  other.join();
  return ok;
}
