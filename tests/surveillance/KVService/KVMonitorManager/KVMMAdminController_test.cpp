// The administration service of a channel manager on a simulated board, driven over loopback by
// the monitor manager's RPC client and, for forms that client never sends, by raw request lines:
// what each request posts to the scheduler, the answers built from the current cycle, the
// missing-parameter answers, and the service's port.
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

// Also the name of the registry key under which the default event of this channel is looked up.
constexpr const char* kChannelName = "North wall";
constexpr const char* kSystemImageKey = "SOFTWARE\\Korvane\\SystemImage";

// A loopback port that nothing listens on once this returns.
uint16_t unusedPort() {
  JTCPSocket probe(nullptr, "probe");
  // Binding to port 0 makes the system assign a free port, and the probe gives it up when it is
  // destroyed on return.
  probe.JSocket::bind(loopback(0));
  return probe.getLocalPort();
}

// The parameters of an answer line "OK ...".
std::unique_ptr<JParams> answerOf(const std::string& line) {
  EXPECT_EQ(0u, line.rfind("OK", 0)) << line;
  auto params = std::make_unique<JParams>();
  // The parameters start after the three characters "OK "; an answer with nothing behind them
  // gives an empty set and is not parsed.
  if (line.size() > 3) params->parse(line.c_str() + 3);
  return params;
}

std::unique_ptr<JParams> paramsOf(const char* text) {
  auto params = std::make_unique<JParams>();
  // A null text counts as an answer without parameters.
  if (text != nullptr) params->parse(text);
  return params;
}

std::string textOf(const JParams& params, const char* name) {
  std::string value;
  // The parameter is optional, so a missing one reads as an empty string.
  params.getStdString(name, value, false);
  return value;
}

int32_t intOf(const JParams& params, const char* name) {
  // -99 stays when the parameter is absent. It differs from -1, which several answers use as a
  // real value.
  int32_t value = -99;
  params.getInt32(name, value, false);
  return value;
}

// One connection that sends request lines as they are and reads the answer line.
class RawClient {
 public:
  explicit RawClient(uint16_t port) : io(new JTCPSocket(loopback(port), nullptr, "raw client")) {
    // Bounds the wait in readLine(), so a service that does not answer cannot hang the test.
    io.getSocket()->setReadTimeout(kBoundMs);
  }
  std::string call(const std::string& line) {
    io.writeLine(line.c_str());
    const char* answer = io.readLine();
    // A null line becomes a text that matches no expected answer, so the test fails with a
    // readable value.
    return answer != nullptr ? answer : "<closed>";
  }

 private:
  JLineIO io;
};

// Adds a running administration service to the simulated board. Tests call start() themselves
// because some must prepare the registry or occupy a port first.
class AdminControllerTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    initWinsock();
  }
  void TearDown() override {
    // Taken down in the reverse order of use: the client, the service it talks to, then the
    // sockets, and last the board that the channel manager runs on.
    controller.reset();
    monitor.reset();
    cleanupWinsock();
    ChannelTest::TearDown();
  }

  // The channel manager of channel 1 with its service on a free port, and a connected client
  // unless `connectClient` is false.
  void start(bool restoreDefault = false, bool connectClient = true) {
    port = unusedPort();
    // Channel 1 of the board's two; the port must be known before construction because the service
    // is given it there.
    monitor = std::make_unique<KVMMChannelManager>(&logger, kChannelName, 1, port, 1, 50, 4614, "", restoreDefault,
                                                   &traceMask, kChannelName);
    if (!connectClient) return;
    controller = std::make_unique<MonitorController2>(nullptr);
    controller->setHost("127.0.0.1");
    controller->setPort(port);
    controller->setBlocking(true);
    // A failed assertion returns from start() alone, so the calling test goes on with a client
    // that is not connected.
    ASSERT_EQ(0, controller->connect());
  }

  // Opens a new connection for the one request and closes it afterwards, so it does not share the
  // connection of `controller`.
  std::string raw(const std::string& line) { return RawClient(port).call(line); }

  // Runs `request` while the scheduler cannot take its lock, and gives what it queued. Only for
  // requests whose handlers do not take the scheduler lock themselves (a loadCycle of "default"
  // does).
  std::vector<SchedulerMessage> postedBy(const std::function<void()>& request) {
    // Messages left over from start-up or an earlier request would be counted as this request's,
    // so the queue must drain first.
    EXPECT_TRUE(eventually([&] { return monitor->schedulerQueue().size() == 0; }));
    // The lock is held until the copy is made; otherwise the scheduler could take the message
    // before it is seen. It is released on return, and the scheduler then handles what was queued.
    JAutoLock hold(monitor->schedulerLock());
    request();
    return queuedMessages();
  }
  std::vector<SchedulerMessage> queuedMessages() {
    std::vector<SchedulerMessage> queued;
    SchedulerQueue& queue = monitor->schedulerQueue();
    JAutoLock guard(queue.mutex());
    // The callback returns false for each message, so the search never stops early and serves as a
    // walk over the queue under its mutex.
    queue.findFirst([&](const SchedulerMessage& message) {
      queued.push_back(message);
      return false;
    });
    return queued;
  }
  size_t queuedOfType(int32_t type) {
    size_t count = 0;
    for (const SchedulerMessage& message : queuedMessages()) count += message.type == type ? 1 : 0;
    return count;
  }

  // Loads `cycle` straight through the scheduler and waits (bounded) until it is current.
  void loadDirectly(const KVMMCycle& cycle) {
    // The message is allocated here and handed to the manager; the test does not delete it.
    monitor->postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycle, 0));
    ASSERT_TRUE(eventually([&] {
      JAutoLock hold(monitor->schedulerLock());
      // The item count is the only sign of the change, so `cycle` must have a different number of
      // items from the current one. With equal counts the wait would end at once.
      return monitor->itemCount() == cycle.itemCount();
    }));
  }

  std::unique_ptr<JParams> stat() {
    char* text = nullptr;
    EXPECT_EQ(0, controller->getStat(text));
    auto params = paramsOf(text);
    // The text was allocated by the client call and belongs to the caller; paramsOf() has parsed
    // it by now.
    delete[] text;
    return params;
  }

  // Index -1 asks for the current item. An index beyond the items gives a set without "index".
  std::unique_ptr<JParams> itemInfo(int32_t index) {
    char* text = nullptr;
    EXPECT_EQ(0, controller->getCycleItemInfo(index, text));
    auto params = paramsOf(text);
    delete[] text;
    return params;
  }

  uint16_t port = 0;
  std::unique_ptr<KVMMChannelManager> monitor;
  std::unique_ptr<MonitorController2> controller;
};

// Tests give a port that nothing listens on, and the short timeout of 500 keeps a failing
// connection from taking long.
KVMMSource networkSource(const char* host, int32_t sourcePort, int32_t proto) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost(host);
  desc.setPort(sourcePort);
  desc.setProto(proto);
  desc.setTimeout(500);
  return KVMMSource(desc, 10000, 0, vecOfOsd());
}

// The quiet manager uses channel 2 so that start() can have channel 1 at the same time. -1 means
// that no service runs.
TEST_F(AdminControllerTest, PortZeroRunsNoServiceAndAGivenPortIsServed) {
  KVMMChannelManager quiet(&logger, "Quiet", 2, 0, 1, 50, 4614, "", false, &traceMask, "Quiet");
  EXPECT_EQ(-1, quiet.adminPort());
  start();
  EXPECT_EQ(port, monitor->adminPort());
  EXPECT_EQ(0, controller->getNumberOfCycleItems());
}

TEST_F(AdminControllerTest, APortInUseFailsConstructionAndReleasesTheBoardChannel) {
  auto taken = loopbackListener(nullptr);
  const uint16_t busy = taken->getLocalPort();
  // The listener keeps the port, so the constructor must throw. The later start() uses the same
  // board channel 1, which works only if the failed constructor gave it back.
  EXPECT_NE("", thrownText([&] {
              KVMMChannelManager failed(&logger, kChannelName, 1, busy, 1, 50, 4614, "", false, &traceMask,
                                        kChannelName);
            }));
  taken.reset();
  start();
  EXPECT_EQ(port, monitor->adminPort());
}

TEST_F(AdminControllerTest, TheOnlyClientsConnectionRestoresTheDefaultWhenAsked) {
  for (bool restoreDefault : {true, false}) {
    SCOPED_TRACE(restoreDefault);
    // The previous round's manager must release board channel 1 before start() builds another. Its
    // lock guard is already gone, as it ended with the loop body.
    monitor.reset();
    start(restoreDefault, false);
    // Taken before the first client connects, so that the messages posted for that connection stay
    // in the queue to be counted.
    JAutoLock hold(monitor->schedulerLock());
    RawClient first(port);
    EXPECT_EQ("OK ", first.call("resetCard(card=0)"));
    // The first connection is still open here, so this one is not the only client and must not
    // post a second RESTORE_DEFAULT.
    RawClient second(port);
    EXPECT_EQ("OK ", second.call("resetCard(card=0)"));
    // Both resets being queued shows that both requests were handled. The restore message is
    // waited for on its own, as it need not be queued by then.
    ASSERT_TRUE(eventually([&] { return queuedOfType(SchedulerMessage::RESET_CARD) == 2; }));
    if (restoreDefault) {
      EXPECT_TRUE(eventually([&] { return queuedOfType(SchedulerMessage::RESTORE_DEFAULT) == 1; }));
    }
    EXPECT_EQ(restoreDefault ? 1u : 0u, queuedOfType(SchedulerMessage::RESTORE_DEFAULT)) << "only the first client";
  }
}

TEST_F(AdminControllerTest, LoadCyclePostsReadableCyclesWithPriorityOneForZero) {
  start();
  // A cycle without items and a name that is not stored are both dropped before the scheduler:
  // nothing is queued.
  KVMMCycle empty(KVMMCycle::noCycle());
  EXPECT_TRUE(postedBy([&] { controller->sendLoadCycle(empty); }).empty());
  EXPECT_TRUE(postedBy([&] { controller->loadCycleByName("nowhere"); }).empty()) << "not in the registry";

  const uint16_t closed = unusedPort();
  const struct {
    uint32_t sent;
    uint32_t posted;
  } cases[] = {{0, 1}, {5, 5}, {0xFFFFFFFFu, 1}};
  // Priority 5 passes unchanged, while 0 and 0xFFFFFFFF both arrive as 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    KVMMCycle cycle(KVMMCycle::noCycle());
    cycle.setPriority(c.sent);
    cycle.addItem(networkSource("127.0.0.1", closed, 1), KVMMSource(), KVMMSource());
    const auto posted = postedBy([&] { controller->sendLoadCycle(cycle); });
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(SchedulerMessage::LOAD_CYCLE, posted[0].type);
    EXPECT_EQ(c.posted, posted[0].cycle.getPriority());
    ASSERT_EQ(1u, posted[0].cycle.itemCount());
    // The port survives the trip through the request text, which shows that the item's description
    // was sent and not just a count.
    EXPECT_EQ(closed, posted[0].cycle.item(0).main.description().port());
  }
}

// postedBy() cannot be used here, because loading "default" takes the scheduler lock in its
// handler and would wait for the lock held by the test. The outcome is watched through getStat
// instead.
TEST_F(AdminControllerTest, LoadCycleDefaultLoadsTheConfiguredDefaultCycle) {
  const uint16_t closed = unusedPort();
  {
    JSystemRegistryKey source = serviceKey("Sources\\3");
    source.setString("Type", "network");
    source.setString("Address", "127.0.0.1");
    source.setString("Protocol", "udp");
    source.setDWORD("Port", closed);
  }
  // Both items show source 3, which is enough for the cycle to count two sources at the end.
  storeCycle("lobby", {3, 3}, 60000);
  // The source, the cycle and this event entry must exist before start(), because hasDefault() is
  // checked right after construction.
  JSystemRegistryKey event = serviceKey(std::string("Events\\DEFAULT\\") + kChannelName);
  event.setString("SourceType", "cycle");
  event.setString("CycleId", "lobby");
  start();
  ASSERT_TRUE(monitor->hasDefault());
  ASSERT_TRUE(eventually([&] { return textOf(*stat(), "cycle") == "lobby"; }));

  // The reset empties the channel, so that "lobby" appearing again can only come from the load
  // request. The upper-case "DEFAULT" works like "default".
  EXPECT_EQ(0, controller->resetCard());
  ASSERT_TRUE(eventually([&] { return textOf(*stat(), "cycle") == "none"; }));
  EXPECT_EQ(0, controller->loadCycleByName("DEFAULT"));
  ASSERT_TRUE(eventually([&] { return textOf(*stat(), "cycle") == "lobby"; }));
  const auto status = stat();
  bool isDefault = false;
  EXPECT_TRUE(status->getBool("default", isDefault, false) && isDefault);
  EXPECT_EQ(2, intOf(*status, "sources"));
}

// The request's default=0 still stores "lobby" under the card's name: for a raw line the presence
// of the parameter decides, not its value. The client's call with false leaves the stored name
// alone.
TEST_F(AdminControllerTest, SaveCycleWritesTheDefaultWhateverItsValueAndPostsSaveCycle) {
  start();
  // The value is named after the board's channel number, so each channel has its own default.
  const std::string card = "Card" + std::to_string(monitor->boardChannelNumber());
  // The key has to exist already; the next test shows what happens when it does not.
  serviceKey("Defaults");
  const auto posted = postedBy([&] { EXPECT_EQ("OK ", raw("saveCycle(cyclename=\"lobby\", default=0)")); });
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(SchedulerMessage::SAVE_CYCLE, posted[0].type);
  EXPECT_STREQ("lobby", posted[0].cycle.getName());
  EXPECT_EQ(0u, posted[0].cycle.itemCount());
  EXPECT_EQ("lobby", serviceKey("Defaults").getString(card.c_str()));

  EXPECT_EQ(1u, postedBy([&] { EXPECT_EQ(0, controller->saveCycle("hall", false)); }).size());
  EXPECT_EQ("lobby", serviceKey("Defaults").getString(card.c_str())) << "not as default";

  // Without a cycle name the request is still answered "OK ", but nothing is posted.
  EXPECT_TRUE(postedBy([&] { EXPECT_EQ("OK ", raw("saveCycle(default=1)")); }).empty());
}

// Storing the default fails and is logged, yet the cycle itself must still be saved, so the
// message is posted all the same.
TEST_F(AdminControllerTest, SaveCycleWithoutADefaultsKeyStillPostsSaveCycle) {
  start();
  ScopedLogCapture capture;
  EXPECT_EQ(1u, postedBy([&] { EXPECT_EQ(0, controller->saveCycle("hall", true)); }).size());
  EXPECT_FALSE(capture->linesContaining("Defaults").empty());
}

TEST_F(AdminControllerTest, OsdAndCardRequestsPostTheirMessages) {
  start();
  // Returns an empty message when nothing was posted, so the checks that follow fail normally
  // instead of reading past the end of the vector.
  auto one = [&](const std::function<void()>& request) {
    auto posted = postedBy(request);
    EXPECT_EQ(1u, posted.size());
    return posted.empty() ? SchedulerMessage() : posted[0];
  };
  SchedulerMessage message = one([&] { controller->setMonitorOsd("Gate 4"); });
  EXPECT_EQ(SchedulerMessage::SET_OSD, message.type);
  EXPECT_STREQ("Gate 4", message.osd.text());
  // The plain request carries only text; the item gets its position from the handler's side, here
  // the left edge.
  EXPECT_EQ(KVMMOsd::kLeft, message.osd.x());

  const std::u16string text = u"Dock";
  message = one([&] { controller->setOsdFormat(2, 50, text.c_str(), 1, 0, 24); });
  EXPECT_EQ(SchedulerMessage::SET_OSD_FORMAT, message.type);
  EXPECT_STREQ("Dock", message.osd.text());
  // The vertical value 50 is stored as kPercentDown + 50, so one number holds both the kind of
  // position and its amount.
  EXPECT_EQ(KVMMOsd::kPercentDown + 50, message.osd.y());

  message = one([&] { EXPECT_EQ(0, controller->resetCard()); });
  EXPECT_EQ(SchedulerMessage::RESET_CARD, message.type);

  message = one([&] {
    // Sent as a raw line, with the source's fields carrying the suffix 0. They become the one item
    // of the posted cycle.
    EXPECT_EQ("OK ", raw("addSource(cyclename=\"custom\", mode=0, noAutoSwitch=0, type0=1, host0=\"127.0.0.1\", "
                         "proto0=1, port0=9, timeout0=500)"));
  });
  EXPECT_EQ(SchedulerMessage::ADD_SOURCE, message.type);
  EXPECT_EQ(1u, message.cycle.itemCount());

  // Position alone does not make an item, so the request is answered but dropped.
  EXPECT_TRUE(postedBy([&] { EXPECT_EQ("OK ", raw("setOsd(iX=1, iY=2)")); }).empty()) << "incomplete item";
}

// The line still begins with "OK"; the error travels inside it as the _err_0_ parameters. The
// client turns these into kRemoteError, while the raw lines show the identifier, name and text.
TEST_F(AdminControllerTest, PauseAndResumeWithoutACycleAnswerEmptyCycle) {
  start();
  ScopedLogCapture capture;
  EXPECT_EQ(MonitorController2::kRemoteError, controller->pause());
  EXPECT_EQ(MonitorController2::kRemoteError, controller->resume());
  const auto answer = answerOf(raw("pause(nop=0)"));
  EXPECT_EQ(-1, intOf(*answer, "_err_0_id"));
  EXPECT_EQ("EMPTY_CYCLE", textOf(*answer, "_err_0_name"));
  EXPECT_EQ(std::string("Pause called on cycle without sources for ") + kChannelName, textOf(*answer, "_err_0_msg"));
  EXPECT_EQ(std::string("Resume called on cycle without sources for ") + kChannelName,
            textOf(*answerOf(raw("resume()")), "_err_0_msg"));
  EXPECT_FALSE(capture->linesContaining("KVMMAdminController::pause: Called on empty cycle").empty());
  EXPECT_FALSE(capture->linesContaining("KVMMAdminController::resume: Called on empty cycle").empty());
}

TEST_F(AdminControllerTest, SwitchRequestsWithoutACycle) {
  start();
  ScopedLogCapture capture;
  // A negative index is refused with -1 and logged. Index 3 is only beyond the items, so it gives
  // 0, and the blocking form must return at once as no item will ever connect.
  EXPECT_EQ(-1, controller->switchToSource(-2, true));
  EXPECT_FALSE(capture->linesContaining("Negative iSourceIndex in serialized param: -2").empty());
  EXPECT_EQ(0, controller->switchToSource(3, false));
  EXPECT_EQ(0, controller->switchToSource(3, true)) << "no item to wait for";
  EXPECT_EQ(0, controller->switchToNextSource(true));
  EXPECT_EQ(0, controller->switchToPreviousSource(false));

  const struct {
    const char* line;
    const char* missing;
  } cases[] = {{"switchToSource(bBlocking=true)", "iSourceIndex"},
               {"switchToSource(iSourceIndex=1)", "bBlocking"},
               {"switchToNextSource()", "bBlocking"},
               {"switchToPreviousSource()", "bBlocking"}};
  // A missing parameter is answered as connection status -1, with a log line that names it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(-1, intOf(*answerOf(raw(c.line)), "iConnectionStatus"));
    EXPECT_FALSE(capture->linesContaining(std::string("Missing ") + c.missing + " in serialized param").empty());
  }
}

TEST_F(AdminControllerTest, ItemOsdRequestsPostAtPriorityOneAndAnswerIError) {
  start();
  const std::u16string text = u"Bay";
  auto posted = postedBy([&] { EXPECT_EQ(0, controller->clearSourceOsdAtIndex(2, false)); });
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(SchedulerMessage::CLEAR_SOURCE_OSD, posted[0].type);
  EXPECT_EQ(2, posted[0].index);
  EXPECT_FALSE(posted[0].flag);
  // The client sends no priority, so the handler sets 1 itself.
  EXPECT_EQ(1u, posted[0].cycle.getPriority());

  // The horizontal value 1 arrives as kCentre and the transparency 30 is kept as sent; the text is
  // converted from UTF-16.
  posted = postedBy([&] { EXPECT_EQ(0, controller->addSourceOsdAtIndex(1, true, 1, 10, text.c_str(), 2, 4, 30, 24)); });
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(SchedulerMessage::ADD_SOURCE_OSD, posted[0].type);
  EXPECT_EQ(1, posted[0].index);
  EXPECT_TRUE(posted[0].flag);
  EXPECT_EQ(1u, posted[0].cycle.getPriority());
  EXPECT_STREQ("Bay", posted[0].osd.text());
  EXPECT_EQ(KVMMOsd::kCentre, posted[0].osd.x());
  EXPECT_EQ(30u, posted[0].osd.backTransparency());

  // Each line lacks something needed: the main-source flag, the index, the index again, and
  // finally the text with its colours and size. The answer is then iError -1 and the scheduler
  // gets no message.
  const char* refused[] = {
      "clearSourceOSDAtIndex(iSourceIndex=1)",
      "clearSourceOSDAtIndex(bMainSource=true)",
      ("addSourceOSDAtIndex(bMainSource=true, iX=65536, iY=65539, szOsd=\"a\", eTextColor=3, eBackColor=6, "
       "uBackTransparency=0, uTextSize=18)"),
      "addSourceOSDAtIndex(iSourceIndex=0, bMainSource=true, iX=65536, iY=65539)",
  };
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(postedBy([&] { EXPECT_EQ(-1, intOf(*answerOf(raw(line)), "iError")); }).empty());
  }
}

// With no cycle the questions still succeed: the name reads "none", the count is 0, and item
// information is empty both for the current item and for a missing index.
TEST_F(AdminControllerTest, AnswersWithoutACycle) {
  start();
  EXPECT_EQ(0, controller->loadCycleByName("default")) << "none configured: nothing loaded";
  EXPECT_EQ("none", textOf(*stat(), "cycle"));
  EXPECT_EQ(0, controller->getNumberOfCycleItems());
  EXPECT_TRUE(itemInfo(-1)->getNames().empty());
  EXPECT_EQ("OK ", raw("getCycleItemInfo()")) << "a missing index answers nothing";
}

// A cycle of a soft source (current), a board input, a network stream and a file.
class AdminControllerCycleTest : public AdminControllerTest {
 protected:
  // The soft source comes first so that the current item can connect. The network port has no
  // listener and the file path leads nowhere, so those two items serve for their descriptions and
  // not for pictures.
  void SetUp() override {
    AdminControllerTest::SetUp();
    start();
    closedPort = unusedPort();
    SharedCam::CameraDesc board;
    board.setType(SharedCam::kLocal);
    board.setBoard(2);
    // The input is stored as a bare code; what getStat calls it depends on the model in the
    // registry.
    board.addParam(inputCode, 0);
    SharedCam::CameraDesc file;
    file.setType(SharedCam::kFile);
    file.setFileName("/nowhere/clip.asf");
    // Four items differ from the empty channel's zero, which loadDirectly() needs to notice that
    // the cycle is current.
    KVMMCycle cycle("hall", 5, 0xFFFFFFFFu, false);
    cycle.addItem(soft.source, KVMMSource(), KVMMSource());
    cycle.addItem(KVMMSource(board, 60000, 0, vecOfOsd()), KVMMSource(), KVMMSource());
    cycle.addItem(networkSource("127.0.0.1", closedPort, 4), KVMMSource(), KVMMSource());
    cycle.addItem(KVMMSource(file, 60000, 0, vecOfOsd()), KVMMSource(), KVMMSource());
    loadDirectly(cycle);
  }
  void setModel(const char* model) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, kSystemImageKey, KEY_ALL_ACCESS);
    key.setString("Model", model);
  }

  SoftSource soft{0x40, 60000};
  uint16_t closedPort = 0;
  uint32_t inputCode = 3;
};

// One cycle is described under three registry models. Input code 3 is "svideo" under the first and
// "unknown" under the others, and only the second replaces the board's own driver name.
TEST_F(AdminControllerCycleTest, GetStatDescribesEveryItemsMainSource) {
  ASSERT_EQ(4, KorvaneChannel::detectBoardKind());
  const struct {
    const char* model;
    std::string driver;
    const char* connector;
  } cases[] = {{"Vigor Max", KorvaneChannel::getBoardName(), "svideo"},
               {"Cascade 12", "halyard-b", "unknown"},
               {"Quillon", KorvaneChannel::getBoardName(), "unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Changed while the service runs, so the model must be read again for each getStat.
    setModel(c.model);
    const auto status = stat();
    EXPECT_EQ("hall", textOf(*status, "cycle"));
    // Starts as true so that the false checked below must have come from the answer.
    bool isDefault = true;
    EXPECT_TRUE(status->getBool("default", isDefault, false));
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(4, intOf(*status, "sources"));
    EXPECT_EQ(0, intOf(*status, "current"));
    EXPECT_EQ("soft", textOf(*status, "type0"));
    EXPECT_EQ("local", textOf(*status, "type1"));
    EXPECT_EQ(c.driver, textOf(*status, "driver1"));
    EXPECT_EQ(2, intOf(*status, "board1"));
    EXPECT_EQ(c.connector, textOf(*status, "connector1"));
    EXPECT_EQ("network", textOf(*status, "type2"));
    EXPECT_EQ("127.0.0.1", textOf(*status, "host2"));
    // The protocol number 4 given in SetUp is answered by name.
    EXPECT_EQ("ipm", textOf(*status, "proto2"));
    EXPECT_EQ(closedPort, intOf(*status, "port2"));
    EXPECT_EQ("file", textOf(*status, "type3"));
    EXPECT_EQ("/nowhere/clip.asf", textOf(*status, "filename3"));
  }
}

// Index -1 resolves to item 0, the current one. Valid indexes run from 0 to 3, so 4 gives no
// "index" and intOf() returns its -99.
TEST_F(AdminControllerCycleTest, CountsAndDescribesItems) {
  EXPECT_EQ(4, controller->getNumberOfCycleItems());
  const auto current = itemInfo(-1);
  EXPECT_EQ(0, intOf(*current, "index"));
  EXPECT_EQ("hall", textOf(*current, "cycle"));
  EXPECT_EQ(4, intOf(*current, "sources"));
  const auto third = itemInfo(2);
  EXPECT_EQ(2, intOf(*third, "index"));
  EXPECT_EQ(1, intOf(*third, "main_type"));
  EXPECT_EQ(closedPort, intOf(*third, "main_port"));
  EXPECT_EQ(-99, intOf(*itemInfo(4), "index")) << "beyond the items";
}

// The counterpart of the empty-cycle test: with items present neither request puts an error in its
// answer.
TEST_F(AdminControllerCycleTest, PauseAndResumeAnswerWithoutErrors) {
  EXPECT_EQ(0, controller->pause());
  EXPECT_EQ(0, controller->resume());
}

TEST_F(AdminControllerCycleTest, ABlockingSwitchThatTheFullQueueDropsAnswersAtOnce) {
  // A second service, called on this thread: the scheduler lock held here is re-entered.
  KVMMAdminController direct(monitor.get(), unusedPort(), &traceMask, "direct");
  // Keeps the scheduler from emptying the queue while it is filled to its limit and the switch is
  // tried.
  JAutoLock hold(monitor->schedulerLock());
  for (size_t i = 0; i < KVMMChannelManager::kQueueLimit; ++i)
    monitor->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD, KVMMOsd::emptyOsd()));
  JParams request;
  request.setInt64("iSourceIndex", 2);
  request.setBool("bBlocking", true);
  JParams answer;
  // If the handler waited for a switch whose message was dropped, it would wait for a scheduler
  // that this thread is blocking. It has to notice the drop and answer 0, and the queue stays at
  // its limit.
  direct.switchToSource(request, answer);
  EXPECT_EQ(0, intOf(answer, "iConnectionStatus"));
  EXPECT_EQ(KVMMChannelManager::kQueueLimit, monitor->schedulerQueue().size());
  JParams item;
  monitor->itemInfo(2, item);
  // Item 2 must not keep the status of a pending switch, since no message is left that would
  // complete it.
  EXPECT_NE(2, intOf(item, "status")) << "not marked as being switched to";
}

TEST_F(AdminControllerCycleTest, BlockingSwitchesAnswerOnceTheItemIsShown) {
  // The first blocking switch is answered without a switch only if item 0 is already connected, so
  // that has to be waited for.
  ASSERT_TRUE(eventually([&] {
    JAutoLock hold(monitor->schedulerLock());
    return monitor->isItemConnected(0);
  }));
  EXPECT_EQ(1, controller->switchToSource(0, true)) << "current and connected: no switch";
  EXPECT_EQ(0, controller->switchToSource(1, false));
  // The switch above does not wait. Going back before item 1 is current would count from item 0
  // and reach another item.
  ASSERT_TRUE(eventually([&] { return intOf(*itemInfo(-1), "index") == 1; }));
  // Steps from item 1 to item 0 and answers 1 after the soft source has connected, so the index
  // can be checked next without polling.
  EXPECT_EQ(1, controller->switchToPreviousSource(true)) << "the soft source comes up";
  EXPECT_EQ(0, intOf(*itemInfo(-1), "index"));
}

}  // namespace
