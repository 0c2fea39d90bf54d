// JKVMonitorManagerCtrl_test.cpp - the version-1 monitor manager control, created from libMosaic.so
// as a host creates it, driven through its dual interface against the fake version-1 server:
// properties, blocking and background connects with their events, the request checks, the
// commands sent, the source-list events, and the link lost during a request.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/kvmonitorcontroller/IKVMonitorManagerCtrl.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/oleidl.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/test_hooks.h"
#include "platform/kernel/thread.h"
#include "platform/user/window.h"
#include "tests/kvactivexctrl/kvmonitorcontroller/MonitorPeer.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/MessagePump.h"

namespace {

// An automation text for the duration of a call.
class Text {
 public:
  Text(const char16_t* text) : value(SysAllocString(text)) {}
  // A Text written inside a call is a temporary that lives until the end of the full statement, so
  // the string is freed only after the call has returned.
  ~Text() { SysFreeString(value); }
  // A copy would hold the same BSTR, and both destructors would free it.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return value; }

 private:
  BSTR value;
};

// Takes over a BSTR returned by the control and frees it after conversion to UTF-8; the
// counterpart of Text, which owns strings passed in.
std::string taken(BSTR text) {
  const std::string value = kvcom::toUtf8(std::u16string(text, SysStringLen(text)));
  SysFreeString(text);
  return value;
}

// Connects the event sink in SetUp, so every test starts with recording on. The fake server is a
// member and is destroyed only after TearDown, so it is still there when the control is released
// in the middle of a connect.
class MonitorCtrlTest : public ControlLibraryTest {
 protected:
  MonitorCtrlTest()
      : ControlLibraryTest(KV_MOSAIC_LIBRARY, u"Mosaic.KVMonitorManagerCtrl", DIID__IKVMonitorManagerCtrlEvents) {}

  void SetUp() override {
    ControlLibraryTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IKVMonitorManagerCtrl, reinterpret_cast<void**>(&ctrl)));
    advise();
  }
  void TearDown() override {
    if (ctrl != nullptr) ctrl->Release();
    ControlLibraryTest::TearDown();
  }

  // The events received so far, "<dispid>(<values separated by |>)" each.
  std::vector<std::string> events() {
    // A failed connect, for example, reads "2(1)": dispatch id 2 with the single argument 1.
    std::vector<std::string> texts;
    for (const Delivery& delivery : journal.all())
      texts.push_back(std::to_string(delivery.event) + "(" + kvcom::toUtf8(delivery.arguments) + ")");
    return texts;
  }
  // True when every event so far arrived on `thread`.
  bool allOn(DWORD thread) {
    // Also true when there are no events, so a test has to check first that one has arrived.
    for (const Delivery& delivery : journal.all())
      if (delivery.thread != thread) return false;
    return true;
  }

  // Replies by command; commands not listed get the default answer.
  void reply(const std::string& command, const std::optional<std::string>& answer) {
    // The server's handler reads the map while a test may be changing it, so both take this lock.
    std::lock_guard hold(repliesMutex);
    replies[command] = answer;
  }

  // Points the control at the fake server and connects; the Connect result.
  SHORT connect(LONG blocking) {
    ctrl->put_Server(Text(u"127.0.0.1"));
    ctrl->put_Port(peer.port());
    ctrl->put_Blocking(blocking);
    // The results seen in these tests are 2 for connected, 1 for a connect still running in the
    // background and 0 for refused or failed. -9 is none of them.
    SHORT result = -9;
    EXPECT_EQ(S_OK, ctrl->Connect(&result));
    return result;
  }
  LONG status() {
    LONG value = -9;
    ctrl->get_Status(&value);
    return value;
  }
  LONG lastError() {
    LONG value = -9;
    ctrl->GetLastError(&value);
    return value;
  }
  std::string lastCommand() {
    const auto commands = peer.commands();
    return commands.empty() ? "" : commands.back();
  }

  // The mutex and the map are declared before `peer` because its handler uses both: they exist
  // before the server starts and are destroyed after it.
  std::mutex repliesMutex;
  std::map<std::string, std::optional<std::string>> replies;
  MonitorPeer peer{[this](const std::string& command) -> std::optional<std::string> {
    std::lock_guard hold(repliesMutex);
    const auto found = replies.find(command);
    return found != replies.end() ? found->second : MonitorPeer::defaultAnswer(command);
  }};
  IKVMonitorManagerCtrl* ctrl = nullptr;
};

TEST_F(MonitorCtrlTest, PropertiesKeepTheirLimits) {
  LONG value = 0;
  ctrl->get_TimeOut(&value);
  EXPECT_EQ(5000, value);
  // A time-out below 2000 is raised to 2000, while 40000 is kept as given.
  ctrl->put_TimeOut(500);
  ctrl->get_TimeOut(&value);
  EXPECT_EQ(2000, value);
  ctrl->put_TimeOut(40000);
  ctrl->get_TimeOut(&value);
  EXPECT_EQ(40000, value);

  ctrl->get_Port(&value);
  EXPECT_EQ(-1, value);
  ctrl->put_Port(7000);
  // 0 is not taken as a port, so the 7000 set just before remains. -1 above means that no port was
  // set yet.
  ctrl->put_Port(0);
  ctrl->get_Port(&value);
  EXPECT_EQ(7000, value);

  // A non-zero value is stored as 1, so the getter does not return the 5.
  ctrl->put_Blocking(5);
  ctrl->get_Blocking(&value);
  EXPECT_EQ(1, value);

  BSTR server = nullptr;
  ctrl->put_Server(Text(u"wall-1"));
  ctrl->get_Server(&server);
  EXPECT_EQ("wall-1", taken(server));
  ctrl->put_Server(nullptr);
  ctrl->get_Server(&server);
  EXPECT_EQ("", taken(server));
  EXPECT_EQ(0, status());
}

TEST_F(MonitorCtrlTest, ConnectWithoutPortIsRefused) {
  ctrl->put_Server(Text(u"127.0.0.1"));
  SHORT result = -9;
  ctrl->Connect(&result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(KVERR_INVALIDPARAMS, lastError());
  // The missing port is noticed before a socket is opened, so the server sees no connection.
  EXPECT_EQ(0, peer.connections());
}

TEST_F(MonitorCtrlTest, BlockingConnectReadsTheCardCountAndFiresNothing) {
  // 3 differs from the server's default of 4, so the count below must come from this answer.
  reply("get_crd_cnt$", "res:3$");
  EXPECT_EQ(2, connect(1));
  EXPECT_EQ(2, status());
  SHORT cards = 0;
  ctrl->GetCardsCount(&cards);
  EXPECT_EQ(3, cards);
  EXPECT_EQ(std::vector<std::string>{"get_crd_cnt$"}, peer.commands()) << "the count is not asked again";
  SHORT again = -9;
  ctrl->Connect(&again);
  EXPECT_EQ(2, again) << "a second Connect leaves the link as it is";
  // The condition never becomes true, so this pumps for the full 50 ms and gives a wrongly posted
  // message the time to arrive.
  pumpUntil([] { return false; }, 50);
  EXPECT_TRUE(events().empty());
}

TEST_F(MonitorCtrlTest, BlockingConnectToAClosedPortReportsAnError) {
  uint16_t closedPort = 0;
  {
    MonitorPeer gone;
    closedPort = gone.port();
  }
  ctrl->put_Server(Text(u"127.0.0.1"));
  ctrl->put_Port(closedPort);
  ctrl->put_Blocking(1);
  SHORT result = -9;
  ctrl->Connect(&result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, status());
  EXPECT_GE(lastError(), KVERR_WINSOCKNOTLOADED);
  EXPECT_LE(lastError(), KVERR_TIMEDOUT);
  EXPECT_TRUE(events().empty());
}

TEST_F(MonitorCtrlTest, BackgroundConnectFiresConnect) {
  EXPECT_EQ(1, connect(0));
  EXPECT_EQ(1, status());
  SHORT again = -9;
  // A Connect during a running one reports the same state and starts no second attempt; the single
  // event below confirms it.
  ctrl->Connect(&again);
  EXPECT_EQ(1, again);
  ASSERT_TRUE(pumpUntil([&] { return events().size() >= 1; }, kPeerBoundMs));
  EXPECT_EQ(std::vector<std::string>{"1()"}, events());
  EXPECT_TRUE(allOn(GetCurrentThreadId())) << "the worker's outcome is fired on the control's thread";
  EXPECT_EQ(2, status());
  SHORT cards = 0;
  ctrl->GetCardsCount(&cards);
  EXPECT_EQ(4, cards);
}

TEST_F(MonitorCtrlTest, FailedBackgroundConnectFiresTimedOutOne) {
  uint16_t closedPort = 0;
  {
    MonitorPeer gone;
    closedPort = gone.port();
  }
  ctrl->put_Server(Text(u"127.0.0.1"));
  ctrl->put_Port(closedPort);
  SHORT result = -9;
  // Blocking was left at its default of 0, so Connect can report only that the attempt began. The
  // refusal follows later as an event.
  ctrl->Connect(&result);
  EXPECT_EQ(1, result);
  ASSERT_TRUE(pumpUntil([&] { return events().size() >= 1; }, kPeerBoundMs));
  // The argument tells the two uses of this event apart: 1 for a connect that failed, 2 for an
  // existing link that was lost.
  EXPECT_EQ(std::vector<std::string>{"2(1)"}, events());
  EXPECT_TRUE(allOn(GetCurrentThreadId()));
  EXPECT_EQ(0, status());
  EXPECT_EQ(KVERR_CONNREFUSED, lastError());
}

TEST_F(MonitorCtrlTest, DisconnectDuringABackgroundConnectSilencesIt) {
  reply("get_crd_cnt$", std::nullopt);  // the connect waits for its time-out (2000 ms)
  ctrl->put_TimeOut(2000);
  EXPECT_EQ(1, connect(0));
  // Makes sure the connect is waiting for its answer when Disconnect is called; otherwise the test
  // might cancel an attempt that had not begun.
  ASSERT_TRUE(peer.waitForCommands(1));
  ctrl->Disconnect();
  EXPECT_EQ(0, status());
  // Longer than the 2000 ms time-out, so a late failure from the abandoned worker would still show
  // up as an event.
  pumpUntil([] { return false; }, 2500);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(0, status());
}

TEST_F(MonitorCtrlTest, DestructionWaitsForARunningConnect) {
  reply("get_crd_cnt$", std::nullopt);
  ctrl->put_TimeOut(2000);
  EXPECT_EQ(1, connect(0));
  ASSERT_TRUE(peer.waitForCommands(1));
  // The fixture releases the control while the connect still waits for its answer.
}

TEST_F(MonitorCtrlTest, RequestsAreRefusedWhileNotConnected) {
  BSTR names = nullptr;
  ctrl->GetConfigsList(&names);
  // Without a link the list reads "Error" rather than an empty text; the reason is in
  // GetLastError.
  EXPECT_EQ("Error", taken(names));
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, lastError());
  SHORT result = 0;
  ctrl->SetSource(Text(u"udp"), 1, 5, Text(u"cam"), Text(u"host"), 7000, &result);
  EXPECT_EQ(-1, result);
  LONG code = 0;
  ctrl->SetOSD(1, 0, 0, 0, 0, 0, 0, 0, 0, Text(u"x"), &code);
  // SetOSD returns the error code itself, where SetSource and ResetCard return -1 and leave the
  // code to GetLastError.
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, code);

  // The unanswered connect keeps the status at 1, so the next request is refused with a different
  // code than with no link at all.
  reply("get_crd_cnt$", std::nullopt);
  ctrl->put_TimeOut(2000);
  EXPECT_EQ(1, connect(0));
  ctrl->ResetCard(1, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_OPINPROGRESS, lastError());
  ctrl->Disconnect();
}

TEST_F(MonitorCtrlTest, SetSourceChecksAndCommands) {
  ASSERT_EQ(2, connect(1));
  // The command sends the protocol in lower case, then the card, and 5 in place of the 99 passed
  // in. The number after "id:" becomes the result of SetSource.
  reply("udp:2:*:5:cam://host:7000$", "id:12$");
  reply("ipm:1:*:5:n://s:1,svc://a:2$", "id:-4$");
  const struct {
    const char16_t *protocol, *name, *server;
    SHORT card;
    SHORT expected;
    LONG expectedError;
    const char* command;  // null: nothing sent
  } cases[] = {
      {u"UDP", u"cam", u"host", 2, 12, 0, "udp:2:*:5:cam://host:7000$"},
      {u"udp", u"cam", u"host", 0, -1, KVERR_INVALIDPARAMS, nullptr},
      {u"udp", u"cam", u"host", 5, -1, KVERR_INVALIDPARAMS, nullptr},
      {u"pVc", u"cam", u"host", 1, -1, KVERR_INVALIDPARAMS, nullptr},
      {u"udp", u"c:m", u"host", 1, -1, KVERR_INVALIDPARAMS, nullptr},
      {u"udp", u"cam", u"h|st", 1, -1, KVERR_INVALIDPARAMS, nullptr},
      {u"udp", u"cam$", u"host", 1, -1, KVERR_INVALIDPARAMS, nullptr},
  };
  // Cards 0 and 5 lie just outside the server's default of four cards. "pVc" shows that the
  // protocol check ignores case. The refused names and servers contain ':', '|' or '$', which
  // separate or end fields in the commands and answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.protocol) + " " + std::to_string(c.card));
    // Clears the code of the row before, so an old KVERR_INVALIDPARAMS cannot pass for a new one.
    ctrl->SetLastError(0);
    const size_t sent = peer.commands().size();
    SHORT result = 0;
    ctrl->SetSource(Text(c.protocol), c.card, 99, Text(c.name), Text(c.server), 7000, &result);
    EXPECT_EQ(c.expected, result);
    EXPECT_EQ(c.expectedError, lastError());
    if (c.command != nullptr) {
      EXPECT_EQ(c.command, lastCommand());
    } else {
      // An unchanged count means the request was refused in the control and never sent.
      EXPECT_EQ(sent, peer.commands().size());
    }
  }
  SHORT result = 0;
  ctrl->SetSourceEx(1, 99, Text(u"n"), Text(u"ipm"), Text(u"s"), 1, Text(u"SVC"), Text(u"a"), 2, &result);
  // The server answers "id:-4"; a negative id is handed to the caller as plain -1.
  EXPECT_EQ(-1, result);
  EXPECT_EQ("ipm:1:*:5:n://s:1,svc://a:2$", lastCommand());
  const size_t sent = peer.commands().size();
  // The second protocol goes through the same check as the first, so "pvc" is refused here too.
  ctrl->SetSourceEx(1, 99, Text(u"n"), Text(u"ipm"), Text(u"s"), 1, Text(u"pvc"), Text(u"a"), 2, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_INVALIDPARAMS, lastError());
  EXPECT_EQ(sent, peer.commands().size());
  SHORT added = 0;
  // Refused although its arguments would do for SetSource, and nothing is sent.
  ctrl->AddSource(Text(u"udp"), 1, 5, Text(u"n"), Text(u"s"), 1, &added);
  EXPECT_EQ(-1, added);
  EXPECT_EQ(sent, peer.commands().size());
  EXPECT_EQ(2, status());
}

TEST_F(MonitorCtrlTest, CardAndConfigurationRequests) {
  ASSERT_EQ(2, connect(1));
  reply("rst:1$", "res:-1$");
  reply("rst:2$", "res:0$");
  // An empty path after "file:" means failure and gives -1; a path, as in the load answer below,
  // gives 1.
  reply("save:day$", "file:$");
  reply("load:day$", "file:/walls/day$");
  reply("list_scripts$", "day|night$");
  SHORT result = 0;
  ctrl->ResetCard(1, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_INVALIDPARAMS, lastError());
  EXPECT_EQ(2, status()) << "an answer of -1 keeps the link";
  ctrl->ResetCard(2, &result);
  EXPECT_EQ(0, result);
  ctrl->SaveConfig(Text(u"day"), &result);
  EXPECT_EQ(-1, result);
  ctrl->LoadConfig(Text(u"day"), &result);
  EXPECT_EQ(1, result);
  BSTR names = nullptr;
  ctrl->GetConfigsList(&names);
  // The closing '$' is removed, while the bars between the names are left for the host to split.
  EXPECT_EQ("day|night", taken(names));

  const size_t sent = peer.commands().size();
  ctrl->SetLastError(0);
  // '$' ends a command, so a name containing it would cut the request in two; it is refused before
  // sending.
  ctrl->SaveConfig(Text(u"a$b"), &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_INVALIDPARAMS, lastError());
  EXPECT_EQ(sent, peer.commands().size());
}

TEST_F(MonitorCtrlTest, OnScreenTexts) {
  ASSERT_EQ(2, connect(1));
  LONG code = -9;
  ctrl->SetOSD(1, 10, 20, 255, 255, 255, 0, 0, 0, Text(u"a:b"), &code);
  EXPECT_EQ(KVERR_NOERROR, code);
  // Colours are sent as luma and two chroma values in video range: white (255,255,255) becomes
  // 235,128,128 and black 16,128,128. The ':' in the text is allowed, unlike in a source name,
  // because the text is the last field.
  EXPECT_EQ("set_osd:1:10,20:235,128,128:16,128,128:a:b$", lastCommand());
  ctrl->ResetCardAndSetOSD(3, Text(u"hello"), &code);
  EXPECT_EQ(KVERR_NOERROR, code);
  EXPECT_EQ("rst:3:hello$", lastCommand());
  ctrl->SetOSD(1, 0, 0, 0, 0, 0, 0, 0, 0, Text(u"x$"), &code);
  EXPECT_EQ(KVERR_INVALIDPARAMS, code);
  BSTR text = nullptr;
  ctrl->GetOSD(1, &text);
  EXPECT_EQ("", taken(text));
}

TEST_F(MonitorCtrlTest, SetLastErrorTakesOnlyTheSuitesCodes) {
  const struct {
    LONG value;
    LONG expected;
  } cases[] = {{221, 221}, {1, 221}, {150, 221}, {23, 23}, {24, 23}, {0, 0}, {202, 202}, {223, 202}, {-4, 202}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ctrl->SetLastError(c.value);
    EXPECT_EQ(c.expected, lastError());
  }
}

TEST_F(MonitorCtrlTest, SourcesListFiresOneEventPerEntry) {
  ASSERT_EQ(2, connect(1));
  // A lone '$' is an empty list: the result is 0 and no event is fired.
  reply("get_src_lst:1$", "$");
  reply("get_src_lst:2$", "udp:2:*:5:a://h1:7000|svc:2:*:10:cam://srv:7002|xyz:2:*:1:b://h3:1$");
  SHORT result = -9;
  ctrl->GetSourcesList(1, &result);
  EXPECT_EQ(0, result);
  EXPECT_TRUE(events().empty());
  ctrl->GetSourcesList(2, &result);
  EXPECT_EQ(3, result);
  // The first value is the number of entries and the second the index, followed by the fields of
  // the entry without its '*'. A protocol that is not recognised, here "xyz", is reported as
  // "unknown".
  const std::vector<std::string> expected = {"3(3|0|udp|2|5|a|h1|7000)", "3(3|1|svc|2|10|cam|srv|7002)",
                                             "3(3|2|unknown|2|1|b|h3|1)"};
  // Read without pumping: the events are fired during the call itself.
  EXPECT_EQ(expected, events());
}

TEST_F(MonitorCtrlTest, ALinkLostDuringARequestFiresTimedOutBeforeItReturns) {
  ASSERT_EQ(2, connect(1));
  reply("rst:1$", MonitorPeer::kDropConnection);
  SHORT result = 0;
  ctrl->ResetCard(1, &result);
  EXPECT_EQ(-1, result);
  // No messages are pumped before this check, so the event must have been fired inside ResetCard.
  // A host's handler therefore runs before the call returns.
  EXPECT_EQ(std::vector<std::string>{"2(2)"}, events());
  EXPECT_EQ(0, status());
  EXPECT_GE(lastError(), KVERR_WINSOCKNOTLOADED);
  EXPECT_LE(lastError(), KVERR_TIMEDOUT);
  SHORT again = 0;
  ctrl->ResetCard(1, &again);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, lastError()) << "no automatic reconnection";
}

TEST_F(MonitorCtrlTest, ALinkLostDuringLoadConfigIsReportedThroughTheWindow) {
  ASSERT_EQ(2, connect(1));
  reply("load:day$", MonitorPeer::kDropConnection);
  SHORT result = 0;
  ctrl->LoadConfig(Text(u"day"), &result);
  EXPECT_EQ(-1, result);
  EXPECT_GE(lastError(), KVERR_WINSOCKNOTLOADED);
  // Unlike ResetCard, LoadConfig only posts the loss, so the event waits until the host's message
  // loop runs. The result and the error code are already set.
  EXPECT_TRUE(events().empty());
  ASSERT_TRUE(pumpUntil([&] { return events().size() >= 1; }, kPeerBoundMs));
  EXPECT_EQ(std::vector<std::string>{"2(2)"}, events());
  EXPECT_EQ(0, status());
}

TEST_F(MonitorCtrlTest, DrawsItsPictureStretchedOverItsBounds) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // The default procedure paints nothing of its own, so the pixels read later come from the
  // control.
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.lpszClassName = u"MosaicDrawingTarget";
  ASSERT_NE(0, RegisterClassExW(&windowClass));
  const HWND window = CreateWindowExW(0, u"MosaicDrawingTarget", nullptr, 0, 0, 0, 32, 32, 0, 0, 0, nullptr);
  ASSERT_NE(0u, window);
  IViewObject* view = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)));
  const HDC hdc = GetDC(window);
  // Twice the picture's 16 by 16 pixels, so stretching doubles each pixel exactly and the sampled
  // colours stay unmixed.
  const RECTL bounds = {0, 0, 32, 32};
  EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, hdc, &bounds, nullptr, nullptr, 0));
  ReleaseDC(window, hdc);
  view->Release();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = kvtest::windowPixels(window, &width, &height);
  ASSERT_EQ(32, width);
  ASSERT_EQ(32u * 32u, pixels.size());
  // Every picture pixel covers two by two: the frame, the bar between the screens, four screens.
  const struct {
    int x, y;
    uint32_t colour;
  } samples[] = {{0, 0, 0x404040},  {31, 31, 0x404040}, {15, 15, 0x404040}, {2, 2, 0x2060C0},
                 {29, 2, 0x20A040}, {2, 29, 0xC06020},  {29, 29, 0xA0A0A0}};
  // The pixels are stored row by row: the sample at x 29, y 2 is element 2 * 32 + 29 = 93.
  for (const auto& sample : samples)
    EXPECT_EQ(sample.colour, pixels[static_cast<size_t>(sample.y * 32 + sample.x)]) << sample.x << "," << sample.y;
  // The window has to go first, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(window);
  UnregisterClassW(u"MosaicDrawingTarget", 0);
}

TEST_F(MonitorCtrlTest, MembersAnswerThroughAutomation) {
  const struct {
    const char16_t* name;
    DISPID dispid;
  } names[] = {{u"Server", 1},        {u"Connect", 6}, {u"SetSource", 9},    {u"GetSourcesList", 12},
               {u"GetLastError", 16}, {u"SetOSD", 19}, {u"SetSourceEx", 20}, {u"ResetCardAndSetOSD", 21}};
  for (const auto& n : names) {
    LPOLESTR name = const_cast<LPOLESTR>(n.name);
    DISPID dispid = 0;
    EXPECT_EQ(S_OK, control->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid)) << kvcom::toUtf8(n.name);
    EXPECT_EQ(n.dispid, dispid) << kvcom::toUtf8(n.name);
  }
  put(u"TimeOut", LONG{100});
  // The same lower limit as through the dual interface: 100 is raised to 2000. Results read
  // through automation are compared as text.
  EXPECT_EQ(u"2000", get(u"TimeOut"));
  EXPECT_EQ(u"0", call(u"Connect")) << "Connect without a port";
  // 4 is KVERR_INVALIDPARAMS, the code ConnectWithoutPortIsRefused gets through the dual
  // interface.
  EXPECT_EQ(u"4", call(u"GetLastError"));
  // The card is a SHORT in the interface but is passed as a LONG, so Invoke has to convert it. The
  // 12 that follows is KVERR_SOURCENOTCONNECTED.
  EXPECT_EQ(u"-1", call(u"SetSource", {u"udp", LONG{1}, LONG{5}, u"cam", u"host", LONG{7000}}));
  EXPECT_EQ(u"12", call(u"GetLastError"));
}

}  // namespace
