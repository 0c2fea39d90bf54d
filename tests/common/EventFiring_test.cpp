// Event firing through IConnectionPointImplMT and the event-logging sink, on the host thread and
// from a worker thread through the global interface table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/systime.h"
#include "platform/user/messages.h"
#include "tests/common/ControlTest.h"
#include "tests/common/RecordingSink.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr DISPID kLinkUp = 1;
constexpr DISPID kLinkDown = 2;

// Gives each test a control, its event connection point and three recording sinks that write to
// one journal, so the order of deliveries across sinks can be compared. Tests may leave sinks
// advised: TearDown releases the control first and then expects every sink to be free of
// references.
class EventFiringTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    control = createControl();
    ASSERT_NE(nullptr, control);
    ASSERT_EQ(S_OK, control->QueryInterface(IID_ITestControl, reinterpret_cast<void**>(&test)));
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    // The connection point is kept for the whole test; the container was needed only to find it.
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__ITestControlEvents, &point));
    container->Release();
  }
  void TearDown() override {
    // The order matters: the control and its interfaces go first, since a living control still
    // holds its sinks, then the sinks are checked, and the base class counts the remaining objects
    // last. The null checks cover a SetUp that stopped halfway.
    if (point != nullptr) point->Release();
    if (test != nullptr) test->Release();
    if (control != nullptr) control->Release();
    for (RecordingSink* sink : {&a, &b, &c}) EXPECT_EQ(0, sink->references()) << "a sink was not released";
    ControlTest::TearDown();
  }

  // Connects the sink and returns the cookie that Unadvise needs. A valid cookie is never 0, which
  // the refusal test relies on.
  DWORD advise(RecordingSink& sink) {
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point->Advise(static_cast<IDispatch*>(&sink), &cookie));
    EXPECT_NE(0u, cookie);
    return cookie;
  }

  // Dispatches this thread's messages until `done` or 10 s.
  template <class Done>
  static bool pumpUntil(Done done) {
    // The difference of two unsigned tick counts stays right even when the counter wraps to 0
    // during the wait.
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > 10000) return false;
      MSG msg;
      while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      // Calls from another thread reach this apartment as window messages, so the test has to keep
      // dispatching. The wait ends after 10 ms at the latest, so that `done` and the time limit
      // are checked again without any message.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }

  // Picks the records of the event-logging sink by their source line, 140, and drops the dispatch
  // records that share the same file name.
  static std::vector<std::string> eventRecords(const LogCapture& capture) {
    std::vector<std::string> out;
    for (const LoggedLine& line : capture.lines())
      if (line.sourceLine == 140 && line.file == "common\\kv_atlcom_ext") out.push_back(line.line);
    return out;
  }

  // Declared before the sinks, because members are initialized in this order and each sink is
  // given the journal.
  Journal journal;
  RecordingSink a{"a", journal};
  RecordingSink b{"b", journal};
  RecordingSink c{"c", journal};
  IDispatch* control = nullptr;
  ITestControl* test = nullptr;
  IConnectionPoint* point = nullptr;
};

TEST_F(EventFiringTest, HostThreadEventReachesTheLogThenEverySinkInSlotOrder) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  advise(a);
  advise(b);
  size_t loggedWhenAReceived = 0;
  // Counts the log records at the moment a gets the first event. A count of 1 means that the
  // logging sink had already run.
  a.onEvent = [&](int number) {
    if (number == 1) loggedWhenAReceived = eventRecords(*capture).size();
  };
  ASSERT_EQ(S_OK, test->FireLinkUp(3, 1));
  BSTR text = SysAllocString(u"hello");
  ASSERT_EQ(S_OK, test->FireMessage(text));
  SysFreeString(text);

  const std::vector<Delivery> deliveries = journal.all();
  // Two events to two sinks give four deliveries in the order a, b, a, b, so index 3 is the
  // message as b received it.
  ASSERT_EQ(4u, deliveries.size());
  EXPECT_EQ("a", deliveries[0].sink);
  EXPECT_EQ("b", deliveries[1].sink);
  EXPECT_EQ(u"3|1", deliveries[0].arguments);
  EXPECT_EQ(u"hello", deliveries[3].arguments);
  EXPECT_EQ(1u, loggedWhenAReceived) << "the logging sink holds the first slot";
  const std::vector<std::string> expected = {
      "EventDispatchLog<class CTestControl>: Firing event LinkUp (lSourceId = '3' (VT_I4), sType = '1' (VT_I2))",
      "EventDispatchLog<class CTestControl>: Firing event Message (bstrText = 'hello' (VT_BSTR))",
  };
  EXPECT_EQ(expected, eventRecords(*capture));
}

// FireFromWorker(3) fires LinkUp three times and then LinkDown once: four events, each delivered
// to a and then b, eight deliveries in all.
TEST_F(EventFiringTest, WorkerThreadEventsRunOnTheHostThreadInOrder) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  advise(a);
  advise(b);
  size_t loggedWhenAReceived = 0;
  a.onEvent = [&](int number) {
    if (number == 1) loggedWhenAReceived = eventRecords(*capture).size();
  };
  ASSERT_EQ(S_OK, test->FireFromWorker(3));
  // b comes last in slot order, so its fourth event means that a has had all of its own.
  ASSERT_TRUE(pumpUntil([&] { return b.received() == 4; }));

  const std::vector<Delivery> deliveries = journal.all();
  ASSERT_EQ(8u, deliveries.size());
  // Even positions belong to a and odd ones to b. Positions 0 to 5 are the three LinkUp events, 6
  // and 7 the LinkDown.
  for (size_t i = 0; i < deliveries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i % 2 == 0 ? "a" : "b", deliveries[i].sink);
    EXPECT_EQ(i < 6 ? kLinkUp : kLinkDown, deliveries[i].event);
    EXPECT_EQ(GetCurrentThreadId(), deliveries[i].thread) << "marshalled into the sinks' apartment";
  }
  // Position 2 is the second event as a received it, with source id 2.
  EXPECT_EQ(u"2|1", deliveries[2].arguments);
  EXPECT_EQ(1u, loggedWhenAReceived) << "the logging sink receives each event first";
  const std::vector<std::string> records = eventRecords(*capture);
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ("EventDispatchLog<class CTestControl>: Firing event LinkUp (lSourceId = '1' (VT_I4), sType = '1' (VT_I2))",
            records[0]);
  EXPECT_EQ("EventDispatchLog<class CTestControl>: Firing event LinkDown ()", records[3]);
}

TEST_F(EventFiringTest, UnadviseWhileAWorkerFiresStopsDeliveryAtOnce) {
  advise(a);
  const DWORD cookieB = advise(b);
  advise(c);
  // Runs inside the delivery of event 10 to a, before b's turn. Unadvise must work from within a
  // sink and take effect for the event under way, so b ends with events 1 to 9.
  a.onEvent = [&](int number) {
    if (number != 10) return;
    EXPECT_EQ(S_OK, point->Unadvise(cookieB));
    b.removed = true;
  };
  ASSERT_EQ(S_OK, test->FireFromWorker(100));
  // 100 LinkUp events and the closing LinkDown make 101. Waiting for c, the last in order, means
  // that a has received all of them too.
  ASSERT_TRUE(pumpUntil([&] { return c.received() == 101; }));
  EXPECT_EQ(101, a.received());
  EXPECT_EQ(9, b.received()) << "b was removed while event 10 reached a";
  // The connection point gives up its reference at once, not only when the control goes.
  EXPECT_EQ(0, b.references());
}

TEST_F(EventFiringTest, FreedSlotIsReusedAndLaterSinksKeepTheirOrder) {
  advise(a);
  const DWORD cookieB = advise(b);
  advise(c);
  ASSERT_EQ(S_OK, point->Unadvise(cookieB));
  ASSERT_EQ(S_OK, test->FireLinkUp(1, 0));
  advise(b);  // takes the emptied slot, before c
  ASSERT_EQ(S_OK, test->FireLinkUp(2, 0));
  std::vector<std::string> order;
  for (const Delivery& delivery : journal.all()) order.push_back(delivery.sink);
  // The first event finds a and c, the second a, b and c: b is back in its old place and c has not
  // moved up.
  EXPECT_EQ((std::vector<std::string>{"a", "c", "a", "b", "c"}), order);
}

TEST_F(EventFiringTest, AdviseAndUnadviseRefuseWhatTheyCannotTake) {
  // Answers IUnknown only, so Advise finds no event interface to call. It lives on the stack, and
  // its reference calls count nothing.
  struct NoEvents final : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      *object = iid == IID_IUnknown ? this : nullptr;
      return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
  } noEvents;
  // Starts at 77 so that the check for 0 proves that a refused Advise resets the cookie.
  DWORD cookie = 77;
  EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(&noEvents, &cookie));
  EXPECT_EQ(0u, cookie);
  EXPECT_EQ(E_POINTER, point->Advise(nullptr, &cookie));
  EXPECT_EQ(E_POINTER, point->Advise(static_cast<IDispatch*>(&a), nullptr));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(12345));
  // No connection has the cookie 0, so an empty slot must not be matched by it.
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(0));
  IID iid = IID_NULL;
  EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
  EXPECT_EQ(DIID__ITestControlEvents, iid);
}

TEST_F(EventFiringTest, EnumConnectionsListsTheLoggingSinkAndTheHostSinks) {
  const DWORD cookieA = advise(a);
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(S_OK, point->EnumConnections(&connections));
  CONNECTDATA records[3] = {};
  ULONG fetched = 0;
  // Asks for three connections where two exist, so the answer is S_FALSE with two records: the
  // logging sink at index 0 and a at index 1.
  EXPECT_EQ(S_FALSE, connections->Next(3, records, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(cookieA, records[1].dwCookie);
  // Next hands out a reference with each record; one kept here would leave a sink with references
  // in TearDown.
  for (ULONG i = 0; i < fetched; ++i) records[i].pUnk->Release();
  connections->Release();
}

// The failing sink is advised before a, so each event reaches it first. Its E_FAIL must neither
// keep the event from a nor become the result of the firing call.
TEST_F(EventFiringTest, FailingSinkDoesNotStopTheFollowingSinks) {
  struct Failing final : IDispatch {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
      *object = this;
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return E_FAIL;
    }
  } failing;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, point->Advise(&failing, &cookie));
  advise(a);
  ASSERT_EQ(S_OK, test->FireLinkUp(1, 1));
  EXPECT_EQ(1, a.received());
  // `failing` is a local and ends with this test, before TearDown releases the control, so it has
  // to be disconnected here.
  EXPECT_EQ(S_OK, point->Unadvise(cookie));
}

}  // namespace
