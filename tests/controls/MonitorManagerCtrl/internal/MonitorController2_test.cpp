// Tests of MonitorController2 against a fake administration service on loopback: the exact line
// of every request, the result codes of answers and failures, and the custom cycle as the
// service reads it back.
#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/core/VideoFormatCode.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedControllerTest.h"

namespace {

using M = MonitorController2;

// The last character is one UTF-16 unit but two bytes, c3 a9, in UTF-8, so the expected texts
// below show that wide text is converted before it is sent or stored.
const std::u16string kWideText = u"gate \u00e9";

// One row of the table: the call to make, the request line it must send, and in readsText whether
// the call hands the text of the answer back through its second parameter. Rows without readsText
// must leave that pointer null.
struct Operation {
  const char* name;
  std::function<int32_t(M&, char*&)> call;
  const char* request;
  bool readsText;
};

// The remote operations whose result follows the call; the sendOsd ones always give 0.
const std::vector<Operation>& operations() {
  // Several tests walk this table, and EveryRequestHasItsExactLine compares the lines in table
  // order. The addSourceOSDAtIndex row also covers the position codes: y=40 becomes 65542 + 40 =
  // 65582, while x=7, outside 0 to 2, is sent as 65536, the same as x=0 would be.
  static const std::vector<Operation> all = {
      {"saveCycle", [](M& m, char*&) { return m.saveCycle("lobby", false); }, "saveCycle(cyclename=\"lobby\")", false},
      {"saveCycle default", [](M& m, char*&) { return m.saveCycle("lobby", true); },
       "saveCycle(cyclename=\"lobby\", default=1)", false},
      {"resetCard", [](M& m, char*&) { return m.resetCard(); }, "resetCard(card=0)", false},
      {"getStat", [](M& m, char*& out) { return m.getStat(out); }, "getStat(nop=0)", true},
      {"pause", [](M& m, char*&) { return m.pause(); }, "pause(nop=0)", false},
      {"resume", [](M& m, char*&) { return m.resume(); }, "resume(nop=0)", false},
      {"getNumberOfCycleItems", [](M& m, char*&) { return m.getNumberOfCycleItems(); }, "getNumberOfCycleItems()",
       false},
      {"switchToSource", [](M& m, char*&) { return m.switchToSource(3, true); },
       "switchToSource(bBlocking=true, iSourceIndex=3)", false},
      {"switchToPreviousSource", [](M& m, char*&) { return m.switchToPreviousSource(false); },
       "switchToPreviousSource(bBlocking=false)", false},
      {"switchToNextSource", [](M& m, char*&) { return m.switchToNextSource(true); },
       "switchToNextSource(bBlocking=true)", false},
      {"getCycleItemInfo", [](M& m, char*& out) { return m.getCycleItemInfo(-1, out); },
       "getCycleItemInfo(iSourceIndex=-1)", true},
      {"clearSourceOSDAtIndex", [](M& m, char*&) { return m.clearSourceOsdAtIndex(2, false); },
       "clearSourceOSDAtIndex(bMainSource=false, iSourceIndex=2)", false},
      {"addSourceOSDAtIndex",
       [](M& m, char*&) { return m.addSourceOsdAtIndex(1, true, 7, 40, kWideText.c_str(), 2, 4, 30, 24); },
       "addSourceOSDAtIndex(iSourceIndex=1, bMainSource=true, iX=65536, iY=65582, szOsd=\"gate \xc3\xa9\", "
       "eTextColor=2, eBackColor=4, uBackTransparency=30, uTextSize=24)",
       false},
  };
  return all;
}

// The parameters of a request line "name(...)".
std::unique_ptr<JParams> parametersOf(const std::string& line) {
  // Parsing starts just behind the bracket and the closing bracket stays in the text. On a line
  // without a bracket, find gives npos, npos + 1 wraps to 0 and the whole line is parsed.
  auto params = std::make_unique<JParams>();
  params->parse(line.c_str() + line.find('(') + 1);
  return params;
}

// The cycle of a loadCycle line, read as the service reads it.
KVMMCycle cycleOf(const std::string& line) {
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  EXPECT_EQ(0u, line.rfind("loadCycle(", 0)) << line;
  // The cycle starts as the empty one and load fills it. A failed load is recorded but doesn't
  // stop the test, because an ASSERT can't be used in a function that returns a value; callers
  // check the item count before they read items.
  KVMMCycle cycle = KVMMCycle::noCycle();
  EXPECT_TRUE(cycle.load(*parametersOf(line), -1)) << line;
  return cycle;
}

// The controller under test and the fake service come from the base class. The helpers here only
// shorten the way to the two results the tests look at: the committed custom cycle and the last
// line received.
class MonitorController2Test : public ScriptedControllerTest<M> {
 protected:
  // The item's OSDs of the custom cycle's last committed item after endCustomCycle.
  std::vector<KVMMOsd> osdsOfOnlyItem() {
    // Ending the cycle commits the pending item, so a test calls this after its last change to
    // that item and begins a new cycle before building the next one.
    controller->endCustomCycle();
    const KVMMCycle& cycle = controller->getCustomCycle();
    EXPECT_EQ(1u, cycle.itemCount());
    // The EXPECT above only records a wrong count; this return keeps item(0) from being read when
    // there is no such item.
    if (cycle.itemCount() != 1) return {};
    return cycle.item(0).main.osds().items();
  }
  std::string lastLine() {
    const auto lines = service->peer.lines();
    return lines.empty() ? "" : lines.back();
  }
};

// Callers run this inside SCOPED_TRACE where they loop over cases, since a failure is reported at
// the lines below and not at the calling case.
void expectOsd(const KVMMOsd& osd, int32_t x, int32_t y, const char* text, uint32_t textColor, uint32_t backColor,
               uint32_t transparency, uint32_t size) {
  EXPECT_EQ(x, osd.x());
  EXPECT_EQ(y, osd.y());
  EXPECT_STREQ(text, osd.text());
  EXPECT_EQ(textColor, osd.textColor());
  EXPECT_EQ(backColor, osd.backColor());
  EXPECT_EQ(transparency, osd.backTransparency());
  EXPECT_EQ(size, osd.textSize());
}

// The defaults are read from a separate controller, as the one of the fixture may already have
// been set up for the fake service.
TEST_F(MonitorController2Test, StartsWithTheDefaultConnectionAndNoCustomCycle) {
  M defaults(nullptr);
  EXPECT_EQ("localhost", defaults.getHost());
  EXPECT_EQ(31337, defaults.getPort());
  EXPECT_EQ(2500, defaults.getTimeOut());
  EXPECT_FALSE(defaults.getBlocking());
  EXPECT_EQ(0, defaults.getLinkState());
  EXPECT_TRUE(defaults.getCustomCycle().isNoCycle());
  EXPECT_EQ(0, defaults.loadCustomCycle());  // no item: nothing to send, not an error
}

TEST_F(MonitorController2Test, WithoutALinkNothingIsSent) {
  // The same checks run twice, before the first connection and after a disconnect, so a link that
  // has been closed must behave like one that never existed.
  const auto check = [&] {
    for (const Operation& operation : operations()) {
      SCOPED_TRACE(operation.name);
      char* out = nullptr;
      EXPECT_EQ(M::kLinkNotUp, operation.call(*controller, out));
      EXPECT_EQ(nullptr, out);
    }
    // These calls report a missing link differently from the table: loading by name gives kFailed,
    // and the two text calls give 0 although nothing is sent.
    EXPECT_EQ(M::kFailed, controller->loadCycleByName("lobby"));
    EXPECT_EQ(0, controller->setMonitorOsd("hello"));
    EXPECT_EQ(0, controller->setOsdFormat(1, 1, kWideText.c_str(), 0, 0, 18));
    // Building a cycle needs no link. The item has to be added and committed here, because loading
    // a cycle without items gives 0 before the link matters.
    controller->beginCustomCycle("SEQUENTIAL", false);
    controller->addSourceId(7, 5000, 0);
    controller->endCustomCycle();
    EXPECT_EQ(M::kLinkNotUp, controller->loadCustomCycle());
  };
  check();  // before connect
  connect();
  controller->disconnect();
  check();
  EXPECT_TRUE(service->peer.lines().empty());
}

TEST_F(MonitorController2Test, EveryRequestHasItsExactLine) {
  connect();
  // One answer serves the whole loop. It lacks the values some operations look for, so their
  // results are ignored here and checked in AnswersGiveTheOperationsResults.
  service->answerWith("OK cycle=\"custom\", sources=2");
  std::vector<std::string> expected;
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    char* out = nullptr;
    operation.call(*controller, out);
    // The text handed back belongs to the caller and is an array, so it is released with delete[]
    // at the end of the turn; a null pointer is fine here.
    const std::unique_ptr<char[]> owned(out);
    if (operation.readsText)
      EXPECT_STREQ("cycle=\"custom\", sources=2", out);
    else
      EXPECT_EQ(nullptr, out);
    expected.push_back(operation.request);
  }
  // Quotes in the text must arrive escaped by a backslash, or they would end the quoted value
  // early.
  EXPECT_EQ(0, controller->setMonitorOsd("Hall \"A\""));
  expected.push_back(
      "setOsd(iX=65536, iY=65539, szOsd=\"Hall \\\"A\\\"\", eTextColor=3, eBackColor=6, uBackTransparency=75, "
      "uTextSize=18)");
  // The place (2, 100) becomes iX = 65536 + 2 and iY = 65542 + 100 = 65642. Colour 1 is sent as
  // text colour 5, and the flag 1 after it as transparency 50.
  EXPECT_EQ(0, controller->setOsdFormat(2, 100, kWideText.c_str(), 1, 1, 30));
  expected.push_back(
      "setOsdFormat(iX=65538, iY=65642, szOsd=\"gate \xc3\xa9\", eTextColor=5, eBackColor=6, uBackTransparency=50, "
      "uTextSize=30)");
  EXPECT_EQ(0, controller->setOsdFormat(3, 0, kWideText.c_str(), 1, 1, 30));  // out of range: nothing sent
  EXPECT_EQ(0, controller->loadCycleByName("lobby"));
  expected.push_back("loadCycle(mode=0, cyclename=\"lobby\", priority=-1, noAutoSwitch=0)");
  // Unlike setOsdFormat, this call doesn't refuse a y above 100: 65542 + 2147483647 = 2147549189
  // passes the 32-bit limit and, less 4294967296, arrives as -2147418107. The empty text is sent
  // too.
  controller->addSourceOsdAtIndex(0, false, 1, 0x7FFFFFFF, u"", 3, 6, 0, 18);  // y is sent as given, wrapped
  expected.push_back(
      "addSourceOSDAtIndex(iSourceIndex=0, bMainSource=false, iX=65537, iY=-2147418107, szOsd=\"\", eTextColor=3, "
      "eBackColor=6, uBackTransparency=0, uTextSize=18)");
  // Comparing the whole list checks order and number as well, so a line sent by the refused
  // setOsdFormat call would fail here.
  EXPECT_EQ(expected, service->peer.lines());
}

TEST_F(MonitorController2Test, AnswersGiveTheOperationsResults) {
  connect();
  // A missing value counts differently by operation: no iNumberOfCycleItems gives 0, no
  // iConnectionStatus gives kRemoteError and no iError gives kFailed. An answer that starts with
  // OK but carries _err_0_ values is a remote error, and a value of the wrong type or text that
  // can't be parsed gives kFailed.
  const struct {
    const char* answer;
    std::function<int32_t(M&)> call;
    int32_t result;
  } cases[] = {
      {"OK ", [](M& m) { return m.pause(); }, 0},
      {"OK _err_0_id=-1, _err_0_name=\"EMPTY_CYCLE\", _err_0_msg=\"Pause called on cycle without sources for x\"",
       [](M& m) { return m.pause(); }, M::kRemoteError},
      {"OK _err_0_id=-1, _err_0_name=\"EMPTY_CYCLE\", _err_0_msg=\"m\"", [](M& m) { return m.resume(); },
       M::kRemoteError},
      {"OK iNumberOfCycleItems=4", [](M& m) { return m.getNumberOfCycleItems(); }, 4},
      {"OK ", [](M& m) { return m.getNumberOfCycleItems(); }, 0},
      {"OK iConnectionStatus=1", [](M& m) { return m.switchToSource(0, true); }, 1},
      {"OK ", [](M& m) { return m.switchToSource(0, true); }, M::kRemoteError},
      {"OK ", [](M& m) { return m.switchToPreviousSource(false); }, M::kRemoteError},
      {"OK iConnectionStatus=0", [](M& m) { return m.switchToNextSource(false); }, 0},
      {"OK iError=0", [](M& m) { return m.clearSourceOsdAtIndex(0, true); }, 0},
      {"OK ", [](M& m) { return m.clearSourceOsdAtIndex(0, true); }, M::kFailed},
      {"OK ", [](M& m) { return m.addSourceOsdAtIndex(0, true, 0, 0, u"x", 3, 6, 0, 18); }, M::kFailed},
      {"OK iConnectionStatus=\"x\"", [](M& m) { return m.switchToSource(0, false); }, M::kFailed},
      {"OK bad", [](M& m) { return m.getNumberOfCycleItems(); }, M::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The answer has to be set before the call, which sends its request and waits for the reply.
    service->answerWith(c.answer);
    EXPECT_EQ(c.result, c.call(*controller));
  }
}

TEST_F(MonitorController2Test, AFailedAnswerGivesMinusOneAndIsLogged) {
  connect();
  service->answerWith("FAILED output busy");
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    // A new capture for each operation keeps the lines of earlier ones out, so the line found
    // below belongs to this call. The bar in the format closes the first part of the line, which
    // the searches below rely on.
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    char* out = nullptr;
    EXPECT_EQ(M::kFailed, operation.call(*controller, out));
    EXPECT_EQ(nullptr, out);
    // Comparing nine characters takes in both saveCycle rows. These and resetCard log their
    // failure under another heading than the remaining operations, though the result is the same.
    const bool reported =
        std::strncmp(operation.name, "saveCycle", 9) == 0 || std::strcmp(operation.name, "resetCard") == 0;
    const auto lines = capture->linesContaining(reported ? "Exception REPORT|" : "Exception CATCH|");
    // This must stop the test, since back() on an empty list is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().line.find("FAILED output busy"));
  }
  // The sends of a whole cycle or text drop the failure after logging it.
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  // The 0 returned here doesn't mean success; the two log lines counted below are the only sign of
  // the failed requests.
  EXPECT_EQ(0, controller->loadCycleByName("lobby"));
  EXPECT_EQ(0, controller->setMonitorOsd("x"));
  EXPECT_EQ(2u, capture->linesContaining("Exception CATCH|").size());
}

TEST_F(MonitorController2Test, ATimeOutOrALostLinkEndsTheCallWithMinusOne) {
  // The time-out is set before connecting. The answer comes after 600 ms, well past the 200 ms
  // allowed, so it must not be taken as the result.
  controller->setTimeOut(200);
  connect();
  service->answerWith("OK iNumberOfCycleItems=1", 600);
  auto start = Clock::now();
  EXPECT_EQ(M::kFailed, controller->getNumberOfCycleItems());
  EXPECT_LT(elapsedMs(start), kBoundMs);

  controller->setTimeOut(2500);
  connect();
  // Waiting for the second connection makes sure that the drop below hits the new link and not the
  // one from the first half of the test.
  ASSERT_TRUE(service->peer.waitForConnections(2));
  // With no answer set the call stays waiting, so only the lost link or the time-out can end it.
  service->answerWith(std::nullopt);
  // The count is taken before the call, so the thread can wait for exactly one more line: the link
  // is dropped once the request has arrived and the caller is waiting.
  const size_t before = service->peer.lines().size();
  // Up to the join there may be only EXPECTs: an ASSERT would leave the function with the thread
  // still joinable, and its destructor would end the program. The lambda also refers to the local
  // variable before.
  std::thread dropper([&] {
    if (service->peer.waitForLines(before + 1)) service->peer.dropConnection();
  });
  start = Clock::now();
  EXPECT_EQ(M::kFailed, controller->switchToSource(1, true));
  EXPECT_LT(elapsedMs(start), 2000);  // the loss, not the time-out, ends the call
  dropper.join();
  // Without reconnection the client finds the loss at its next keep-alive, 5 s after the call.
  EXPECT_TRUE(eventually([&] { return controller->getLinkState() == 0; }, 12000));
  // Once the loss is noticed the result changes: the call during the loss gave kFailed, and now
  // the request isn't tried.
  EXPECT_EQ(M::kLinkNotUp, controller->switchToSource(1, true));
}

TEST_F(MonitorController2Test, TheModeNameSetsTheCustomCycleMode) {
  const struct {
    const char* mode;
    int32_t code;
  } cases[] = {{"SEQUENTIAL", 0}, {"persistent", 1}, {"Overlap", 2}, {"random", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "null");
    // Setting mode 2 first makes the fallback visible: for "random" and null the 0 must come from
    // the second call and can't be left over. The names are matched without regard to case.
    controller->beginCustomCycle("OVERLAP", false);
    controller->beginCustomCycle(c.mode, true);
    EXPECT_EQ(c.code, controller->getCustomCycle().getMode());
    EXPECT_TRUE(controller->getCustomCycle().getNoAutoSwitch());
    EXPECT_STREQ("custom", controller->getCustomCycle().getName());
  }
}

TEST_F(MonitorController2Test, LoadingSendsTheCommittedItemsOnly) {
  connect();
  controller->beginCustomCycle("persistent", true);
  // This item stays pending so that the backup source set next can join it; the following add call
  // commits both together.
  controller->addSourceId(7, 500, 0);
  controller->setNetworkBackupSource("UDP", "10.0.0.9", 2000, 4000, 1, 1);
  controller->addNetworkSource("ipm", "239.1.1.1", 3000, 5000, -1, 0);
  controller->addFileSource("/rec/a.kvv", 2500, 100);
  // At this point the file source is still pending, so the first line carries two items. Ending
  // the cycle commits it, and the second line carries three.
  ASSERT_EQ(0, controller->loadCustomCycle());
  ASSERT_EQ(0, controller->endCustomCycle());
  ASSERT_EQ(0, controller->loadCustomCycle());
  const auto lines = service->peer.lines();
  ASSERT_EQ(2u, lines.size());

  const KVMMCycle first = cycleOf(lines[0]);
  EXPECT_EQ(2u, first.itemCount());
  const KVMMCycle cycle = cycleOf(lines[1]);
  // This must stop the test, because the items are read by index below.
  ASSERT_EQ(3u, cycle.itemCount());
  EXPECT_EQ(KVMMCycle::kPersistent, cycle.getMode());
  EXPECT_TRUE(cycle.getNoAutoSwitch());
  EXPECT_EQ(7, cycle.item(0).main.getId());
  EXPECT_EQ(1000u, cycle.item(0).main.getDisplayMs());  // below a second shows for one
  EXPECT_EQ(SharedCam::kNetwork, cycle.item(0).backup.description().type());
  EXPECT_EQ(1, cycle.item(0).backup.description().proto());
  EXPECT_STREQ("10.0.0.9", cycle.item(0).backup.description().host());
  // A backup source has no display time of its own and reads back as unlimited. The same value
  // stands for the -1 given to the network source below.
  EXPECT_EQ(KVMMSource::kNoLimit, cycle.item(0).backup.getDisplayMs());
  EXPECT_EQ(4, cycle.item(1).main.description().proto());
  EXPECT_EQ(3000, cycle.item(1).main.description().port());
  EXPECT_EQ(5000, cycle.item(1).main.description().timeout());
  EXPECT_EQ(KVMMSource::kNoLimit, cycle.item(1).main.getDisplayMs());
  EXPECT_TRUE(cycle.item(1).backup.isEmpty());
  EXPECT_EQ(SharedCam::kFile, cycle.item(2).main.description().type());
  EXPECT_STREQ("/rec/a.kvv", cycle.item(2).main.description().fileName());
  EXPECT_EQ(2500u, cycle.item(2).main.getDisplayMs());
  // Loading neither commits nor empties: the same cycle goes again.
  ASSERT_EQ(0, controller->loadCustomCycle());
  EXPECT_EQ(lines[1], lastLine());
}

TEST_F(MonitorController2Test, ADynamicOsdStaysWithTheItemUnlessASourceIdFollows) {
  controller->beginCustomCycle("SEQUENTIAL", false);
  controller->addSourceId(1, 5000, 0);
  // The dynamic OSD belongs to the pending item, and the kind of call that follows decides its
  // fate: addSourceId drops it, while addNetworkSource commits it with the item.
  controller->setDynamicOsd("svu", "10.0.0.5", 4100, 3000, 0, 0, 6);
  controller->addSourceId(2, 5000, 0);  // commits item 1 without its dynamic OSD
  controller->setDynamicOsd("udp", "10.0.0.6", 4200, 3000, 0, 0, 8);
  controller->addNetworkSource("udp", "10.0.0.1", 3000, 5000, 5000, 0);  // commits item 2 with it
  controller->endCustomCycle();
  const KVMMCycle& cycle = controller->getCustomCycle();
  ASSERT_EQ(3u, cycle.itemCount());
  EXPECT_TRUE(cycle.item(0).dynOsd.isEmpty());
  // Port 4200 and threshold 8, the last argument, show that item 2 got the second OSD and nothing
  // of the first.
  EXPECT_EQ(4200, cycle.item(1).dynOsd.description().port());
  EXPECT_EQ(8, cycle.item(1).dynOsd.getThreshold());
  EXPECT_EQ(KVMMSource::kNoLimit, cycle.item(1).dynOsd.getDisplayMs());
  EXPECT_TRUE(cycle.item(2).dynOsd.isEmpty());
}

TEST_F(MonitorController2Test, SecondarySourcesTakeTheirOwnProtocolNames) {
  const struct {
    const char* name;
    int32_t proto;
  } cases[] = {{"udp", 1}, {"IPM", 4}, {"svc", 2}, {"Svu", 2}, {"pvc", SharedCam::CameraDesc().proto()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller->beginCustomCycle("SEQUENTIAL", false);
    controller->addSourceId(1, -1, 0);
    // Both secondary sources are set between the add and the end, as they attach to the pending
    // main source. The end commits the dynamic OSD too, unlike a following addSourceId.
    controller->setNetworkBackupSource(c.name, "h", 1, 2, 3, 4);
    controller->setDynamicOsd(c.name, "h", 1, 2, 3, 4, 0);
    controller->endCustomCycle();
    ASSERT_EQ(1u, controller->getCustomCycle().itemCount());
    EXPECT_EQ(c.proto, controller->getCustomCycle().item(0).backup.description().proto());
    EXPECT_EQ(c.proto, controller->getCustomCycle().item(0).dynOsd.description().proto());
  }
}

TEST_F(MonitorController2Test, DisplayTimesBelowASecondBecomeOne) {
  const struct {
    int32_t timeAlive;
    uint32_t displayMs;
  } cases[] = {{0, 1000}, {500, 1000}, {999, 1000}, {1000, 1000}, {1500, 1500}, {-1, KVMMSource::kNoLimit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeAlive);
    controller->beginCustomCycle("SEQUENTIAL", false);
    controller->addFileSource("f", c.timeAlive, 0);
    controller->endCustomCycle();
    ASSERT_EQ(1u, controller->getCustomCycle().itemCount());
    EXPECT_EQ(c.displayMs, controller->getCustomCycle().item(0).main.getDisplayMs());
  }
}

TEST_F(MonitorController2Test, VideoFormatNamesAndCodes) {
  // The prefix VIDEO_FORMAT_ may be left out, but alone it names nothing. Extra characters behind
  // a known name are tolerated, as "SECAM_Lx" shows, and null gives -1.
  const struct {
    const char* name;
    int32_t code;
  } names[] = {{"VIDEO_FORMAT_PAL_D", PAL_D}, {"PAL_D", PAL_D},      {"pal", -1},   {"NTSC_M", NTSC_M},
               {"SECAM_Lx", SECAM_L},         {"VIDEO_FORMAT_", -1}, {nullptr, -1}, {"BW_50", BW_50}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name ? n.name : "null");
    EXPECT_EQ(n.code, M::videoFormatFromName(n.name));
  }

  // This call also takes the short names pal, ntsc and secam, which videoFormatFromName doesn't
  // know, as its -1 for "pal" shows. They must be in lower case: "PAL" is refused, while the full
  // name "PAL_443" is accepted.
  const struct {
    const char* name;
    int32_t result;
    int32_t format;  // of the committed board source
  } byName[] = {{"pal", 0, PAL_BGHI}, {"ntsc", 0, NTSC_M},     {"secam", 0, SECAM_L},
                {"PAL", -1, 0},       {"PAL_443", 0, PAL_443}, {"nothing", -1, 0}};
  for (const auto& b : byName) {
    SCOPED_TRACE(b.name);
    controller->beginCustomCycle("SEQUENTIAL", false);
    EXPECT_EQ(b.result, controller->addHardSourceByName(2, b.name, -1, 0));
    controller->endCustomCycle();
    const KVMMCycle& cycle = controller->getCustomCycle();
    // A refused name must leave no pending source behind, so ending the cycle then commits
    // nothing.
    ASSERT_EQ(b.result == 0 ? 1u : 0u, cycle.itemCount());
    if (b.result != 0) continue;
    EXPECT_EQ(SharedCam::kLocal, cycle.item(0).main.description().type());
    EXPECT_EQ(2, cycle.item(0).main.description().board());
    EXPECT_EQ(b.format, cycle.item(0).main.description().videoFormat());
  }
  EXPECT_EQ(-1, controller->setHardBackupSourceByName(1, "pal", -1, 0));  // short names are for main sources
}

TEST_F(MonitorController2Test, BoardFormatIndexesAreMappedAndUnknownFormatsRefused) {
  // Known format codes are stored unchanged. Other numbers are tried as indexes: 17 gives
  // PAL_BGHI, and with 64 added, 81, it gives BW_50. 0x0042, which is 2 with 64 added, maps to
  // nothing and is refused with -1.
  const struct {
    int32_t format;
    int32_t result;
    int32_t stored;
  } cases[] = {{PAL_D, 0, PAL_D}, {SECAM_L, 0, SECAM_L}, {17, 0, PAL_BGHI}, {17 | 64, 0, BW_50}, {0x0042, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The capture has to exist before the call, since the refusal is logged while the call runs.
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    controller->beginCustomCycle("SEQUENTIAL", false);
    EXPECT_EQ(c.result, controller->addHardSource(0, c.format, -1, 0));
    controller->endCustomCycle();
    const KVMMCycle& cycle = controller->getCustomCycle();
    if (c.result != 0) {
      EXPECT_EQ(0u, cycle.itemCount());
      const auto caught = capture->linesContaining("Exception CATCH|");
      ASSERT_EQ(1u, caught.size());
      EXPECT_NE(std::string::npos, caught[0].line.find("invalid video format"));
      continue;
    }
    ASSERT_EQ(1u, cycle.itemCount());
    EXPECT_EQ(c.stored, cycle.item(0).main.description().videoFormat());
  }
}

TEST_F(MonitorController2Test, SourceTextsGoToThePendingMainSourceOnly) {
  controller->beginCustomCycle("SEQUENTIAL", false);
  // The 0 shows only that the call is harmless; the empty cycle below shows that the text was
  // dropped and made no item.
  EXPECT_EQ(0, controller->addSourceOsd("early", false, 18));  // no main source yet
  controller->endCustomCycle();
  EXPECT_EQ(0u, controller->getCustomCycle().itemCount());

  // No new begin is needed: the cycle ended above is still empty, so this source becomes its first
  // item.
  controller->addSourceId(4, -1, 0);
  controller->addSourceOsd("name", false, 20);
  // A null text adds nothing, so the list checked below still has one entry.
  controller->addSourceOsd(nullptr, true, 20);
  auto osds = osdsOfOnlyItem();
  ASSERT_EQ(1u, osds.size());
  expectOsd(osds[0], KVMMOsd::kLeft, KVMMOsd::kTop, "name", 3, 6, 50, 20);

  controller->beginCustomCycle("SEQUENTIAL", false);
  controller->addSourceId(4, -1, 0);
  // The second argument selects place and colour: true puts the text at the bottom in colour 5,
  // where false gave the top and colour 3.
  controller->addSourceOsd("alarm", true, 18);
  osds = osdsOfOnlyItem();
  ASSERT_EQ(1u, osds.size());
  expectOsd(osds[0], KVMMOsd::kLeft, KVMMOsd::kBottom, "alarm", 5, 6, 50, 18);

  controller->beginCustomCycle("SEQUENTIAL", false);
  controller->addSourceId(4, -1, 0);
  controller->addSourceOsd("a", false, 18);
  // Clearing removes the texts but keeps the pending source; the helper still expects one item.
  controller->clearSourceOsd();
  EXPECT_TRUE(osdsOfOnlyItem().empty());
}

TEST_F(MonitorController2Test, ExtendedSourceTextsPlaceByFlags) {
  // Flags 1, 2 and 4 place the text left, centre or right, and 8, 16 and 32 top, middle or bottom,
  // overriding x and y. With several set, the lowest wins, so the last row gives left and top.
  // Without flags, 10 and 20 are kept. Flag 64 changes the transparency from 100 to 50. Colour 1
  // gives text colour 5; 0 and 2 give 3.
  const struct {
    int32_t x, y, colour, flags;
    int32_t xCode, yCode;
    uint32_t textColor, transparency;
  } cases[] = {
      {10, 20, 0, 0, 10, 20, 3, 100},
      {10, 20, 1, 1 | 8 | 64, KVMMOsd::kLeft, KVMMOsd::kTop, 5, 50},
      {10, 20, 2, 2 | 16, KVMMOsd::kCentre, KVMMOsd::kMiddle, 3, 100},
      {10, 20, 0, 4 | 32, KVMMOsd::kRight, KVMMOsd::kBottom, 3, 100},
      {10, 20, 0, 1 | 2 | 4 | 8 | 16 | 32, KVMMOsd::kLeft, KVMMOsd::kTop, 3, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    controller->beginCustomCycle("SEQUENTIAL", false);
    controller->addSourceId(4, -1, 0);
    controller->addSourceOsdEx(c.x, c.y, "t", c.colour, c.flags, 22);
    const auto osds = osdsOfOnlyItem();
    ASSERT_EQ(1u, osds.size());
    expectOsd(osds[0], c.xCode, c.yCode, "t", c.textColor, 6, c.transparency, 22);
  }
}

TEST_F(MonitorController2Test, PositionedTextsNeedAPlaceInRange) {
  // Both ends of each range are tried with the values next to them: x runs from 0 to 2 and y, a
  // percentage, from 0 to 100.
  const struct {
    int32_t x, y;
    bool built;
  } cases[] = {{0, 0, true}, {2, 100, true}, {3, 0, false}, {-1, 0, false}, {0, 101, false}, {0, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    KVMMOsd osd = KVMMOsd::emptyOsd();
    EXPECT_EQ(c.built, M::makeOsd(c.x, c.y, kWideText.c_str(), 1, 0, 26, osd));
    // The x offset counts from kLeft and the y offset from kPercentDown. A flag of 0 gives
    // transparency 100 here, while the call below passes 1 and gets 50.
    if (c.built) expectOsd(osd, KVMMOsd::kLeft + c.x, KVMMOsd::kPercentDown + c.y, "gate \xc3\xa9", 5, 6, 100, 26);

    controller->beginCustomCycle("SEQUENTIAL", false);
    controller->addSourceId(4, -1, 0);
    // The result is 0 for a refused place too, so the test has to look at the number of texts in
    // the item.
    EXPECT_EQ(0, controller->addSourceOsd3(c.x, c.y, kWideText.c_str(), 0, 1, 18));
    const auto osds = osdsOfOnlyItem();
    ASSERT_EQ(c.built ? 1u : 0u, osds.size());
    if (c.built) expectOsd(osds[0], KVMMOsd::kLeft + c.x, KVMMOsd::kPercentDown + c.y, "gate \xc3\xa9", 3, 6, 50, 18);
  }
}

TEST_F(MonitorController2Test, TheCustomCycleSurvivesReconnection) {
  controller->beginCustomCycle("OVERLAP", false);
  controller->addSourceId(9, 3000, 0);
  controller->endCustomCycle();
  // The cycle is built before the first connection, so neither connecting nor disconnecting may
  // reset it. The line read back at the end comes from the second connection, where the cycle is
  // first sent.
  connect();
  controller->disconnect();
  connect();
  ASSERT_EQ(0, controller->loadCustomCycle());
  const KVMMCycle cycle = cycleOf(lastLine());
  ASSERT_EQ(1u, cycle.itemCount());
  EXPECT_EQ(9, cycle.item(0).main.getId());
  EXPECT_EQ(KVMMCycle::kOverlap, cycle.getMode());
}

}  // namespace
