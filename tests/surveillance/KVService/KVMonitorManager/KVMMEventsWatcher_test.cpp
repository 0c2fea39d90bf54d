// The events watcher: the event cycles read from the registry (also a channel's default cycle),
// the event line, the subscriptions at a fake event server, and the LOAD_CYCLE messages that a
// received event gives each configured channel.
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"

namespace {

constexpr uint32_t kNoLimit = KVMMSource::kNoLimit;
constexpr uint32_t kMissing = 0xDEADBEEF;  // a DWORD left out of the key

// Adds Winsock, two registered cameras and the stored cycle "lobby", which shows both for 4000 ms
// each, to the channel fixture. The event keys themselves are written by each test, in the form
// Events\<event>\<channel>.
class EventsWatcherTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    initWinsock();
    registerNetworkSource(1, "cam1");
    registerNetworkSource(2, "cam2");
    storeCycle("lobby", {1, 2}, 4000);
  }
  void TearDown() override {
    // Undoes SetUp() in reverse order, so Winsock goes before the base fixture.
    cleanupWinsock();
    ChannelTest::TearDown();
  }

  static JSystemRegistryKey eventKey(const std::string& path) { return serviceKey("Events\\" + path); }
  // Leaves the value out for kMissing, since a missing value and a stored 0 can be read
  // differently.
  static void setDword(JSystemRegistryKey& key, const char* name, uint32_t value) {
    if (value != kMissing) key.setDWORD(name, value);
  }
  // Null leaves the value out, while an empty text is stored as such.
  static void setText(JSystemRegistryKey& key, const char* name, const char* value) {
    if (value != nullptr) key.setString(name, value);
  }
  // A stored cycle `cycleId` for `path`.
  static void storedEvent(const std::string& path, const char* sourceType, const char* cycleId, uint32_t priority,
                          const char* displayTime, uint32_t displayMs) {
    JSystemRegistryKey key = eventKey(path);
    setText(key, "SourceType", sourceType);
    setText(key, "CycleId", cycleId);
    setDword(key, "Priority", priority);
    setText(key, "DisplayTime", displayTime);
    setDword(key, "DisplayMs", displayMs);
  }
  // The defaults describe a complete plugin event on the registered source 1. Tests fill the
  // struct by position and stop at the value they change, as in Plugin{"plug", kMissing} for a
  // missing port, so the order of the members must not change.
  struct Plugin {
    const char* host = "plug";
    uint32_t port = 9000;
    const char* protocol = "UDP";
    uint32_t threshold = 40;
    uint32_t sourceId = 1;
    uint32_t displayMs = 3000;
    uint32_t priority = 3;
    const char* displayTime = nullptr;
  };
  static void pluginEvent(const std::string& path, const Plugin& plugin) {
    JSystemRegistryKey key = eventKey(path);
    key.setString("SourceType", "plugin");
    setText(key, "PluginHost", plugin.host);
    setDword(key, "PluginPort", plugin.port);
    setText(key, "PluginProtocol", plugin.protocol);
    setDword(key, "PluginPriorityThreshold", plugin.threshold);
    setDword(key, "SourceId", plugin.sourceId);
    setDword(key, "DisplayMs", plugin.displayMs);
    setDword(key, "Priority", plugin.priority);
    setText(key, "DisplayTime", plugin.displayTime);
  }
  // `name` is the path below "Events", event and channel together, such as "Alarm\\North".
  static KVMMCycle read(const char* name, bool isDefault = false) {
    return KVMMEventsWatcher::readEventCycle(kServiceRoot, name, isDefault);
  }
};

TEST_F(EventsWatcherTest, ReadsStoredCycles) {
  // The remaining time comes from the event's own "DisplayMs" and not from the cycle: "lobby" runs
  // for 2 * 4000 ms, yet 2500 is expected. It is unlimited for a default cycle, for a
  // "DisplayTime" other than the exact "FINITE", and when "DisplayMs" is missing. A missing
  // priority reads as 0, and the source type is compared without case.
  const struct {
    const char* sourceType;
    const char* cycleId;
    uint32_t priority;
    const char* displayTime;
    uint32_t displayMs;
    bool isDefault;
    uint32_t expectedPriority;
    uint32_t expectedRemaining;
  } cases[] = {
      {"cycle", "lobby", 7, nullptr, 2500, false, 7, 2500},  // "FINITE" when missing
      {"CyClE", "lobby", kMissing, "FINITE", 2500, false, 0, 2500},
      {"cycle", "lobby", 2, "INFINITE", 2500, false, 2, kNoLimit},
      {"cycle", "lobby", 2, "finite", 2500, false, 2, kNoLimit},  // "FINITE" is compared exactly
      {"cycle", "lobby", 2, "FINITE", kMissing, false, 2, kNoLimit},
      {"cycle", "lobby", 2, "FINITE", 2500, true, 2, kNoLimit},  // a default cycle's time is not read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceType << " " << (c.displayTime ? c.displayTime : "-") << " "
                                    << c.displayMs << " default " << c.isDefault);
    // Starts each row without event keys. A value that a row leaves out would otherwise still be
    // there from the row before.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\Events").c_str());
    storedEvent("Alarm\\North", c.sourceType, c.cycleId, c.priority, c.displayTime, c.displayMs);
    const KVMMCycle cycle = read("Alarm\\North", c.isDefault);
    EXPECT_STREQ("lobby", cycle.getName());
    ASSERT_EQ(2u, cycle.itemCount());
    EXPECT_STREQ("cam2", cycle.item(1).main.description().host());
    EXPECT_EQ(c.expectedPriority, cycle.getPriority());
    EXPECT_EQ(c.expectedRemaining, cycle.getRemainingMs());
    EXPECT_EQ(c.isDefault, cycle.getIsDefault());
  }
}

TEST_F(EventsWatcherTest, ReadsPluginCyclesWithEachProtocol) {
  // The protocol of a fresh description. Names that are not matched exactly, such as "udp" in
  // lower case, leave it as it is.
  const int32_t unset = SharedCam::CameraDesc().proto();
  const struct {
    const char* protocol;
    int32_t expected;
  } cases[] = {{"UDP", 1}, {"IPM", 4}, {"SVC", 2}, {"SVU", 2}, {"udp", unset}, {"TCP", unset}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protocol);
    Plugin plugin;
    plugin.protocol = c.protocol;
    // Overwrites the key of the previous pass. No deletion is needed, because each pass writes the
    // same set of values.
    pluginEvent("Alarm\\North", plugin);
    const KVMMCycle cycle = read("Alarm\\North");
    ASSERT_EQ(1u, cycle.itemCount());
    const KVMMCycle::cycleSource& item = cycle.item(0);
    // The event splits into two sources of one item: the registered camera becomes the main source
    // and takes the display time, while the plugin's stream becomes `dynOsd`, without a time
    // limit. The threshold of 40 belongs to the stream and leaves the camera's at 0.
    EXPECT_EQ(1, item.main.getId());
    EXPECT_STREQ("cam1", item.main.description().host());
    EXPECT_EQ(3000u, item.main.getDisplayMs());
    EXPECT_EQ(0, item.main.getThreshold());
    EXPECT_TRUE(item.backup.isEmpty());
    const SharedCam::CameraDesc& stream = item.dynOsd.description();
    EXPECT_EQ(SharedCam::kNetwork, stream.type());
    EXPECT_STREQ("plug", stream.host());
    EXPECT_EQ(9000, stream.port());
    EXPECT_EQ(5000, stream.timeout());
    EXPECT_EQ(c.expected, stream.proto());
    EXPECT_EQ(kNoLimit, item.dynOsd.getDisplayMs());
    EXPECT_EQ(0u, item.dynOsd.getSwitchingMs());
    EXPECT_EQ(40, item.dynOsd.getThreshold());
    EXPECT_EQ(3u, cycle.getPriority());
    EXPECT_EQ(3000u, cycle.getRemainingMs()) << "\"DisplayTime\" missing reads as \"FINITE\"";
  }
}

TEST_F(EventsWatcherTest, PluginCyclesWithMissingValues) {
  // The plugin's values are read one after another, and a missing one ends that part: without a
  // host or a port the threshold stays 0 although 40 is stored. Priority and display time are
  // still read. Without a registered source or without "DisplayMs" there is no cycle at all,
  // unlike a stored cycle, which then runs without limit.
  const struct {
    const char* what;
    Plugin plugin;
    bool hasItem;
    const char* host;
    int32_t threshold;
    uint32_t priority;
    uint32_t remaining;
  } cases[] = {
      {"all values", Plugin{}, true, "plug", 40, 3, 3000},
      {"no host", Plugin{nullptr}, true, "", 0, 3, 3000},
      {"no port", Plugin{"plug", kMissing}, true, "plug", 0, 3, 3000},
      {"no threshold", Plugin{"plug", 9000, "UDP", kMissing}, true, "plug", 0, 3, 3000},
      {"no priority", Plugin{"plug", 9000, "UDP", 40, 1, 3000, kMissing}, true, "plug", 40, 0, 3000},
      {"unlimited", Plugin{"plug", 9000, "UDP", 40, 1, 3000, 3, "INFINITE"}, true, "plug", 40, 3, kNoLimit},
      {"unregistered source", Plugin{"plug", 9000, "UDP", 40, 99}, false, nullptr, 0, 0, 0},
      {"no source", Plugin{"plug", 9000, "UDP", 40, kMissing}, false, nullptr, 0, 0, 0},
      {"no display time", Plugin{"plug", 9000, "UDP", 40, 1, kMissing}, false, nullptr, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\Events").c_str());
    pluginEvent("Alarm\\North", c.plugin);
    const KVMMCycle cycle = read("Alarm\\North");
    // For these rows the remaining expected values are placeholders and are not compared.
    if (!c.hasItem) {
      EXPECT_TRUE(cycle.isNoCycle());
      continue;
    }
    ASSERT_EQ(1u, cycle.itemCount());
    EXPECT_STREQ(c.host, cycle.item(0).dynOsd.description().host());
    EXPECT_EQ(c.threshold, cycle.item(0).dynOsd.getThreshold());
    EXPECT_EQ(c.priority, cycle.getPriority());
    EXPECT_EQ(c.remaining, cycle.getRemainingMs());
  }
}

TEST_F(EventsWatcherTest, WithoutACycleTheResultIsTheNoCycle) {
  storedEvent("Alarm\\Empty", "", nullptr, 5, nullptr, 1000);
  storedEvent("Alarm\\Untyped", nullptr, "lobby", 5, nullptr, 1000);
  storedEvent("Alarm\\Unknown", "cycle", "nowhere", 5, nullptr, 1000);
  storedEvent("Alarm\\NoId", "cycle", nullptr, 5, nullptr, 1000);
  // "Alarm\\Missing" has no key at all. In each case the stored priority 5 and the 1000 ms must
  // not reach the result, which carries the values of the "no cycle" instead.
  for (const char* name : {"Alarm\\Empty", "Alarm\\Untyped", "Alarm\\Unknown", "Alarm\\NoId", "Alarm\\Missing"}) {
    SCOPED_TRACE(name);
    const KVMMCycle cycle = read(name);
    EXPECT_TRUE(cycle.isNoCycle());
    EXPECT_EQ(0xFFFFFFFFu, cycle.getPriority());
    EXPECT_EQ(kNoLimit, cycle.getRemainingMs());
  }
}

TEST(KVMMEventsWatcherText, NamesTheEventAndTheTime) {
  EXPECT_EQ("Door - 09:05:03", KVMMEventsWatcher::eventText("Door", JLocalSplitTime(1, 2, 2026, 9, 5, 3, 0)));
  // The date takes month, day and year in this order and does not appear in the text. The fraction
  // 999999 is dropped, so the time is not rounded up to the next second.
  EXPECT_EQ("Fire exit - 23:59:59",
            KVMMEventsWatcher::eventText("Fire exit", JLocalSplitTime(12, 31, 2025, 23, 59, 59, 999999)));
  // The name alone is longer than the 255 characters a text may have, so the result is cut to that
  // length.
  const std::string longName(300, 'x');
  EXPECT_EQ(255u, KVMMEventsWatcher::eventText(longName.c_str(), JLocalSplitTime(JTime::now())).size());
}

// The watcher at a fake event server: the configuration read at construction and the requests.
TEST_F(EventsWatcherTest, SubscribesToEachConfiguredEventAtTheServer) {
  // North and South have priority 0, one from a stored cycle and one from a plugin, to show that
  // both are raised to 1.
  storedEvent("Alarm\\North", "cycle", "lobby", 0, nullptr, 2000);
  pluginEvent("Alarm\\South", Plugin{"plug", 9000, "UDP", 40, 1, 3000, 0});
  storedEvent("Alarm\\West", "", nullptr, 5, nullptr, 1000);           // no cycle: no entry
  storedEvent("DeFaUlT\\North", "cycle", "lobby", 5, nullptr, 1000);   // the defaults are no event
  eventKey("Quiet");                                                   // no channel
  storedEvent("Broken\\North", "cycle", "nowhere", 5, nullptr, 1000);  // no cycle on any channel
  LinePeer server;
  JEventController controller("127.0.0.1", server.port(), 2000, true, nullptr, &traceMask, "events");
  // The controller subscribes to "pong" on its own. Waiting for that line first fixes the order of
  // the lines compared at the end.
  ASSERT_TRUE(server.waitForLines(1));
  {
    // Lives in a block of its own, because its destructor sends the "unsubscribe" that the test
    // waits for afterwards.
    KVMMEventsWatcher watcher(&controller, kServiceRoot, {}, &logger);
    ASSERT_EQ(1u, watcher.events().count("Alarm"));
    const std::vector<KVMMEventsWatcher::Entry>& entries = watcher.events().at("Alarm");
    ASSERT_EQ(2u, entries.size());
    EXPECT_STREQ("North", entries[0].channel);
    EXPECT_STREQ("lobby", entries[0].cycle.getName());
    EXPECT_EQ(1u, entries[0].cycle.getPriority()) << "priority 0 becomes 1";
    EXPECT_STREQ("South", entries[1].channel);
    EXPECT_EQ(1u, entries[1].cycle.getPriority());
    EXPECT_EQ(0u, watcher.events().count("DeFaUlT"));
    // There is one subscription for an event however many channels it has: "Alarm" has two entries
    // here. "Quiet" and "Broken" have no usable cycle and therefore cause none.
    EXPECT_EQ(1u, watcher.subscriptionCount());
    // The subscription has to arrive before the watcher goes away, or the last two lines would not
    // be checked separately.
    ASSERT_TRUE(server.waitForLines(2));
  }
  ASSERT_TRUE(server.waitForLines(3));
  const std::vector<std::string> expected = {"subscribe(eventName=\"pong\")", "subscribe(eventName=\"Alarm\")",
                                             "unsubscribe(hostName=\"all\", eventName=\"Alarm\")"};
  EXPECT_EQ(expected, server.lines());

  KVMMEventsWatcher idle(nullptr, kServiceRoot, {}, &logger);
  EXPECT_TRUE(idle.events().empty()) << "without an event controller nothing is read";
  EXPECT_EQ(0u, idle.subscriptionCount());
}

// Channel North shows its own text at the bottom, South has none; West has no channel manager.
class EventHandlingTest : public EventsWatcherTest {
 protected:
  // GoogleTest runs this once, before the first SetUp() of the suite.
  static void SetUpTestSuite() { initPresets(kServiceRoot); }
  void SetUp() override {
    EventsWatcherTest::SetUp();
    JSystemRegistryKey north = serviceKey("North");
    north.setString("OsdText", "Lobby");
    north.setDWORD("OsdPosition", 7);  // left bottom
    storedEvent("Alarm\\North", "cycle", "lobby", 4, nullptr, 2000);
    pluginEvent("Alarm\\South", Plugin{});
    storedEvent("Alarm\\West", "cycle", "lobby", 4, nullptr, 2000);
    northManager = makeChannel(1, "North");
    southManager = makeChannel(2, "South");
    // The map holds plain pointers, and the managers stay owned by the fixture. West is left out
    // on purpose: its event is configured, but there is no manager to give it to.
    channels = {{"North", northManager.get()}, {"South", southManager.get()}};
  }
  void TearDown() override {
    // The managers must be gone before the base class cleans up Winsock and the registry they work
    // with.
    southManager.reset();
    northManager.reset();
    EventsWatcherTest::TearDown();
  }

  std::unique_ptr<KVMMChannelManager> northManager, southManager;
  KVMMObject::ChannelMap channels;
};

TEST_F(EventHandlingTest, AnEventLoadsItsCycleOnEveryConfiguredChannel) {
  JEventController controller(nullptr, &traceMask, "events");  // delivers sent events locally
  KVMMEventsWatcher watcher(&controller, kServiceRoot, channels, &logger);
  // With both locks held, the messages stay in the queues and can be examined. Without them a
  // scheduler could take its message before the test sees it.
  JAutoLock holdNorth(northManager->schedulerLock());  // the schedulers take nothing out meanwhile
  JAutoLock holdSouth(southManager->schedulerLock());
  controller.send("Alarm", "zone 4");
  // The event is handled on another thread, so the test polls until each queue holds its one
  // message.
  ASSERT_TRUE(waitUntil(
      [&] { return northManager->schedulerQueue().size() == 1 && southManager->schedulerQueue().size() == 1; }));
  // The popped messages belong to the test from here on.
  std::unique_ptr<SchedulerMessage> atNorth(northManager->schedulerQueue().pop());
  std::unique_ptr<SchedulerMessage> atSouth(southManager->schedulerQueue().pop());

  const std::regex line("Alarm - ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
  for (SchedulerMessage* message : {atNorth.get(), atSouth.get()}) {
    EXPECT_EQ(SchedulerMessage::LOAD_CYCLE, message->type);
    const KVMMOsd& osd = message->cycle.getOsd();
    EXPECT_TRUE(std::regex_match(osd.text(), line)) << osd.text();
    EXPECT_EQ(KVMMOsd::kLeft, osd.x());
    EXPECT_EQ(5u, osd.textColor());
    EXPECT_EQ(6u, osd.backColor());
    EXPECT_EQ(50u, osd.backTransparency()) << "the channel's notice transparency";
    EXPECT_EQ(18u, osd.textSize());
  }
  // The time in the line has seconds, so the texts can only be relied on to match if both channels
  // get the same line for one event.
  EXPECT_STREQ(atNorth->cycle.getOsd().text(), atSouth->cycle.getOsd().text());
  // The event line avoids the channel's own text: it goes to the top on North, whose text is at
  // the bottom, and to the bottom on South, which has none.
  EXPECT_EQ(KVMMOsd::kTop, atNorth->cycle.getOsd().y()) << "North's own text is at the bottom";
  EXPECT_EQ(KVMMOsd::kBottom, atSouth->cycle.getOsd().y());
  EXPECT_STREQ("lobby", atNorth->cycle.getName());
  EXPECT_EQ(2u, atNorth->cycle.itemCount());
  EXPECT_EQ(1u, atSouth->cycle.itemCount());
  EXPECT_STREQ("plug", atSouth->cycle.item(0).dynOsd.description().host());

  const auto received = records(KVMMObject::KVMMLogger::kEventReceivedEvent);
  // One record is written for the event and not one for each channel that loads a cycle.
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(std::vector<std::string>{"Alarm"}, received[0].strings);
}

TEST_F(EventHandlingTest, TheSchedulersShowTheEventCycleWithItsLine) {
  uint16_t silentPort = 0;  // nothing listens there: the item never links up
  {
    JTCPSocket probe(nullptr, "probe");
    // Port 0 makes the system pick a free port. The socket is closed at the end of the block,
    // which leaves a port number that nobody is listening on.
    probe.JSocket::bind(JInetAddr("127.0.0.1", 0));
    silentPort = probe.getLocalPort();
  }
  JSystemRegistryKey source = serviceKey("Sources\\3");
  source.setString("Type", "network");
  source.setString("Address", "127.0.0.1");
  source.setString("Protocol", "udp");
  source.setDWORD("Port", silentPort);
  // The single item would run for 60000 ms, longer than the event's 45000, so the limit checked
  // below can only come from the event.
  storeCycle("hall", {3}, 60000);
  storedEvent("Door\\North", "cycle", "hall", 0, nullptr, 45000);
  storedEvent("Door\\South", "cycle", "hall", 9, "INFINITE", 45000);
  JEventController controller(nullptr, &traceMask, "events");
  // The watcher reads the events when it is constructed, so the "Door" keys have to be stored
  // before this line.
  KVMMEventsWatcher watcher(&controller, kServiceRoot, channels, &logger);
  controller.send("Door", nullptr);

  for (KVMMChannelManager* manager : {northManager.get(), southManager.get()}) {
    SCOPED_TRACE(manager->channelName());
    KVMMCycle shown(KVMMCycle::noCycle());
    // The scheduler loads the cycle on its own thread. The status is therefore asked for
    // repeatedly, with a new message each time, until "hall" is the cycle shown.
    ASSERT_TRUE(waitUntil([&] {
      return manager->getStatus(shown, new SchedulerMessage(), KVMMChannelManager::kStatusTimeoutMs) &&
             std::string(shown.getName()) == "hall";
    }));
    // rfind() with position 0 can only match at the start, so this checks that the text begins
    // with "Door - ".
    EXPECT_EQ(0, std::string(shown.getOsd().text()).rfind("Door - ", 0)) << shown.getOsd().text();
    EXPECT_EQ(manager == northManager.get() ? KVMMOsd::kTop : KVMMOsd::kBottom, shown.getOsd().y());
  }
  KVMMCycle north(KVMMCycle::noCycle()), south(KVMMCycle::noCycle());
  ASSERT_TRUE(northManager->getStatus(north, new SchedulerMessage(), KVMMChannelManager::kStatusTimeoutMs));
  ASSERT_TRUE(southManager->getStatus(south, new SchedulerMessage(), KVMMChannelManager::kStatusTimeoutMs));
  EXPECT_EQ(1u, north.getPriority());
  EXPECT_LE(north.getRemainingMs(), 45000u) << "\"DisplayMs\" limits the cycle";
  // The remaining time is already running down. The lower bound leaves 15 seconds for a slow test
  // machine and still tells the limit of 45000 from a much smaller one.
  EXPECT_GT(north.getRemainingMs(), 30000u);
  EXPECT_EQ(9u, south.getPriority());
  EXPECT_EQ(kNoLimit, south.getRemainingMs());
}

TEST_F(EventHandlingTest, TheDefaultCycleOfAChannelIsLoadedAtItsConstruction) {
  JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\North").c_str());
  storedEvent("DEFAULT\\East", "cycle", "lobby", 6, "FINITE", 2500);
  pluginEvent("DEFAULT\\Plain", Plugin{});
  // Read directly, the default cycle still has its stored priority of 6. The channel sets it to 0
  // when it takes the cycle over, as the loop below checks.
  const KVMMCycle direct = read("DEFAULT\\East", true);
  EXPECT_TRUE(direct.getIsDefault());
  EXPECT_EQ(6u, direct.getPriority());

  // The channels in the loop use number 2 as well, so the manager that has it is released first.
  southManager.reset();
  for (const char* name : {"East", "Plain"}) {
    SCOPED_TRACE(name);
    auto channel = makeChannel(2, name);
    ASSERT_TRUE(channel->hasDefault());
    const KVMMCycle& cycle = channel->defaultCycle();
    EXPECT_FALSE(cycle.isNoCycle());
    EXPECT_TRUE(cycle.getIsDefault());
    // The keys hold the priorities 6 and 3 and the times 2500 and 3000. As a channel's default,
    // both cycles end up with priority 0 and without a time limit.
    EXPECT_EQ(0u, cycle.getPriority());
    EXPECT_EQ(kNoLimit, cycle.getRemainingMs());
  }
  // There is no default event for North, so its manager keeps the "no cycle".
  EXPECT_FALSE(northManager->hasDefault());
  EXPECT_TRUE(northManager->defaultCycle().isNoCycle());
}

}  // namespace
