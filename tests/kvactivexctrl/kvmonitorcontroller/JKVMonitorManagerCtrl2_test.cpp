// Tests of the version-2 monitor manager control as a host drives it: created through the
// library entry, called through its dual interface and IDispatch, with a fake administration
// service on loopback and a sink that records the link events on the host's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl2.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "platform/com/automation/bstr.h"
#include "platform/com/runtime/connpoint.h"
#include "platform/com/runtime/marshal.h"
#include "platform/kernel/thread.h"
#include "platform/user/messages.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"
#include "tests/peers/ScriptedService.h"
#include "tests/support/BstrText.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/MessagePump.h"

namespace {

// Dispatch ids of the events as the sink records them. They differ from the version-1 control,
// where the finished connect arrives as 1 and the time-out as 2.
constexpr DISPID kLinkDown = 1;
constexpr DISPID kLinkUp = 2;
constexpr DISPID kConnect = 3;
constexpr DISPID kTimedOut = 4;

// Takes ownership of the text and frees it, so a BSTR may be passed here once only. Null gives an
// empty string, and SysFreeString accepts null as well.
std::u16string textOf(BSTR text) {
  std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return out;
}

// The cycle of a loadCycle line, read as the service reads it.
KVMMCycle cycleOf(const std::string& line) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(0u, line.rfind("loadCycle(", 0)) << line;
  JParams params;
  // Skips past the opening bracket, so the parser starts at the first parameter name.
  params.parse(line.c_str() + line.find('(') + 1);
  KVMMCycle cycle = KVMMCycle::noCycle();
  EXPECT_TRUE(cycle.load(params, -1)) << line;
  return cycle;
}

// Runs the control against a scripted service. The base class creates and releases `control`;
// `dual` is a second reference that this class has to release itself.
class MonitorManagerCtrl2Test : public ControlLibraryTest {
 protected:
  MonitorManagerCtrl2Test()
      : ControlLibraryTest(KV_MOSAIC_LIBRARY, u"Mosaic.KVMonitorManagerCtrl2", DIID__IKVMonitorManagerCtrl2Events) {}

  void SetUp() override {
    initWinsock();  // the fake service's sockets
    ControlLibraryTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it must be asked for
    // here before `control` is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IKVMonitorManagerCtrl2, reinterpret_cast<void**>(&dual)));
    service = std::make_unique<ScriptedService>();
  }
  void TearDown() override {
    // Null when SetUp stopped early. The order matters: the control goes first, while the service
    // it may be linked to still exists, then the service with its sockets, and Winsock last.
    if (dual) dual->Release();
    ControlLibraryTest::TearDown();
    service.reset();
    cleanupWinsock();
  }

  // Sets the properties only and opens no connection; WithoutALinkTheMembersSendNothing relies on
  // that. A failed assertion in here leaves this helper, not the test that called it.
  void pointAtService(LONG blocking) {
    BstrText host(u"127.0.0.1");
    ASSERT_EQ(S_OK, dual->put_Server(host));
    ASSERT_EQ(S_OK, dual->put_Port(service->peer.port()));
    ASSERT_EQ(S_OK, dual->put_Blocking(blocking));
  }
  void connectBlocking() {
    pointAtService(1);
    // Starts at a value that is neither success (0) nor failure (-1), so a result that was never
    // written is noticed.
    SHORT result = 99;
    ASSERT_EQ(S_OK, dual->Connect(&result));
    ASSERT_EQ(0, result);
  }
  LONG status() {
    LONG value = -9;
    EXPECT_EQ(S_OK, dual->get_Status(&value));
    return value;
  }
  // Reduces the journal to the event ids in order of arrival, so a whole sequence can be compared
  // at once.
  std::vector<DISPID> events() {
    std::vector<DISPID> out;
    for (const Delivery& delivery : journal.all()) out.push_back(delivery.event);
    return out;
  }
  std::vector<std::string> lines() { return service->peer.lines(); }

  IKVMonitorManagerCtrl2* dual = nullptr;
  std::unique_ptr<ScriptedService> service;
};

TEST_F(MonitorManagerCtrl2Test, TheTypeInformationNamesEveryMemberWithItsDispid) {
  const struct {
    const char16_t* name;
    DISPID dispid;
  } cases[] = {{u"Server", 1},
               {u"Blocking", 4},
               {u"Connect", 6},
               {u"AddSource", 8},
               {u"ResetCardAndSetOSD", 21},
               {u"Rehash", 105},
               {u"LoadCycle", 106},
               {u"Resume", 126},
               {u"ExtractInteger", 127},
               {u"GetId", 131},
               {u"AddSourceOSD2", 132},
               {u"SetDynamicOSD", 136},
               {u"AddSourceOSDAtIndex", 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dispid);
    // GetIDsOfNames takes an array of non-const names, though it only reads them; hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    DISPID dispid = 0;
    ASSERT_EQ(S_OK, dual->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid));
    EXPECT_EQ(c.dispid, dispid);
  }
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, dual->GetTypeInfo(0, 0, &info));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  // A property's get and put are separate functions in this count, so it is not the number of
  // names. Adding or removing a member changes it.
  EXPECT_EQ(65, attr->cFuncs);
  info->ReleaseTypeAttr(attr);
  info->Release();
}

TEST_F(MonitorManagerCtrl2Test, StartsDisconnectedWithTheDefaultServer) {
  EXPECT_EQ(0, status());
  BSTR server = nullptr;
  ASSERT_EQ(S_OK, dual->get_Server(&server));
  EXPECT_EQ(u"localhost", textOf(server));
  // Blocking starts at -1 because its expected default is 0; a getter that wrote nothing would
  // otherwise pass.
  LONG port = 0, timeOut = 0, blocking = -1;
  dual->get_Port(&port);
  dual->get_TimeOut(&timeOut);
  dual->get_Blocking(&blocking);
  EXPECT_EQ(31337, port);
  EXPECT_EQ(2500, timeOut);
  EXPECT_EQ(0, blocking);
  // A null server is accepted and clears the name; it does not bring back the default "localhost".
  ASSERT_EQ(S_OK, dual->put_Server(nullptr));
  ASSERT_EQ(S_OK, dual->get_Server(&server));
  EXPECT_EQ(u"", textOf(server));
}

TEST_F(MonitorManagerCtrl2Test, ABlockingConnectWithoutAServerFails) {
  uint16_t deadPort = 0;
  {
    // The peer lives only for this block, which leaves a port number with nobody listening on it.
    LinePeer closed;
    deadPort = closed.port();
  }
  BstrText host(u"127.0.0.1");
  dual->put_Server(host);
  dual->put_Port(deadPort);
  dual->put_Blocking(1);
  // Starts at 0, the value for success, so the check below fails if Connect does not write its
  // result.
  SHORT result = 0;
  // The HRESULT says only that the call was carried out. The failed connect shows in `result`, so
  // a host has to look at both.
  ASSERT_EQ(S_OK, dual->Connect(&result));
  EXPECT_EQ(-1, result);
  EXPECT_EQ(0, status());
}

TEST_F(MonitorManagerCtrl2Test, LinkEventsReachTheHostThreadInOrder) {
  Journal otherJournal;
  // A second sink that joins and leaves before anything happens. It must get no event, and its
  // leaving must not cut off the fixture's sink, which advise() has connected to `journal`.
  EventSink leaving(DIID__IKVMonitorManagerCtrl2Events, otherJournal);
  advise();
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(S_OK, dual->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__IKVMonitorManagerCtrl2Events, &point));
  container->Release();
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, point->Advise(&leaving, &cookie));
  ASSERT_EQ(S_OK, point->Unadvise(cookie));
  point->Release();

  pointAtService(0);
  SHORT result = 99;
  ASSERT_EQ(S_OK, dual->Connect(&result));
  EXPECT_EQ(0, result);
  // A background connect reports through the host's message loop, so the events arrive only while
  // the test pumps. Two are due: link up, then connect.
  ASSERT_TRUE(pumpUntil([&] { return journal.all().size() >= 2; }));
  EXPECT_EQ(2, status());

  // The client can see the link as up before the service has taken the connection, so wait for it;
  // otherwise there might be nothing to drop.
  ASSERT_TRUE(service->peer.waitForConnections(1));
  service->peer.dropConnection();
  LONG switched = 0;
  dual->SwitchToSource(0, 0, &switched);  // the call finds the link gone
  // A link that breaks under a call gives -1; a call made with no link at all gives -2, as the
  // next test shows.
  EXPECT_EQ(-1, switched);
  // Without reconnection the client reports the loss at its next keep-alive, 5 s after the call.
  ASSERT_TRUE(pumpUntil([&] { return journal.all().size() >= 4; }, 12000));
  // Compares the whole list, which checks the order and also that no event came twice.
  EXPECT_EQ((std::vector<DISPID>{kLinkUp, kConnect, kLinkDown, kTimedOut}), events());
  for (const Delivery& delivery : journal.all()) EXPECT_EQ(GetCurrentThreadId(), delivery.thread);
  EXPECT_TRUE(otherJournal.all().empty());
  // The connection point must have returned its references, because this sink lives on the stack
  // and ends with the test.
  EXPECT_EQ(0, leaving.references());
  EXPECT_EQ(0, status());
}

TEST_F(MonitorManagerCtrl2Test, WithoutALinkTheMembersSendNothing) {
  LONG value = 0;
  dual->SwitchToSource(1, 0, &value);
  EXPECT_EQ(-2, value);
  dual->GetNumberOfCycleItems(&value);
  EXPECT_EQ(-2, value);
  BSTR text = nullptr;
  dual->GetCycleItemInfo(0, &text);
  EXPECT_EQ(u"", textOf(text));
  dual->GetStat(&text);
  EXPECT_EQ(u"", textOf(text));
  BstrText name(u"lobby");
  // SaveCycle and ResetMonitor hand back no result, so the empty list of lines at the end is the
  // only evidence about them.
  dual->SaveCycle(name, 1);
  dual->ResetMonitor();
  pointAtService(0);  // pointing at the service does not connect
  dual->SaveCycle(name, 0);
  EXPECT_TRUE(lines().empty());
}

TEST_F(MonitorManagerCtrl2Test, MembersSendTheirRequests) {
  connectBlocking();
  // One answer serves all the requests below. GetStat and GetCycleItemInfo both return what
  // follows "OK ", hence the same text twice.
  service->answerWith("OK cycle=\"lobby\", sources=1");
  BstrText lobby(u"lobby"), name(u"hall");
  dual->SaveCycle(lobby, 1);
  LONG error = 0;
  dual->ClearSourceOSDAtIndex(3, 2, &error);  // only 1 means the main source
  dual->ClearSourceOSDAtIndex(3, 1, &error);
  BSTR text = nullptr;
  dual->GetStat(&text);
  EXPECT_EQ(u"cycle=\"lobby\", sources=1", textOf(text));
  dual->GetCycleItemInfo(-1, &text);
  EXPECT_EQ(u"cycle=\"lobby\", sources=1", textOf(text));
  // Sends the same line as ResetCard(4) below: the card number passed there is not forwarded, and
  // both appear as card=0.
  dual->ResetMonitor();
  SHORT ret = 0;
  dual->ResetCard(4, &ret);
  EXPECT_EQ(1, ret);
  // The configuration members work on cycles: saving sends saveCycle without the default flag,
  // loading sends loadCycle with priority -1.
  dual->SaveConfig(name, &ret);
  EXPECT_EQ(1, ret);
  dual->LoadConfig(name, &ret);
  EXPECT_EQ(1, ret);
  dual->Pause();
  // Hides the fixture's status() for the rest of this test. It ends as -3, which tells an answer
  // lacking the field from a missing link (-2).
  LONG status = 0;
  dual->SwitchToNextSource(1, &status);
  const std::vector<std::string> expected = {
      "saveCycle(cyclename=\"lobby\", default=1)",
      "clearSourceOSDAtIndex(bMainSource=false, iSourceIndex=3)",
      "clearSourceOSDAtIndex(bMainSource=true, iSourceIndex=3)",
      "getStat(nop=0)",
      "getCycleItemInfo(iSourceIndex=-1)",
      "resetCard(card=0)",
      "resetCard(card=0)",
      "saveCycle(cyclename=\"hall\")",
      "loadCycle(mode=0, cyclename=\"hall\", priority=-1, noAutoSwitch=0)",
      "pause(nop=0)",
      "switchToNextSource(bBlocking=true)",
  };
  // Comparing the complete list also proves that no member sent an extra request and that the
  // order of the calls was kept.
  EXPECT_EQ(expected, lines());
  EXPECT_EQ(-3, status);  // the answer has no iConnectionStatus
}

TEST_F(MonitorManagerCtrl2Test, PositionedSourceTextsNeedValuesInRange) {
  // The rows test both sides of the limits: x and the two colours go up to 2 and y up to 100,
  // while 3, 101 and -1 are refused.
  const struct {
    LONG x, y, textColor, backColor, result;
  } cases[] = {{3, 0, 0, 0, -1},   {0, -1, 0, 0, -1}, {0, 0, 3, 0, -1}, {0, 0, 0, -1, -1},
               {0, 101, 0, 0, -1}, {2, 100, 2, 2, 0}, {1, 50, 1, 0, 0}};
  BstrText mode(u"SEQUENTIAL"), osd(u"caf\u00e9");
  // The cycle is built in the control before there is a link. The source has to be added before
  // the texts, because a text belongs to the source added last.
  dual->BeginCustomCycle(mode, 0);
  dual->AddSourceId(12, 4000, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.textColor << "," << c.backColor);
    LONG result = 7;
    ASSERT_EQ(S_OK, dual->AddSourceOSD3(c.x, c.y, osd, c.textColor, c.backColor, 20, &result));
    EXPECT_EQ(c.result, result);
  }
  dual->EndCustomCycle();
  connectBlocking();
  dual->LoadCustomCycle();
  // One line in total: the building calls sent nothing, and LoadCustomCycle sends the finished
  // cycle in a single request.
  ASSERT_EQ(1u, lines().size());
  const KVMMCycle cycle = cycleOf(lines()[0]);
  ASSERT_EQ(1u, cycle.itemCount());
  const std::vector<KVMMOsd> osds = cycle.item(0).main.osds().items();
  // Seven texts were offered and five refused; a refused text leaves no trace in the cycle.
  ASSERT_EQ(2u, osds.size());
  // The first text kept is the row {2, 100, 2, 2}: x 2 becomes kRight, and y 100 becomes a
  // percentage counted from kPercentDown.
  EXPECT_EQ(KVMMOsd::kRight, osds[0].x());
  EXPECT_EQ(KVMMOsd::kPercentDown + 100, osds[0].y());
  // The e with an acute accent, U+00E9 in the BSTR, travels as the two UTF-8 bytes C3 A9.
  EXPECT_STREQ("caf\xc3\xa9", osds[1].text());
  // From the row {1, 50, 1, 0}: text colour 1 is the alert colour.
  EXPECT_EQ(KVMMOsd::kAlertColor, osds[1].textColor());
}

TEST_F(MonitorManagerCtrl2Test, SetSourceLoadsACycleOfOneNetworkSource) {
  connectBlocking();
  BstrText proto(u"udp"), name(u"Gate 3"), server(u"10.1.1.7");
  SHORT ret = 5;
  // The name, "Gate 3", is not part of the source's address; it comes back below as the source's
  // only on-screen text.
  ASSERT_EQ(S_OK, dual->SetSource(proto, 2, 9000, name, server, 4100, &ret));
  EXPECT_EQ(0, ret);
  ASSERT_EQ(1u, lines().size());
  const KVMMCycle cycle = cycleOf(lines()[0]);
  EXPECT_EQ(KVMMCycle::kSequential, cycle.getMode());
  ASSERT_EQ(1u, cycle.itemCount());
  const KVMMSource& main = cycle.item(0).main;
  EXPECT_EQ(SharedCam::kNetwork, main.description().type());
  // The protocol text "udp" is sent as the number 1.
  EXPECT_EQ(1, main.description().proto());
  EXPECT_STREQ("10.1.1.7", main.description().host());
  EXPECT_EQ(4100, main.description().port());
  // The 9000 passed as third argument turns up neither here nor in the display time; both are
  // 5000.
  EXPECT_EQ(5000, main.description().timeout());
  EXPECT_EQ(5000u, main.getDisplayMs());
  ASSERT_EQ(1u, main.osdCount());
  EXPECT_STREQ("Gate 3", main.osds().at(0).text());
}

TEST_F(MonitorManagerCtrl2Test, DeprecatedMembersAnswerWithoutTraffic) {
  connectBlocking();
  BstrText empty(u""), text(u"t");
  SHORT count = 0, ret = 9;
  dual->GetCardsCount(&count);
  EXPECT_EQ(1, count);
  dual->AddSource(text, 1, 1, text, text, 1, &ret);
  EXPECT_EQ(0, ret);
  // Set back to 9 before each call, since the 0 left by the previous call would otherwise satisfy
  // the check.
  ret = 9;
  dual->GetSourcesList(1, &ret);
  EXPECT_EQ(0, ret);
  ret = 9;
  dual->SetSourceEx(1, 1, text, text, text, 1, text, text, 1, &ret);
  EXPECT_EQ(0, ret);
  LONG error = 9;
  dual->SetOSD(1, 1, 1, 1, 1, 1, 1, 1, 1, text, &error);
  EXPECT_EQ(0, error);
  error = 9;
  dual->GetLastError(&error);
  EXPECT_EQ(0, error);
  dual->SetLastError(5);
  BSTR out = nullptr;
  dual->GetConfigsList(&out);
  EXPECT_EQ(u"", textOf(out));
  dual->GetOSD(1, &out);
  EXPECT_EQ(u"", textOf(out));
  // The control is connected here, so a request would have reached the service; an empty list
  // means that none was made.
  EXPECT_TRUE(lines().empty());
}

TEST_F(MonitorManagerCtrl2Test, IDispatchCallsTakeTheTableArguments) {
  VARIANT args[9];
  // IDispatch takes its arguments last first, so values[0] is the ninth parameter. Index 4 is the
  // middle of nine and thus the fifth parameter from either end.
  const LONG values[] = {0, 18, 0, 6, 3, -1, 1, 1, 2};  // reverse order; the text at index 4
  for (int i = 0; i < 9; ++i) {
    VariantInit(&args[i]);
    args[i].vt = VT_I4;
    args[i].lVal = values[i];
  }
  BstrText text(u"x");
  args[4].vt = VT_BSTR;
  // Only lent to the argument: `text` still owns the string, so the array must not be cleared with
  // VariantClear, which would free it a second time.
  args[4].bstrVal = text;
  DISPPARAMS params = {args, nullptr, 9, 0};
  VARIANT result;
  VariantInit(&result);
  // Invoke succeeds even without a link; the member's own code comes back in `result` as a VT_I4.
  ASSERT_EQ(S_OK, dual->Invoke(144, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(-2, result.lVal);  // not connected

  BstrText name(u"f"), list(u"f=0.1");
  VARIANT extract[2];
  VariantInit(&extract[0]);
  VariantInit(&extract[1]);
  // Again in reverse: extract[1] holds the first parameter, the name to look for, and extract[0]
  // the list to search.
  extract[0].vt = VT_BSTR;
  extract[0].bstrVal = list;
  extract[1].vt = VT_BSTR;
  extract[1].bstrVal = name;
  DISPPARAMS extractParams = {extract, nullptr, 2, 0};
  // Initialising again without clearing is enough, because the VT_I4 from the first call owns no
  // memory.
  VariantInit(&result);
  ASSERT_EQ(S_OK, dual->Invoke(130, IID_NULL, 0, DISPATCH_METHOD, &extractParams, &result, nullptr, nullptr));
  EXPECT_EQ(VT_R4, result.vt);
  // An exact comparison is intended: 0.1 has no exact binary form, so the parsed text and the
  // literal must round to the same float.
  EXPECT_EQ(0.1f, result.fltVal);
}

TEST_F(MonitorManagerCtrl2Test, EachIdServesOneReceiver) {
  LONG first = 0, second = 0;
  // Two calls on the same control give two ids. Each stands for one marshalled interface pointer
  // that a single receiver can pick up.
  dual->GetId(&first);
  dual->GetId(&second);
  ASSERT_NE(0, first);
  EXPECT_NE(first, second);
  for (LONG id : {first, second}) {
    // Looking up the id also uses it up, which the second lookup at the end of the loop confirms
    // by returning null.
    IStream* stream = kvcom::streamFromMarshalId(static_cast<DWORD>(id));
    ASSERT_NE(nullptr, stream);
    IKVMonitorManagerCtrl2* other = nullptr;
    ASSERT_EQ(S_OK,
              CoGetInterfaceAndReleaseStream(stream, IID_IKVMonitorManagerCtrl2, reinterpret_cast<void**>(&other)));
    LONG port = 0;
    other->get_Port(&port);
    // The default port, read through the unmarshalled pointer, shows that it reaches a working
    // control.
    EXPECT_EQ(31337, port);
    other->Release();
    EXPECT_EQ(nullptr, kvcom::streamFromMarshalId(static_cast<DWORD>(id)));
  }
}

}  // namespace
