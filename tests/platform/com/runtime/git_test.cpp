/*
 * Passes interface pointers between threads through the global interface table and checks where
 * the calls run and when references are let go. An object is registered on its home thread, its
 * cookie goes to another thread, and that thread exchanges it for a proxy whose calls run in the
 * home apartment. A single-threaded home has to pump messages for such a call to finish, so the
 * tests combine worker threads with events, atomic flags and pumping under a time limit. Reference
 * counts at the end show whether the table and the proxies let go.
 */
#include "platform/com/runtime/git.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/com/automation/bstr.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/runtime/stream.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "tests/platform/com/runtime/ApartmentObjects.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

class GitTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestEventsLibrary));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&git)));
  }
  void TearDown() override {
    git->Release();
    kvcom::RevokeTypeLibTable(kTestEventsLibrary);
    ComTest::TearDown();
  }

  // Calls a member without arguments. VariantInit leaves the result empty, so an answer of -1 can
  // mean that no VT_I4 came back, whether or not the call succeeded.
  static HRESULT invoke(IDispatch* target, DISPID member, LONG* answer) {
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    *answer = result.vt == VT_I4 ? result.lVal : -1;
    return hr;
  }

  IGlobalInterfaceTable* git = nullptr;
};

TEST_F(GitTest, TheTableAndItsClassObjectAnswerOnlyTheirOwnInterface) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_StdGlobalInterfaceTable, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  const struct {
    IUnknown* object;
    const IID& own;
  } cases[] = {{git, IID_IGlobalInterfaceTable}, {factory, IID_IClassFactory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c.own == &IID_IClassFactory ? "class object" : "table");
    for (const IID* iid : {&IID_IUnknown, &c.own}) {
      void* answer = nullptr;
      ASSERT_EQ(S_OK, c.object->QueryInterface(*iid, &answer));
      EXPECT_EQ(static_cast<void*>(c.object), answer);
      static_cast<IUnknown*>(answer)->Release();
    }
    // Points at itself so as not to be null; the refusal has to clear it.
    void* other = &other;
    EXPECT_EQ(E_NOINTERFACE, c.object->QueryInterface(IID_IStream, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, c.object->QueryInterface(IID_IUnknown, nullptr));
  }
  factory->Release();
}

TEST_F(GitTest, ACallFromAnotherApartmentRunsOnTheRegisteringThreadWhileTheCallerWaits) {
  ThreadDispatch* const sink = new ThreadDispatch;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, git->RegisterInterfaceInGlobal(sink, kTestEventsIid, &cookie));
  EXPECT_NE(0u, cookie);

  void* here = nullptr;
  ASSERT_EQ(S_OK, git->GetInterfaceFromGlobal(cookie, kTestEventsIid, &here));
  EXPECT_EQ(static_cast<IDispatch*>(sink), here) << "the registering apartment gets the object itself";
  static_cast<IUnknown*>(here)->Release();

  std::atomic<bool> returned{false};
  HRESULT hr = E_FAIL;
  LONG answer = 0;
  void* proxy = nullptr;
  HRESULT foreign = S_OK;
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(git->GetInterfaceFromGlobal(cookie, kTestEventsIid, &proxy))) {
      void* stream = nullptr;
      foreign = git->GetInterfaceFromGlobal(cookie, IID_IStream, &stream);
      // Signalled before the call, as the call itself blocks until the other thread pumps. The
      // second signal below also wakes the test when no proxy was obtained.
      SetEvent(started);
      hr = invoke(static_cast<IDispatch*>(proxy), 21, &answer);
      returned = true;
      static_cast<IUnknown*>(proxy)->Release();
    }
    SetEvent(started);
    CoUninitialize();
  });
  // Neither this wait nor the sleep dispatches messages, so the worker's call gets time to arrive
  // but cannot run.
  WaitForSingleObject(started, 5000);
  Sleep(50);
  EXPECT_EQ(0, sink->calls.load()) << "the call waits for the registering thread to pump";
  EXPECT_FALSE(returned);
  // Pumping runs the call here; the worker then sets `returned`, which ends the loop. Joining
  // without it would leave both threads waiting for each other.
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return returned.load(); }, 5000));
  worker.join();
  CloseHandle(started);

  EXPECT_NE(static_cast<IDispatch*>(sink), proxy) << "another apartment gets a proxy";
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(21, answer);
  EXPECT_EQ(GetCurrentThreadId(), sink->lastThread.load());
  EXPECT_EQ(E_NOINTERFACE, foreign) << "a proxy offers only dispatch-based interfaces";
  // The condition is never true, so this pumps for the whole 20 ms. Without it the proxy's
  // reference could still be counted below.
  kvtest::pumpMessagesUntil([] { return false; }, 20);  // the proxy's release of the object

  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
  EXPECT_EQ(1u, sink->references()) << "the revoked registration let go of the object";
  EXPECT_EQ(E_INVALIDARG, git->GetInterfaceFromGlobal(cookie, kTestEventsIid, &here));
  EXPECT_EQ(E_INVALIDARG, git->RevokeInterfaceFromGlobal(cookie));
  sink->Release();
}

TEST_F(GitTest, AnObjectWhoseApartmentEndedIsHandedOutNoMore) {
  DWORD cookie = 0;
  void* proxy = nullptr;
  HANDLE registered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE proxyTaken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ThreadDispatch* sink = nullptr;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    sink = new ThreadDispatch;
    git->RegisterInterfaceInGlobal(sink, IID_IDispatch, &cookie);
    sink->Release();  // the table holds it now
    SetEvent(registered);
    // Keeps the apartment alive until the test has its proxy, so that both a proxy taken earlier
    // and a later lookup can be tried against the ended apartment.
    WaitForSingleObject(proxyTaken, 5000);
    CoUninitialize();
  });
  WaitForSingleObject(registered, 5000);
  // The worker is blocked without pumping here, so the lookup has to succeed without a call into
  // its apartment.
  EXPECT_EQ(S_OK, git->GetInterfaceFromGlobal(cookie, IID_IDispatch, &proxy));
  SetEvent(proxyTaken);
  worker.join();
  CloseHandle(registered);
  CloseHandle(proxyTaken);

  LONG answer = 0;
  ASSERT_NE(nullptr, proxy);
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, invoke(static_cast<IDispatch*>(proxy), 1, &answer));
  static_cast<IUnknown*>(proxy)->Release();
  void* again = nullptr;
  // The cookie outlives the apartment: looking it up reports the lost object rather than a bad
  // argument, and it can still be revoked.
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, git->GetInterfaceFromGlobal(cookie, IID_IDispatch, &again));
  EXPECT_EQ(nullptr, again);
  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
}

// An IDispatch whose Invoke announces itself and then waits for a go-ahead; tells its end.
class BlockingDispatch final : public TestObject<IDispatch> {
 public:
  // Both handles and the flag belong to the test and must outlive the object; the destructor
  // writes to the flag.
  BlockingDispatch(HANDLE entered, HANDLE go, std::atomic<bool>& destroyed)
      : entered(entered), go(go), destroyed(destroyed) {}
  ~BlockingDispatch() override { destroyed = true; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // `entered` is set first, so a test that waits for it knows that a call is inside the object.
  // The wait for `go` ends after 5 seconds at the latest.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    SetEvent(entered);
    WaitForSingleObject(go, 5000);
    return destroyed ? E_UNEXPECTED : S_OK;
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }

  HANDLE entered;
  HANDLE go;
  std::atomic<bool>& destroyed;
};

// Order of events: the call enters the object, `leave` lets the home thread begin CoUninitialize,
// and `go` lets the call return. Only then may the apartment end and destroy the object.
TEST_F(GitTest, TheMultithreadedApartmentEndsOnlyAfterACallFromOutsideReturns) {
  HANDLE registered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE leave = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> destroyed{false};
  std::atomic<bool> left{false};
  DWORD cookie = 0;
  std::thread home([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto* const object = new BlockingDispatch(entered, go, destroyed);
    git->RegisterInterfaceInGlobal(object, IID_IDispatch, &cookie);
    object->Release();  // the table holds it now
    SetEvent(registered);
    // This thread waits without pumping, so the incoming call must be able to run without its
    // help.
    WaitForSingleObject(leave, 5000);
    CoUninitialize();  // the last thread of the multithreaded apartment
    left = true;
  });
  WaitForSingleObject(registered, 5000);
  HRESULT hr = E_FAIL;
  std::thread caller([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IDispatch* proxy = nullptr;
    if (SUCCEEDED(git->GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void**>(&proxy)))) {
      DISPPARAMS none{};
      hr = proxy->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
      proxy->Release();
    }
    SetEvent(entered);
    CoUninitialize();
  });
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 5000));
  SetEvent(leave);
  // Gives the home thread time to reach CoUninitialize; an apartment that did not wait for the
  // call would destroy the object in this interval.
  Sleep(50);
  EXPECT_FALSE(destroyed) << "the object went while a call was running in it";
  EXPECT_FALSE(left);
  SetEvent(go);
  caller.join();
  home.join();
  EXPECT_EQ(S_OK, hr);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
  for (HANDLE h : {registered, leave, entered, go}) CloseHandle(h);
}

TEST_F(GitTest, AThreadEndingInAnApartmentAfterLeavingTheMultithreadedOneEndsItCleanly) {
  // A window left behind by the worker's apartment would raise this count.
  const size_t windowsBefore = kvtest::windowCount();
  std::atomic<bool> destroyed{false};
  // Created already set. No call is made to the object, so the event just fills both constructor
  // parameters.
  HANDLE unused = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  DWORD cookie = 0;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    // This entry has no matching CoUninitialize: the thread's exit has to end the apartment and
    // release the table's reference.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto* const object = new BlockingDispatch(unused, unused, destroyed);
    git->RegisterInterfaceInGlobal(object, IID_IDispatch, &cookie);
    object->Release();
  });  // ends inside its single-threaded apartment
  worker.join();
  EXPECT_TRUE(destroyed) << "the apartment's end released the registration";
  EXPECT_EQ(windowsBefore, kvtest::windowCount());
  void* again = nullptr;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, git->GetInterfaceFromGlobal(cookie, IID_IDispatch, &again));
  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
  CloseHandle(unused);
}

TEST_F(GitTest, RefusesBadArgumentsAndThreadsOutsideAnApartment) {
  ThreadDispatch* const sink = new ThreadDispatch;
  // Starts at 7 so that the 0 below proves that the refused registration wrote to it.
  DWORD cookie = 7;
  EXPECT_EQ(E_INVALIDARG, git->RegisterInterfaceInGlobal(nullptr, IID_IDispatch, &cookie));
  EXPECT_EQ(0u, cookie);
  EXPECT_EQ(E_NOINTERFACE, git->RegisterInterfaceInGlobal(sink, IID_IStream, &cookie));
  HRESULT outside = S_OK;
  std::thread([&] { outside = git->RegisterInterfaceInGlobal(sink, IID_IDispatch, &cookie); }).join();
  EXPECT_EQ(CO_E_NOTINITIALIZED, outside);
  EXPECT_EQ(1u, sink->references());
  sink->Release();
}

TEST_F(GitTest, AThreadWaitingOnAnotherApartmentServesCallsIntoItsOwn) {
  // worker -> this thread's object -> back into the worker's object, while the worker waits.
  ThreadDispatch* const here = new ThreadDispatch;
  DWORD hereCookie = 0;
  ASSERT_EQ(S_OK, git->RegisterInterfaceInGlobal(here, IID_IDispatch, &hereCookie));
  std::atomic<DWORD> workerCookie{0};
  HRESULT hr = E_FAIL;
  HRESULT failed = S_OK;
  std::u16string description;
  DWORD workerThread = 0;
  DWORD relayThread = 0;
  std::atomic<bool> relaySet{false};
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    workerThread = GetCurrentThreadId();
    ThreadDispatch* const there = new ThreadDispatch;
    DWORD cookie = 0;
    git->RegisterInterfaceInGlobal(there, IID_IDispatch, &cookie);
    workerCookie = cookie;
    // The relay must be set before the first call, or there would be no way back into this thread.
    // Gives up after about 5 seconds.
    for (int i = 0; i < 5000 && !relaySet; ++i) Sleep(1);
    IDispatch* proxy = nullptr;
    git->GetInterfaceFromGlobal(hereCookie, IID_IDispatch, reinterpret_cast<void**>(&proxy));
    DISPPARAMS none{};
    // While it waits for this call the worker must serve the nested one into `there`, which has
    // this same thread as its home. If it only blocked, the two threads would wait for each other.
    hr = proxy->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    relayThread = there->lastThread;
    // Member -1 makes the object fail with an error object, which has to be carried to the calling
    // thread, where GetErrorInfo takes it.
    failed = proxy->Invoke(-1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
      BSTR text = nullptr;
      info->GetDescription(&text);
      description = text;
      SysFreeString(text);
      info->Release();
    }
    proxy->Release();
    git->RevokeInterfaceFromGlobal(cookie);
    there->Release();
    CoUninitialize();
  });
  ASSERT_TRUE(kvtest::pumpMessagesUntil([&] { return workerCookie.load() != 0; }, 5000));
  ASSERT_EQ(S_OK, git->GetInterfaceFromGlobal(workerCookie, IID_IDispatch, reinterpret_cast<void**>(&here->relay)));
  relaySet = true;
  kvtest::pumpMessagesUntil([&] { return here->calls.load() == 2; }, 5000);
  here->relay->Release();
  here->relay = nullptr;
  // Keeps serving the worker for 50 ms, since its releases may still need this thread and the join
  // pumps nothing.
  kvtest::pumpMessagesUntil([] { return false; }, 50);
  worker.join();
  EXPECT_EQ(S_OK, hr) << "no deadlock";
  EXPECT_EQ(workerThread, relayThread) << "the nested call ran on the waiting worker";
  EXPECT_EQ(DISP_E_EXCEPTION, failed);
  EXPECT_EQ(u"failed", description) << "the error object came back with the failure";
  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(hereCookie));
  here->Release();
}

// Proxies run both ways here: the worker reaches the source through one, and Advise gives the
// source one for the worker's sink. Each thread therefore has to pump while the other calls into
// it.
TEST_F(GitTest, ConnectionPointsThroughAProxyCallTheSinkInItsOwnApartment) {
  EventSource* const source = new EventSource;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, git->RegisterInterfaceInGlobal(static_cast<IDispatch*>(source), IID_IDispatch, &cookie));
  ThreadDispatch* sink = nullptr;
  std::atomic<bool> advised{false};
  std::atomic<bool> fired{false};
  DWORD sinkThread = 0;
  HRESULT other = S_OK;
  GUID defaultSource = GUID_NULL;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    sinkThread = GetCurrentThreadId();
    sink = new ThreadDispatch;
    IDispatch* control = nullptr;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD connection = 0;
    git->GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void**>(&control));
    void* unknown = nullptr;
    other = control->QueryInterface(IID_IStream, &unknown);
    IProvideClassInfo2* classInfo = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo)))) {
      classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &defaultSource);
      classInfo->Release();
    }
    // The chain stops at the first failure and leaves the later pointers null, which the releases
    // below check.
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(kTestEventsIid, &point)) &&
        SUCCEEDED(point->Advise(sink, &connection))) {
      // Set again at the end, so that a failed connection also ends the test's pumping early;
      // source->advised() then tells the two outcomes apart.
      advised = true;
      // The event arrives as a call into this apartment, so the worker pumps until the test says
      // that fire has returned.
      kvtest::pumpMessagesUntil([&] { return fired.load(); }, 5000);
      point->Unadvise(connection);
    }
    if (point != nullptr) point->Release();
    if (container != nullptr) container->Release();
    control->Release();
    advised = true;
    CoUninitialize();
  });
  ASSERT_TRUE(kvtest::pumpMessagesUntil([&] { return advised.load(); }, 5000));
  ASSERT_TRUE(source->advised());
  EXPECT_EQ(S_OK, source->fire(4)) << "runs while the sink's thread pumps";
  fired = true;
  // Unadvise is a call into this thread, so it must keep pumping until the connection is gone;
  // joining at once would block both threads.
  kvtest::pumpMessagesUntil([&] { return !source->advised(); }, 5000);
  worker.join();
  EXPECT_EQ(E_NOINTERFACE, other);
  EXPECT_EQ(kTestEventsIid, defaultSource) << "class information reached through the proxy";
  EXPECT_EQ(1, sink->calls.load());
  EXPECT_EQ(sinkThread, sink->lastThread.load());
  EXPECT_EQ(1u, sink->references()) << "the sink's proxy let go of it";
  sink->Release();
  EXPECT_FALSE(source->advised());
  EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
  // The proxies' references come back to this thread to be released.
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return source->references() == 1; }, 1000));
  source->Release();
}

}  // namespace
