// The monitor manager service object: construction of its channels, the video standard names,
// re-reading a channel's standard, removing a channel, the watcher's rebuilding and the records
// of its life.
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvevent/JEventController.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"

namespace {

// Builds a monitor manager object over the fixture's boards and registry and checks what its calls
// leave behind: the channel map, the status records, the messages in a channel's scheduler queue
// and the event log records. The tests that build one start from North on board channel 1 and
// South on 2, and pass an event controller where a watcher is wanted. A status record begins with
// its state, 2 while the channel manager lives and 1 once it has gone. The record must exist
// before its state is read, because a channel number above the highest configured one has none.
int32_t stateOf(int32_t channelNumber) {
  int32_t state = 0;
  std::memcpy(&state, channelStatusRecord(channelNumber), sizeof state);
  return state;
}

class KVMMObjectTest : public ChannelTest {
 protected:
  // Returns a fresh list, so a test can spoil an entry, as the failed construction test does,
  // without affecting another test.
  static std::vector<KVMMObject::ChannelSettings> northAndSouth() {
    KVMMObject::ChannelSettings north, south;
    north.name = "North";
    north.channelNumber = 1;
    south.name = "South";
    south.channelNumber = 2;
    return {north, south};
  }
  // Without a controller the object has no watcher. The tests that pass one declare it ahead of
  // the object, so that it is destroyed after the object.
  std::unique_ptr<KVMMObject> make(JEventController* controller = nullptr,
                                   const std::vector<KVMMObject::ChannelSettings>& channels = northAndSouth()) {
    return std::make_unique<KVMMObject>(kServiceRoot, controller, channels, kEventSource, &traceMask);
  }
  // at() throws for a name that is not in the map, so a wrong name stops the test instead of
  // yielding a null manager.
  static KVMMChannelManager* channel(const KVMMObject& object, const char* name) { return object.channels().at(name); }
  // The scheduler messages of `manager` taken out while its scheduler is held.
  static std::vector<int32_t> takeMessageTypes(KVMMChannelManager* manager) {
    std::vector<int32_t> types;
    // pop() hands the message over to the caller and gives null once the queue is empty. The type
    // has to be read before the delete.
    while (SchedulerMessage* message = manager->schedulerQueue().pop()) {
      types.push_back(message->type);
      delete message;
    }
    return types;
  }
};

TEST(KVMMObjectStandards, EveryNameInAnyCase) {
  const struct {
    const char* name;
    int32_t code;
  } cases[] = {{"PAL_BGHI", 4614},    {"pal_m", 8712},   {"Pal_N", 4615},   {"PAL_443", 8713},
               {"ntsc_m", 8448},      {"NTSC_N", 4353},  {"ntsc_jp", 8451}, {"NTSC_443", 8450},
               {"Ntsc_50_443", 4356}, {"secam_l", 4876}, {"BW_50", 4619},   {"bw_60", 8453}};
  for (const auto& c : cases) {
    int32_t code = 0;
    EXPECT_TRUE(KVMMObject::videoStandardCode(c.name, code)) << c.name;
    EXPECT_EQ(c.code, code) << c.name;
  }
  // The match is exact apart from case, so a bare family name, an empty text and a trailing space
  // are refused. The 7 shows that a refusal leaves the caller's code untouched.
  for (const char* other : {"PAL", "NTSC", "", "PAL_BGHI "}) {
    int32_t code = 7;
    EXPECT_FALSE(KVMMObject::videoStandardCode(other, code)) << other;
    EXPECT_EQ(7, code);
  }
}

// The lambdas capture nothing and so convert to the plain function pointers the table holds. The
// text %d%n would come out changed if it were used as a format, and 0xFFFFFFFF has to appear as
// 4294967295 while -1 keeps its sign.
TEST_F(KVMMObjectTest, TheLoggerWritesEachKindOfRecord) {
  using Logger = KVMMObject::KVMMLogger;
  const struct {
    const char* what;
    void (*write)(Logger&);
    DWORD eventId;
    WORD eventType;
    std::vector<std::string> strings;
  } cases[] = {
      {"information", [](Logger& l) { l.logInformation(); }, 0x40000020, EVENTLOG_INFORMATION_TYPE, {}},
      {"service stopped", [](Logger& l) { l.logServiceStopped(); }, 0x40000030, EVENTLOG_INFORMATION_TYPE, {}},
      {"event received",
       [](Logger& l) { l.logEventReceived("Door %s"); },
       0x40000040,
       EVENTLOG_INFORMATION_TYPE,
       {"Door %s"}},
      {"data record", [](Logger& l) { l.logDataRecord("n", -5, 7); }, 2, EVENTLOG_SUCCESS, {"n", "-5", "7"}},
      {"channel removed",
       [](Logger& l) { l.logChannelRemoved("North", -1, 0xFFFFFFFFu); },
       3,
       EVENTLOG_SUCCESS,
       {"North", "-1", "4294967295"}},
      {"warning text", [](Logger& l) { l.logWarningText("%d%n"); }, 0x80000300, EVENTLOG_WARNING_TYPE, {"%d%n"}},
      {"warning", [](Logger& l) { l.logWarning(); }, 0x80000200, EVENTLOG_WARNING_TYPE, {}},
      {"queue overflow", [](Logger& l) { l.logQueueOverflow("North"); }, 0x80000400, EVENTLOG_WARNING_TYPE, {"North"}},
      {"source failure",
       [](Logger& l) { l.logSourceFailure("North", "Gate 2"); },
       0x80000500,
       EVENTLOG_WARNING_TYPE,
       {"North", "Gate 2"}},
      {"error data", [](Logger& l) { l.logErrorData("n", 3, 4); }, 0xC0002000, EVENTLOG_ERROR_TYPE, {"n", "3", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.write(logger);
    // The ids in the table all differ, so records written by earlier rounds do not disturb the
    // count of one.
    const auto written = records(c.eventId);
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(c.eventType, written[0].eventType);
    EXPECT_EQ(c.strings, written[0].strings) << "texts are written unchanged";
  }
}

TEST_F(KVMMObjectTest, CreatesItsChannelsWithTheirStatusRecords) {
  auto object = make();
  ASSERT_EQ(2u, object->channels().size());
  EXPECT_EQ(1, channel(*object, "North")->boardChannelNumber());
  EXPECT_EQ(2, channel(*object, "South")->boardChannelNumber());
  EXPECT_EQ(nullptr, object->watcher()) << "no event controller, no watcher";
  ASSERT_NE(nullptr, channelStatusRecord(2));
  EXPECT_EQ(nullptr, channelStatusRecord(3)) << "one record per channel up to the highest number";
  EXPECT_EQ(2, stateOf(1));
  EXPECT_STREQ("South", reinterpret_cast<const char*>(channelStatusRecord(2) + 4));
  EXPECT_EQ(kServiceRoot, monitorManagerRoot());

  // Destroyed by hand so that the status records can be read afterwards. They outlive the object
  // and then show state 1.
  object.reset();
  EXPECT_EQ(1, stateOf(1)) << "the channel managers went";
  EXPECT_EQ(1, stateOf(2));
  EXPECT_EQ(0, KorvaneChannel::count());
  EXPECT_EQ(1u, records(KVMMObject::KVMMLogger::kServiceStoppedEvent).size());
}

TEST_F(KVMMObjectTest, AChannelThatCannotBeBuiltUndoesTheConstruction) {
  std::vector<KVMMObject::ChannelSettings> channels = northAndSouth();
  // North is valid and stands first, so a channel count of zero after South fails shows that a
  // channel already built is taken down again.
  channels[1].channelNumber = kChannels + 1;
  EXPECT_EQ("No Korvane driver was found!", thrownText([&] { make(nullptr, channels); }));
  EXPECT_EQ(0, KorvaneChannel::count()) << "North went again";
  EXPECT_EQ(nullptr, channelStatusRecord(1));

  channels[1] = channels[0];
  EXPECT_NE("", thrownText([&] { make(nullptr, channels); })) << "a name configured twice";
  EXPECT_EQ(0, KorvaneChannel::count());
  // A destructor does not run for an object whose constructor threw, so neither attempt leaves a
  // service stopped record.
  EXPECT_TRUE(records(KVMMObject::KVMMLogger::kServiceStoppedEvent).empty());
}

// A known name sets its code, an unknown one such as PAL keeps the current standard, and a missing
// value or key falls back to 4614. The PAL case starts from 8448 so that keeping the standard
// cannot be mistaken for the fallback.
TEST_F(KVMMObjectTest, SetChannelFormatReadsTheStandardAndAlwaysPostsRehash) {
  auto object = make();
  KVMMChannelManager* north = channel(*object, "North");
  const struct {
    const char* format;  // null: no value; "-": no key
    int32_t before;
    int32_t expected;
  } cases[] = {
      {"ntsc_m", 4614, 8448}, {"SECAM_L", 4614, 4876}, {"PAL", 8448, 8448}, {nullptr, 8448, 4614}, {"-", 8448, 4614}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format ? c.format : "no value");
    // Without this the Format value of the previous round would still be there in the two rounds
    // that need it missing.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\North").c_str());
    if (c.format == nullptr || std::strcmp(c.format, "-") != 0) {
      JSystemRegistryKey key = serviceKey("North");
      if (c.format != nullptr) key.setString("Format", c.format);
    }
    north->setVideoFormat(c.before);
    ScopedLogCapture capture{0xFFFFFFFFu, "%m %c"};
    // Holding the scheduler's lock keeps the REHASH message in the queue until the test has taken
    // it out. It is released at the end of the round.
    JAutoLock busy(north->schedulerLock());
    object->setChannelFormat("North");
    EXPECT_EQ(c.expected, north->videoFormat());
    EXPECT_EQ(std::vector<int32_t>{SchedulerMessage::REHASH}, takeMessageTypes(north));
    // A missing value and a missing key both leave a logged exception. The unknown name PAL does
    // not, since its value was read without trouble.
    const bool missing = c.format == nullptr || c.format[0] == '-';
    EXPECT_EQ(missing, !capture->linesContaining("Exception CATCH").empty());
  }
  JAutoLock busy(north->schedulerLock());
  object->setChannelFormat("Nowhere");
  EXPECT_TRUE(takeMessageTypes(north).empty());
}

TEST_F(KVMMObjectTest, RemovingAChannelWritesItsRecord) {
  auto object = make();
  object->removeChannel("Nowhere", true);
  EXPECT_TRUE(records(KVMMObject::KVMMLogger::kChannelRemovedEvent).empty());

  // The first channel opened goes while the other still shows the idle picture it lent memory to.
  object->removeChannel("North", false);
  EXPECT_EQ(0u, object->channels().count("North"));
  EXPECT_EQ(1, stateOf(1));
  EXPECT_EQ(2, stateOf(2));
  EXPECT_EQ(nullptr, object->watcher());
  const auto removed = records(KVMMObject::KVMMLogger::kChannelRemovedEvent);
  ASSERT_EQ(1u, removed.size());
  EXPECT_EQ((std::vector<std::string>{"North", "-1", "1"}), removed[0].strings) << "-1: no administration service";
}

// With an event controller the watcher is rebuilt around every change, and only then reads the
// events configuration again.
TEST_F(KVMMObjectTest, TheWatcherIsRebuiltAroundChanges) {
  // The source, the cycle and the event keys are stored before the object is made, because its
  // watcher reads them while it is being built.
  registerNetworkSource(1, "cam1");
  storeCycle("lobby", {1}, 4000);
  serviceKey("Events\\Alarm\\North").setString("SourceType", "cycle");
  serviceKey("Events\\Alarm\\North").setString("CycleId", "lobby");
  JEventController controller(nullptr, &traceMask, "events");
  {
    auto object = make(&controller);
    ASSERT_NE(nullptr, object->watcher());
    EXPECT_EQ(1u, object->watcher()->events().count("Alarm"));

    serviceKey("Events\\Door\\South").setString("SourceType", "cycle");
    serviceKey("Events\\Door\\South").setString("CycleId", "lobby");
    EXPECT_EQ(0u, object->watcher()->events().count("Door")) << "read only when rebuilt";
    object->setChannelFormat("South");
    ASSERT_NE(nullptr, object->watcher());
    EXPECT_EQ(1u, object->watcher()->events().count("Door"));

    // The second argument decides whether a watcher is started again after the removal. With false
    // none is left, and with true there is one even though no channel remains.
    object->removeChannel("South", false);
    EXPECT_EQ(nullptr, object->watcher());
    object->removeChannel("North", true);
    ASSERT_NE(nullptr, object->watcher());
    EXPECT_TRUE(object->channels().empty());
  }
}

// Events keep arriving while the watcher is replaced: the old one is unsubscribed before it goes.
TEST_F(KVMMObjectTest, RebuildingTheWatcherWhileEventsArrive) {
  registerNetworkSource(1, "127.0.0.1");
  storeCycle("lobby", {1}, 4000);
  for (const char* channelKey : {"Events\\Alarm\\North", "Events\\Alarm\\South"}) {
    JSystemRegistryKey key = serviceKey(channelKey);
    key.setString("SourceType", "cycle");
    key.setString("CycleId", "lobby");
  }
  JEventController controller(nullptr, &traceMask, "events");
  auto object = make(&controller);
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::thread sender([&] {
    // The cap ends the thread even if done is never set. With a pause of at least 1 ms per event,
    // 2000 events last two seconds or more.
    for (int i = 0; i < 2000 && !done; ++i) {
      controller.send("Alarm", nullptr);
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 20; ++i) {
    const int before = sent;
    // At least three more events go out before each rebuild, so the replacements happen amid
    // traffic. The test for 2000 ends the wait once the sender has finished. This is an EXPECT
    // because an ASSERT would return with the thread still joinable, and its destructor would then
    // end the process.
    EXPECT_TRUE(waitUntil([&] { return sent >= before + 3 || sent == 2000; }));
    object->restartWatcher();
  }
  done = true;
  // Joined before the handled records are counted, so that the event sent below is the only one
  // sent after the count.
  sender.join();
  ASSERT_NE(nullptr, object->watcher());
  const size_t handled = records(KVMMObject::KVMMLogger::kEventReceivedEvent).size();
  controller.send("Alarm", nullptr);
  EXPECT_TRUE(waitUntil([&] { return records(KVMMObject::KVMMLogger::kEventReceivedEvent).size() > handled; }))
      << "the last watcher still handles events";
}

}  // namespace
