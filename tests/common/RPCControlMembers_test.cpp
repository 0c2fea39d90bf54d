// The shared connection members on a small control: property crossing, link state, Extract
// readers, GetId handles, link events fired from the controller's queue thread, and teardown
// while an event is in flight.
#include "common/RPCControlMembers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/RPCControlLinkSink.h"
#include "common/RPCControlTeardown.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/com/runtime/marshal.h"
#include "platform/kernel/test_hooks.h"
#include "tests/common/ControlTest.h"
#include "tests/common/RecordingSink.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCTestControl.h"

namespace {

// These match the member ids in kEventMembers of TestControlTypes.h; RecordingSink stores the id
// it is invoked with in Delivery::event.
constexpr DISPID kLinkUpEvent = 1;
constexpr DISPID kLinkDownEvent = 2;
constexpr DISPID kMessageEvent = 3;

// A BSTR owned by the test.
class Text {
 public:
  // A null pointer stays a null BSTR, which is distinct from the allocated empty string that u""
  // gives.
  explicit Text(const char16_t* text) : value(text ? SysAllocString(text) : nullptr) {}
  Text() = default;
  ~Text() { SysFreeString(value); }
  // Copying is disabled because two owners would free the same BSTR.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  // Frees the held string before handing out its address, so one Text can serve as the
  // out-parameter of several calls without leaking the earlier result.
  BSTR* out() {
    SysFreeString(value);
    value = nullptr;
    return &value;
  }
  // Lends the BSTR without giving up ownership. A temporary Text passed as an argument lives until
  // the whole call expression ends.
  operator BSTR() const { return value; }
  // A null BSTR becomes the visible text "<null>", so that an assertion can tell it from an empty
  // string.
  std::u16string str() const { return value ? std::u16string(value, SysStringLen(value)) : u"<null>"; }

 private:
  BSTR value = nullptr;
};

// A port where nothing listens.
uint16_t closedPort() {
  // The peer takes a port and is destroyed on return, after the number was read, which leaves the
  // port without its listener.
  LinePeer gone;
  return gone.port();
}

class RPCControlMembersTest : public ControlTest {
 protected:
  // The type library is registered before the control is created, and TearDown revokes it only
  // after the control's release. If an assertion stops the setup early, control stays null, which
  // TearDown allows for.
  void SetUp() override {
    ControlTest::SetUp();
    initWinsock();
    kvtest::setTimeScale(20);
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kRPCTestControlLibrary));
    ASSERT_EQ(S_OK, CRPCTestControl::CreateInstance(nullptr, IID_IRPCTestControl, reinterpret_cast<void**>(&control)));
  }
  // Tests that release point or control themselves must set it to null, or it would be released
  // twice here. Most tests leave the sink advised, so the zero reference check also proves that
  // destroying the control drops its connections.
  void TearDown() override {
    if (point != nullptr) point->Release();
    if (control != nullptr) control->Release();
    EXPECT_EQ(0, sink.references()) << "the sink was not released";
    kvcom::RevokeTypeLibTable(kRPCTestControlLibrary);
    kvtest::setTimeScale(1);
    cleanupWinsock();
    ControlTest::TearDown();
  }

  // Keeps the connection point in the fixture, so that a test can call Unadvise on it later. Call
  // it once per test: a second call would overwrite point without releasing the first reference.
  DWORD advise() {
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID__ITestControlEvents, &point));
    container->Release();
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point->Advise(static_cast<IDispatch*>(&sink), &cookie));
    return cookie;
  }
  // Only sets properties; the tests call Connect afterwards. The host text is freed on return, so
  // the control cannot rely on the caller's BSTR.
  void pointAt(uint16_t port, bool blocking) {
    Text host(u"127.0.0.1");
    control->put_Server(host);
    control->put_Port(port);
    control->put_Blocking(blocking ? 1 : 0);
  }
  LONG status() {
    // Starts from a value that none of the tests expects, so a getter that writes nothing is not
    // mistaken for state 0.
    LONG value = -9;
    control->get_Status(&value);
    return value;
  }

  IRPCTestControl* control = nullptr;
  IConnectionPoint* point = nullptr;
  // Declared before the sink, which holds a reference to it, so it is built first and destroyed
  // last.
  Journal journal;
  RecordingSink sink{"host", journal};
};

TEST_F(RPCControlMembersTest, PropertiesStartAtTheControllerDefaultsAndCrossAsUtf16) {
  Text server;
  // Blocking starts at 7 because its expected default is 0; a getter that left the output alone
  // would otherwise pass.
  LONG port = 0, timeOut = 0, blocking = 7;
  control->get_Server(server.out());
  control->get_Port(&port);
  control->get_TimeOut(&timeOut);
  control->get_Blocking(&blocking);
  EXPECT_EQ(u"localhost", server.str());
  EXPECT_EQ(31337, port);
  EXPECT_EQ(2500, timeOut);
  EXPECT_EQ(0, blocking);
  EXPECT_EQ(0, status());

  // The last character does not exist in Windows-1252, so the text survives only if no step
  // narrows it to that code page.
  Text accented(u"caméra-\u4e2d");
  control->put_Server(accented);
  control->get_Server(server.out());
  EXPECT_EQ(u"caméra-\u4e2d", server.str());
  control->put_Server(nullptr);
  control->get_Server(server.out());
  EXPECT_EQ(u"", server.str()) << "a null server reads back as an empty text, never null";

  control->put_Port(-5);
  control->put_TimeOut(0);
  control->put_Blocking(5);
  control->get_Port(&port);
  control->get_TimeOut(&timeOut);
  control->get_Blocking(&blocking);
  EXPECT_EQ(-5, port) << "no range check";
  EXPECT_EQ(0, timeOut);
  EXPECT_EQ(1, blocking) << "any non-zero value stores true, read back as 1";
}

TEST_F(RPCControlMembersTest, ConnectResultsAndLinkStates) {
  // 9 is neither success (0) nor failure (-1), so it shows whether Connect wrote its result.
  LONG result = 9;
  const uint16_t nobody = closedPort();
  pointAt(nobody, true);
  control->Connect(&result);
  EXPECT_EQ(-1, result) << "a blocking connection where nothing listens fails";
  EXPECT_EQ(0, status());

  pointAt(nobody, false);
  result = 9;
  control->Connect(&result);
  EXPECT_EQ(0, result) << "a non-blocking connect only creates the client";
  EXPECT_TRUE(eventually([&] { return status() == 0; })) << "until the client reports its failure";

  LinePeer peer;
  pointAt(peer.port(), true);
  control->Connect(&result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(2, status());
  result = 9;
  // The peer counts connections in total: Connect made the first and Rehash makes the second,
  // while the state is 2 again when Rehash returns.
  control->Rehash(&result);
  EXPECT_EQ(0, result);
  EXPECT_TRUE(peer.waitForConnections(2)) << "Rehash builds a new link";
  EXPECT_EQ(2, status());
  control->Disconnect();
  EXPECT_EQ(0, status());
}

TEST_F(RPCControlMembersTest, ExtractMembersReadOneValueOrLeaveTheOutput) {
  // Mixes unquoted numbers, an unquoted boolean, quoted strings and a bracketed block, so that
  // each reader meets values of its own type and of others.
  const Text params(
      u"iValue=25, bFlag=true, dValue=0.1, sNumber=\"3.25\", "
      u"sOn=\"on\", iTwo=2, bBlock=[0a0b]");
  struct Case {
    const char16_t* name;
    // A block, a missing name and a name in the wrong case ("ivalue" for "iValue") each give an
    // empty text, while the call still returns S_OK.
    const char16_t* text;  // ExtractString's result
  } strings[] = {{u"iValue", u"25"}, {u"bFlag", u"true"}, {u"sNumber", u"3.25"},
                 {u"bBlock", u""},   {u"missing", u""},   {u"ivalue", u""}};
  for (const Case& c : strings) {
    // Narrows the name one character at a time for the failure message, which is enough for these
    // ASCII names.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    Text value;
    const Text name(c.name);
    EXPECT_EQ(S_OK, control->ExtractString(name, params, value.out()));
    EXPECT_EQ(std::u16string(c.text), value.str());
  }
  Text empty;
  EXPECT_EQ(S_OK, control->ExtractString(Text(u"iValue"), Text(u""), empty.out()));
  EXPECT_EQ(u"", empty.str());
  EXPECT_EQ(S_OK, control->ExtractString(Text(u"iValue"), nullptr, empty.out()));
  EXPECT_EQ(u"", empty.str()) << "a null text reads as empty";

  // The output is preset to 77 before each call, so an untouched output can be told from one
  // written as 0.
  LONG integer = 77;
  control->ExtractInteger(Text(u"iValue"), params, &integer);
  EXPECT_EQ(25, integer);
  integer = 77;
  control->ExtractInteger(Text(u"missing"), params, &integer);
  EXPECT_EQ(77, integer) << "a missing name leaves the output as passed";

  LONG flag = 7;
  // Both the quoted word "on" and the number 2 read as true, and both are stored as 1 rather than
  // as the original value.
  control->ExtractBoolean(Text(u"sOn"), params, &flag);
  EXPECT_EQ(1, flag);
  flag = 7;
  control->ExtractBoolean(Text(u"iTwo"), params, &flag);
  EXPECT_EQ(1, flag);
  flag = 7;
  control->ExtractBoolean(Text(u"missing"), params, &flag);
  EXPECT_EQ(7, flag);
  flag = 7;
  control->ExtractBoolean(Text(u"sOn"), Text(u"sOn=on"), &flag);
  EXPECT_EQ(7, flag) << "an unquoted word other than true or false does not parse";

  double number = -1;
  control->ExtractNumber(Text(u"sNumber"), params, &number);
  // 3.25 has an exact binary form, so plain equality is enough; it also shows that a quoted number
  // is parsed.
  EXPECT_EQ(3.25, number);
  control->ExtractNumber(Text(u"iValue"), params, &number);
  EXPECT_EQ(25.0, number);
  number = -1;
  control->ExtractNumber(Text(u"missing"), params, &number);
  EXPECT_EQ(-1, number);
  float single = -1;
  // Calls the shared member directly to reach its float form. The result must equal 0.1f, which
  // differs from the double 0.1.
  RPCControlMembers::extractNumber(Text(u"dValue"), params, &single);
  EXPECT_EQ(0.1f, single) << "the single-precision value nearest 0.1";
}

TEST_F(RPCControlMembersTest, ExtractStringDecodesEscapesIntoUtf16) {
  Text value;
  // After the C++ escapes the control receives s="café \"q\"", and the reader must drop the outer
  // quotes and turn each \" into a plain quote.
  control->ExtractString(Text(u"s"), Text(u"s=\"caf\u00e9 \\\"q\\\"\""), value.out());
  EXPECT_EQ(u"caf\u00e9 \"q\"", value.str());
}

TEST_F(RPCControlMembersTest, EachGetIdHandleServesOneReceiver) {
  LONG first = 0, second = 0;
  control->GetId(&first);
  control->GetId(&second);
  ASSERT_NE(0, first);
  ASSERT_NE(0, second);
  EXPECT_NE(first, second);

  IDispatch* same = nullptr;
  ASSERT_EQ(S_OK, CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(static_cast<DWORD>(first)), IID_IDispatch,
                                                 reinterpret_cast<void**>(&same)));
  // COM identity is defined on IUnknown: two interface pointers belong to one object exactly when
  // their IUnknown pointers are equal.
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  same->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b) << "unmarshalled in its own apartment, the handle is the control itself";
  a->Release();
  b->Release();
  same->Release();
  EXPECT_EQ(nullptr, kvcom::streamFromMarshalId(static_cast<DWORD>(first))) << "a handle is used once";

  // The second handle drives the control from another thread, through a proxy.
  std::atomic<bool> done{false};
  // Plain variables suffice for the worker's results, because this thread reads them only after
  // join.
  LONG portSeen = 0;
  HRESULT unmarshalled = E_FAIL;
  control->put_Port(4242);
  std::thread other([&] {
    // Entering an apartment of its own makes this thread foreign to the control, so the handle
    // yields a proxy instead of the direct pointer.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IDispatch* proxy = nullptr;
    unmarshalled = CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(static_cast<DWORD>(second)), IID_IDispatch,
                                                  reinterpret_cast<void**>(&proxy));
    if (SUCCEEDED(unmarshalled)) {
      DISPPARAMS none = {};
      VARIANT result;
      VariantInit(&result);
      // Member 2 is read as a property and must return the 4242 put above, which shows that the
      // call reached this same control.
      if (SUCCEEDED(proxy->Invoke(2, IID_NULL, 0x400, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr)))
        portSeen = result.lVal;
      // The proxy must go before CoUninitialize closes the apartment it belongs to.
      proxy->Release();
    }
    CoUninitialize();
    done = true;
  });
  // Calls through the proxy arrive as messages on this thread. Joining without pumping would block
  // both threads, each waiting for the other.
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  other.join();
  // Release returns the remaining count, so the AddRef and Release pair reads it without changing
  // it. Pumping goes on because the proxy's release may also need this thread.
  EXPECT_TRUE(pumpUntil([&] {
    control->AddRef();
    return control->Release() == 1;
  })) << "the proxy's reference comes back";
  EXPECT_EQ(S_OK, unmarshalled);
  EXPECT_EQ(4242, portSeen);
}

TEST_F(RPCControlMembersTest, LinkEventsReachTheHostThreadInOrder) {
  const DWORD cookie = advise();
  LinePeer peer;
  pointAt(peer.port(), false);
  LONG result = 9;
  control->Connect(&result);
  ASSERT_EQ(0, result);
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 1; }));
  EXPECT_EQ(2, status());

  // A replacing connect reports no loss of the old link; the new link's failure is reported.
  pointAt(closedPort(), false);
  control->Connect(&result);
  // Three events in total: the first link's up, then the message and the link-down of the failed
  // second link.
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 3; }));
  EXPECT_EQ(0, status());

  const auto events = journal.all();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(kLinkUpEvent, events[0].event);
  EXPECT_EQ(u"0|0", events[0].arguments);
  EXPECT_EQ(kMessageEvent, events[1].event);
  EXPECT_FALSE(events[1].arguments.empty()) << "the link-down text carries the error's description";
  EXPECT_EQ(kLinkDownEvent, events[2].event);
  for (const Delivery& d : events) EXPECT_EQ(GetCurrentThreadId(), d.thread) << "delivered on the advising thread";

  EXPECT_EQ(S_OK, point->Unadvise(cookie));
  // From here on a late delivery fails inside RecordingSink::Invoke, even if it arrives outside
  // the wait below.
  sink.removed = true;
  control->Connect(&result);
  // The condition is meant to stay false, so this wait runs to its limit of 300 before the test
  // passes.
  EXPECT_FALSE(pumpUntil([&] { return sink.received() > 3; }, 300)) << "an unadvised host receives nothing";
}

TEST_F(RPCControlMembersTest, ReleasingTheControlWhileAnEventIsInFlightFinishes) {
  advise();
  pointAt(closedPort(), false);
  LONG result = 9;
  control->Connect(&result);
  ASSERT_EQ(0, result);
  // Waits with eventually because pumpUntil would dispatch the pending events here, before the
  // release under test.
  ASSERT_TRUE(eventually([&] { return status() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the queue thread now waits for this one
  point->Release();
  point = nullptr;
  // This is the last reference the test holds. The teardown has to dispatch the queue thread's
  // pending call; merely waiting for that thread would deadlock.
  control->Release();
  control = nullptr;
  // The two events are the message and the link-down of the failed connection.
  EXPECT_EQ(2, sink.received()) << "the events in flight were delivered during the release";
}

TEST_F(RPCControlMembersTest, TheConnectorReachesTheSameMembersAndTheLinkSink) {
  advise();
  // The downcast to the concrete class gives access to its connector base. A port put through one
  // interface and read through the other proves that they share state.
  CRPCTestControl* object = static_cast<CRPCTestControl*>(control);
  JConnectorInterface& connector = *object;
  connector.put_Port(8123);
  LONG port = 0;
  control->get_Port(&port);
  EXPECT_EQ(8123, port);
  Text server;
  connector.get_Server(server.out());
  EXPECT_EQ(u"localhost", server.str());
  // As the controller's queue thread calls it: the sink enters an apartment on that thread.
  std::thread queue([&] { connector.linkUp(nullptr); });
  // Pumps before the join, since linkUp delivers to a sink that was advised on this thread.
  EXPECT_TRUE(pumpUntil([&] { return sink.received() == 1; })) << "the connector's linkUp is the link sink's";
  queue.join();
}

// An error whose description is `text`.
class TextError : public JError {
 public:
  explicit TextError(std::string text) : JError(__FILE__, __LINE__), text(std::move(text)) {}
  // The "%s" format keeps percent signs in the text literal, and snprintf cuts the text to size -
  // 1 characters plus the terminator.
  void describe(char* buffer, int size) const override {
    snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
  }

 private:
  std::string text;
};

TEST(LinkDownText, KeepsAtMost1023CharactersFromTheSystemCodePage) {
  const TextError longError(std::string(2000, 'x'));
  // The caller owns the returned BSTR and frees it after each check.
  BSTR text = linkDownText(&longError);
  EXPECT_EQ(1023u, SysStringLen(text));
  SysFreeString(text);

  // The single byte E9 must become U+00E9; read as UTF-8 it would be an incomplete sequence.
  const TextError accented("caf\xE9");  // Windows-1252
  text = linkDownText(&accented);
  EXPECT_EQ(u"caf\u00e9", std::u16string(text, SysStringLen(text)));
  SysFreeString(text);

  text = linkDownText(nullptr);
  // SysStringLen gives 0 for a null BSTR too, so this accepts either a null or an empty result.
  EXPECT_EQ(0u, SysStringLen(text));
  SysFreeString(text);
}

}  // namespace
