// The event control as a host drives it: its interfaces, its settings and their persistence,
// subscriptions and signals against a fake event server on loopback, the events it fires on its
// worker threads as they reach a sink advised on the host's thread, and the Extract members.
#include "kvactivexctrl/herald/IKVEventCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvactivexctrl/herald/CProxy__IKVEventCtrlEvents.h"
#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/objsafe.h"
#include "platform/com/ocidl.h"
#include "platform/com/typeinfo/classinfo.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/AtlTestSinks.h"
#include "tests/support/BstrText.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/PersistRoundTrip.h"

namespace {

// Dispatch ids of the four events, as the sink records them in the journal. A received event fires
// 1 and then 4; link changes fire 2 and 3.
constexpr DISPID kEvent = 1;
constexpr DISPID kLinkUp = 2;
constexpr DISPID kLinkDown = 3;
constexpr DISPID kEventEx = 4;

// Gives each test a control pointed at its own line server on loopback. The control's calls reach
// the server as text lines, which the tests wait for and compare, and the events fired go into the
// journal of the advised sink.
class HeraldTest : public ControlLibraryTest {
 protected:
  HeraldTest() : ControlLibraryTest(KV_HERALD_LIBRARY, u"Herald.KVEventCtrl", DIID__IKVEventCtrlEvents) {}

  void SetUp() override {
    // Must come before the server opens its socket; the matching cleanup is the last step of
    // TearDown.
    initWinsock();
    ControlLibraryTest::SetUp();
    // This pointer holds its own reference, apart from the base class's control, and TearDown
    // releases it.
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IKVEventCtrl, reinterpret_cast<void**>(&herald)));
    server = std::make_unique<LinePeer>();
    BstrText host(u"127.0.0.1");
    ASSERT_EQ(S_OK, herald->put_Server(host.bstr));
    ASSERT_EQ(S_OK, herald->put_Port(server->port()));
  }
  void TearDown() override {
    // The pointer is still null if SetUp stopped at an earlier assertion, as TearDown runs even
    // then. The order matters: the control goes first, while its server still exists, then the
    // server closes its sockets, and Winsock is cleaned up after both.
    if (herald) herald->Release();
    ControlLibraryTest::TearDown();
    server.reset();
    cleanupWinsock();
  }
  void connectBlocking() {
    ASSERT_EQ(S_OK, herald->put_Blocking(1));
    LONG result = 1;
    ASSERT_EQ(S_OK, herald->Connect(&result));
    ASSERT_EQ(0, result);
    ASSERT_TRUE(server->waitForLines(1));
  }
  // Returns a second, unconfigured control; the caller owns the reference and must release it.
  IKVEventCtrl* create() { return ControlLibraryTest::create<IKVEventCtrl>(IID_IKVEventCtrl); }

  IKVEventCtrl* herald = nullptr;
  std::unique_ptr<LinePeer> server;
};

TEST_F(HeraldTest, AnswersTheInterfacesOfAFullControlAndBothSafetyOptions) {
  expectInterfaces({IID_IKVEventCtrl,          IID_IDispatch,           IID_IViewObjectEx,
                    IID_IViewObject2,          IID_IViewObject,         IID_IOleInPlaceObjectWindowless,
                    IID_IOleInPlaceObject,     IID_IOleWindow,          IID_IOleInPlaceActiveObject,
                    IID_IOleControl,           IID_IOleObject,          IID_IPersistStreamInit,
                    IID_IPersistStorage,       IID_IPersistPropertyBag, IID_IConnectionPointContainer,
                    IID_ISpecifyPropertyPages, IID_IQuickActivate,      IID_IDataObject,
                    IID_IProvideClassInfo,     IID_IProvideClassInfo2,  IID_IObjectSafety});
  IObjectSafety* safety = nullptr;
  ASSERT_EQ(S_OK, herald->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)));
  DWORD supported = 0, enabled = 0;
  EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
  // Both options must be reported as supported, the one for callers and the one for data.
  EXPECT_EQ(DWORD{INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA}, supported);
  safety->Release();
}

TEST_F(HeraldTest, StartsWithTheEventServiceDefaultsReadThroughDispatch) {
  // The fixture's control already has its server and port changed, so the defaults can only be
  // seen on a new one.
  IKVEventCtrl* fresh = create();
  ASSERT_NE(nullptr, fresh);
  const struct {
    const char16_t* name;
    std::u16string value;
  } cases[] = {
      {u"Server", u"localhost"}, {u"Port", u"8001"}, {u"TimeOut", u"5000"}, {u"Blocking", u"0"}, {u"Status", u"0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.name));
    EXPECT_EQ(c.value, call(c.name, {}, DISPATCH_PROPERTYGET, fresh));
  }
  // Blocking is kept as a truth value: 5 goes in and 1 comes out.
  EXPECT_EQ(u"", call(u"Blocking", {5}, DISPATCH_PROPERTYPUT, fresh));
  LONG blocking = 0;
  fresh->get_Blocking(&blocking);
  EXPECT_EQ(1, blocking);
  fresh->Release();
}

TEST_F(HeraldTest, SubscribedEventsArriveAsEventThenEventExOnTheHostThread) {
  advise();
  connectBlocking();
  BstrText door(u"door"), camHost(u"CamHost"), empty(u"");
  LONG any = 0, hosted = 0, fromAll = 0;
  ASSERT_EQ(S_OK, herald->Subscribe(door.bstr, &any));
  // A second subscription to door, limited to one host. One received door event must still fire a
  // single pair of events, not one pair for each subscription.
  ASSERT_EQ(S_OK, herald->SubscribeEx(door.bstr, camHost.bstr, &hosted));
  BstrText window(u"window");
  ASSERT_EQ(S_OK, herald->SubscribeEx(window.bstr, empty.bstr, &fromAll));
  EXPECT_NE(0, any);
  EXPECT_NE(0, hosted);
  EXPECT_NE(0, fromAll);
  // The pong subscription and the three made here; sending events earlier could overtake a
  // subscription.
  ASSERT_TRUE(server->waitForLines(4));
  EXPECT_EQ("subscribe(eventName=\"window\")", server->lines()[3]) << "an empty host subscribes from any host";

  ASSERT_TRUE(server->sendLine("EVENT \"door\" DATA \"open\""));
  ASSERT_TRUE(server->sendLine("EVENT \"window\" DATA \"\""));
  ASSERT_TRUE(waitForEvents(4));
  const std::vector<Delivery> events = journal.all();
  ASSERT_EQ(4u, events.size()) << "one Event and one EventEx per received event, whatever the matches";
  const std::vector<std::pair<DISPID, std::u16string>> expected = {
      {kEvent, u"door"}, {kEventEx, u"door|open"}, {kEvent, u"window"}, {kEventEx, u"window|"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].first, events[i].event);
    EXPECT_EQ(expected[i].second, events[i].arguments);
    // Events are received on a worker thread but must arrive on the thread that advised the sink,
    // which is this one.
    EXPECT_EQ(GetCurrentThreadId(), events[i].thread);
  }
}

TEST_F(HeraldTest, SignalsAreSentAndComeBackToTheirOwnSubscriptions) {
  advise();
  connectBlocking();
  BstrText alarm(u"alarm"), data(u"zone 3");
  LONG id = 0;
  ASSERT_EQ(S_OK, herald->Subscribe(alarm.bstr, &id));
  ASSERT_EQ(S_OK, herald->Signal(alarm.bstr));
  ASSERT_EQ(S_OK, herald->SignalEx(alarm.bstr, data.bstr));
  // Null data is allowed and goes out as an empty string, the same as having no text to send.
  ASSERT_EQ(S_OK, herald->SignalEx(alarm.bstr, nullptr));
  // Three signals, each giving an Event and an EventEx. The odd journal entries are the EventEx
  // ones, which carry the data after the bar.
  ASSERT_TRUE(waitForEvents(6));
  const std::vector<Delivery> events = journal.all();
  EXPECT_EQ(u"alarm|", events[1].arguments);
  EXPECT_EQ(u"alarm|zone 3", events[3].arguments);
  EXPECT_EQ(u"alarm|", events[5].arguments);
  ASSERT_EQ(S_OK, herald->Unsubscribe(id));
  ASSERT_TRUE(server->waitForLines(6));
  // The complete traffic in order, starting with the control's own pong subscription. Signal sends
  // no eventData at all, while SignalEx with null sends an empty one. Unsubscribe names the host
  // as all for a subscription made without a host.
  const std::vector<std::string> expected = {"subscribe(eventName=\"pong\")",
                                             "subscribe(eventName=\"alarm\")",
                                             "send(eventName=\"alarm\")",
                                             "send(eventData=\"zone 3\", eventName=\"alarm\")",
                                             "send(eventData=\"\", eventName=\"alarm\")",
                                             "unsubscribe(hostName=\"all\", eventName=\"alarm\")"};
  EXPECT_EQ(expected, server->lines());
}

TEST_F(HeraldTest, DisconnectWhileEventsAreFiredIntoTheHostThreadReturns) {
  advise();
  connectBlocking();
  BstrText door(u"door");
  LONG id = 0;
  ASSERT_EQ(S_OK, herald->Subscribe(door.bstr, &id));
  ASSERT_TRUE(server->waitForLines(2));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(server->sendLine("EVENT \"door\" DATA \"" + std::to_string(i) + "\""));
  // The event thread is firing: each event waits for this thread, which Disconnect keeps serving.
  ASSERT_TRUE(pumpUntil([&] { return !journal.all().empty(); }));
  ASSERT_EQ(S_OK, herald->Disconnect());
  // How many events got through before the disconnect depends on timing, so only the first one is
  // checked.
  const std::vector<Delivery> events = journal.all();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(u"door", events[0].arguments);
  // Starts at 2, the connected state, so that the 0 must have been written by get_Status.
  LONG status = 2;
  herald->get_Status(&status);
  EXPECT_EQ(0, status);
}

TEST_F(HeraldTest, LinkChangesFireLinkUpAndLinkDownWithTheErrorText) {
  advise();
  LONG result = -1;
  // Blocking is off by default, so a result of 0 says only that connecting has begun; the link
  // itself is reported by LinkUp, after which the status is 2.
  ASSERT_EQ(S_OK, herald->Connect(&result));
  EXPECT_EQ(0, result);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(kLinkUp, journal.all()[0].event);
  LONG status = 0;
  herald->get_Status(&status);
  EXPECT_EQ(2, status);
  // The server has to have taken the connection before it can drop it, and the first line received
  // proves that.
  ASSERT_TRUE(server->waitForLines(1));
  server->dropConnection();
  ASSERT_TRUE(waitForEvents(2));
  const Delivery down = journal.all()[1];
  EXPECT_EQ(kLinkDown, down.event);
  // The text comes from the failed connection and can vary, so it only has to be present.
  EXPECT_FALSE(down.arguments.empty());
  EXPECT_EQ(GetCurrentThreadId(), down.thread);
  herald->get_Status(&status);
  EXPECT_EQ(0, status);
}

TEST_F(HeraldTest, RehashConnectsAgainAndDropsTheSubscriptions) {
  advise();
  connectBlocking();
  BstrText door(u"door");
  LONG id = 0;
  ASSERT_EQ(S_OK, herald->Subscribe(door.bstr, &id));
  ASSERT_TRUE(server->waitForLines(2));
  LONG result = -1;
  // Blocking is still set from connectBlocking, so the status can be read as connected right after
  // the call.
  ASSERT_EQ(S_OK, herald->Rehash(&result));
  EXPECT_EQ(0, result);
  LONG status = 0;
  herald->get_Status(&status);
  EXPECT_EQ(2, status);
  ASSERT_TRUE(server->waitForConnections(2));
  // Lines are counted over both connections: pong and door from the first, then pong again from
  // the second. Door is not subscribed again.
  ASSERT_TRUE(server->waitForLines(3));
  EXPECT_EQ("subscribe(eventName=\"pong\")", server->lines()[2]);
  // Sent before the marker is signalled, so a door subscription that had survived would put its
  // events ahead of the marker's in the journal.
  ASSERT_TRUE(server->sendLine("EVENT \"door\" DATA \"dropped\""));
  BstrText marker(u"marker");
  ASSERT_EQ(S_OK, herald->Subscribe(marker.bstr, &id));
  ASSERT_EQ(S_OK, herald->Signal(marker.bstr));
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(u"marker", journal.all()[0].arguments) << "the door subscription went with the old connection";
}

TEST_F(HeraldTest, WithoutALinkSubscriptionsGiveZeroAndAFailedConnectMinusOne) {
  // Starts at 7, so that the 0 below shows the call wrote its result instead of leaving it alone.
  LONG id = 7;
  BstrText door(u"door");
  ASSERT_EQ(S_OK, herald->Subscribe(door.bstr, &id));
  EXPECT_EQ(0, id);
  ASSERT_EQ(S_OK, herald->Signal(door.bstr));
  // An id that was never given out, on a control without a link, is still answered with S_OK.
  ASSERT_EQ(S_OK, herald->Unsubscribe(12));
  uint32_t mask = 0;
  // The listener is a temporary that ends with this statement. That leaves a port which was just
  // free and on which nobody listens, so the connect is refused.
  const uint16_t closed = loopbackListener(&mask)->getLocalPort();
  ASSERT_EQ(S_OK, herald->put_Port(closed));
  ASSERT_EQ(S_OK, herald->put_Blocking(1));
  LONG result = 0;
  ASSERT_EQ(S_OK, herald->Connect(&result));
  // The failure is in the result, not in the HRESULT, which stays S_OK; a caller that checks only
  // the latter would miss it.
  EXPECT_EQ(-1, result);
  LONG status = 2;
  herald->get_Status(&status);
  EXPECT_EQ(0, status);
  // Disconnecting without a link does nothing and succeeds.
  ASSERT_EQ(S_OK, herald->Disconnect());
  EXPECT_TRUE(server->lines().empty());
}

TEST_F(HeraldTest, SettingsPersistWithoutBlockingThroughStreamAndStorage) {
  putConnectionSettings(herald, u"events.site", 9100, 700, 1);
  for (bool throughStorage : {false, true}) {
    SCOPED_TRACE(throughStorage ? "storage" : "stream");
    // A new control for each pass, so the storage pass cannot succeed on values the stream pass
    // loaded.
    IKVEventCtrl* loaded = create();
    ASSERT_NE(nullptr, loaded);
    persistInto(herald, loaded, throughStorage);
    const ConnectionSettings settings = connectionSettingsOf(loaded);
    EXPECT_EQ(u"events.site", settings.server);
    EXPECT_EQ(9100, settings.port);
    EXPECT_EQ(700, settings.timeOut);
    // The saved control had Blocking at 1, so the 0 is the new control's default.
    EXPECT_EQ(0, settings.blocking) << "Blocking is not persisted";
    loaded->Release();
  }
}

TEST_F(HeraldTest, SettingsPersistInAPropertyBagUnderTheirNames) {
  BstrText host(u"events.site");
  herald->put_Server(host.bstr);
  herald->put_Port(9100);
  IPersistPropertyBag* saving = nullptr;
  ASSERT_EQ(S_OK, herald->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&saving)));
  // Created with a reference that belongs to the test. It is kept through the load below and given
  // up by the Release after it.
  auto* bag = new MemoryPropertyBag;
  ASSERT_EQ(S_OK, saving->Save(bag, TRUE, TRUE));
  saving->Release();
  // The extent is stored next to the settings. These names are what a host finds in its saved
  // pages, so changing one would lose the settings stored under it.
  for (const char16_t* name : {u"_cx", u"_cy", u"Server", u"Port", u"TimeOut"})
    EXPECT_NE(nullptr, bag->find(name)) << kvcom::toUtf8(name);
  EXPECT_EQ(nullptr, bag->find(u"Blocking"));

  IKVEventCtrl* loaded = create();
  ASSERT_NE(nullptr, loaded);
  IPersistPropertyBag* loading = nullptr;
  ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&loading)));
  ASSERT_EQ(S_OK, loading->Load(bag, nullptr));
  loading->Release();
  bag->Release();
  // A local text that hides the fixture's server member for the rest of the test.
  BstrText server;
  LONG port = 0;
  loaded->get_Server(&server.bstr);
  loaded->get_Port(&port);
  EXPECT_EQ(u"events.site", server.str());
  EXPECT_EQ(9100, port);
  loaded->Release();
}

// Finding nothing is not an error: the call returns S_OK and leaves the caller's variable as it
// was, which the -1 start values make visible. Quotes matter for booleans: \"on\" in quotes is
// true, while a bare on is not accepted. Bare numbers count as true unless they are 0, a quoted
// 3.25 is no boolean, and names are matched with case.
TEST_F(HeraldTest, ExtractMembersReadOneValueAndLeaveTheResultOtherwise) {
  const struct {
    const char16_t* text;
    const char16_t* name;
    double number;  // -1: left unchanged
    LONG boolean;   // -1: left unchanged
  } cases[] = {
      {u"Port=8001", u"Port", 8001.0, 1},        {u"Ratio=0.5", u"Ratio", 0.5, 1},
      {u"Ratio=\"3.25\"", u"Ratio", 3.25, -1},   {u"Mode=on", u"Mode", -1, -1},
      {u"Mode=\"on\"", u"Mode", -1, 1},          {u"Count=2", u"Count", 2.0, 1},
      {u"Flag=false, Count=0", u"Flag", 0.0, 0}, {u"Port=8001", u"port", -1, -1},
      {u"Port=8001", u"Missing", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.text));
    BstrText text(c.text), name(c.name);
    double number = -1;
    LONG boolean = -1;
    EXPECT_EQ(S_OK, herald->ExtractNumber(name.bstr, text.bstr, &number));
    EXPECT_EQ(S_OK, herald->ExtractBoolean(name.bstr, text.bstr, &boolean));
    EXPECT_EQ(c.number, number);
    EXPECT_EQ(c.boolean, boolean);
  }
  // The quotes are taken off and the space inside them is kept; the comma after them separates the
  // next pair.
  BstrText text(u"Name=\"cam 1\", Port=8001"), name(u"Name"), port(u"Port");
  BstrText value;
  LONG integer = 0;
  EXPECT_EQ(S_OK, herald->ExtractString(name.bstr, text.bstr, &value.bstr));
  EXPECT_EQ(u"cam 1", value.str());
  EXPECT_EQ(S_OK, herald->ExtractInteger(port.bstr, text.bstr, &integer));
  EXPECT_EQ(8001, integer);
}

}  // namespace
