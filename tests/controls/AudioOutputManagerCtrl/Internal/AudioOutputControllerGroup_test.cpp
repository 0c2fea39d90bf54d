// Tests of AudioOutputControllerGroup against fake audio output equipment on loopback: naming and
// lookups, group-wide requests and their argument checks, the link relay, extraction and the
// local audio access manager's settings and life.
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputControllerGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "platform/registry/test_hooks.h"
#include "surveillance/KVService/KVAAMChannelManager.h"
#include "tests/peers/ScriptedService.h"
#include "tests/support/LogCapture.h"

namespace {

class RecordingGroupNotify : public AudioOutputGroupNotify {
 public:
  void linkUp(const char* name) override { record(std::string("up:") + name); }
  void linkDown(const char* name, JError*) override { record(std::string("down:") + name); }
  std::vector<std::string> events() {
    std::lock_guard guard(mutex);
    return recorded;
  }

 private:
  void record(const std::string& event) {
    std::lock_guard guard(mutex);
    recorded.push_back(event);
  }
  std::mutex mutex;
  std::vector<std::string> recorded;
};

// A port that was free a moment ago.
int32_t freePort() {
  std::unique_ptr<JTCPSocket> listener = loopbackListener(nullptr);
  return listener->getLocalPort();
}

class AudioOutputGroupTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("kv-aogroup-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
    group = std::make_unique<AudioOutputControllerGroup>(&notify);
  }
  void TearDown() override {
    group.reset();
    equipment.clear();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
    SocketTest::TearDown();
  }

  // Adds a blocking controller for a new fake equipment; its name.
  std::string add() {
    equipment.push_back(std::make_unique<ScriptedService>());
    group->setHost("127.0.0.1");
    group->setPort(equipment.back()->peer.port());
    group->setBlocking(true);
    EXPECT_EQ(0, group->addToGroupAndConnect());
    return "127.0.0.1:" + std::to_string(equipment.back()->peer.port());
  }

  static std::string taken(char* text) {
    std::string out = text == nullptr ? "" : text;
    delete[] text;
    return out;
  }

  std::filesystem::path dir;
  RecordingGroupNotify notify;
  std::vector<std::unique_ptr<ScriptedService>> equipment;
  std::unique_ptr<AudioOutputControllerGroup> group;
};

TEST_F(AudioOutputGroupTest, DefaultsAndConnectorNames) {
  EXPECT_EQ("localhost", group->getHost());
  EXPECT_EQ(10001, group->getPort());
  EXPECT_EQ(2000, group->getTimeOut());
  EXPECT_FALSE(group->getBlocking());
  const char* names[] = {"wavein_line_in", "wavein_mic_in", "dor2_line_in", "dor2_mic_in", "dor2_spdif_in"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(i, AudioOutputControllerGroup::connectorIndex(names[i]));
  EXPECT_EQ(-1, AudioOutputControllerGroup::connectorIndex("wavein_line_in "));
  EXPECT_EQ(-1, AudioOutputControllerGroup::connectorIndex("WAVEIN_LINE_IN"));
  EXPECT_EQ(-1, AudioOutputControllerGroup::connectorIndex(nullptr));
}

TEST_F(AudioOutputGroupTest, OneEquipmentByName) {
  const std::string name = add();
  EXPECT_EQ(2, group->getStatusOf(name.c_str()));
  equipment[0]->answerWith("OK volume=5");
  char* text = nullptr;
  EXPECT_EQ(0, group->getParamsOf(name.c_str(), text));
  EXPECT_EQ("volume=5", taken(text));
  text = nullptr;
  EXPECT_EQ(0, group->getStatOf(name.c_str(), text));
  EXPECT_EQ("volume=5", taken(text));
  equipment[0]->answerWith("OK ");
  EXPECT_EQ(0, group->setParamsOf(name.c_str(), "mute=true"));
  equipment[0]->answerWith("FAILED busy");
  EXPECT_EQ(-1, group->setParamsOf(name.c_str(), "mute=false"));
  EXPECT_EQ(
      (std::vector<std::string>{"getParams(nop=0)", "getStat(nop=0)", "setParams(mute=true)", "setParams(mute=false)"}),
      equipment[0]->peer.lines());

  const std::string other = name + " ";
  text = nullptr;
  EXPECT_EQ(-2, group->getParamsOf(other.c_str(), text));
  EXPECT_EQ(-2, group->getStatOf(other.c_str(), text));
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(-2, group->setParamsOf(other.c_str(), ""));
  EXPECT_EQ(-2, group->getStatusOf(other.c_str()));
  EXPECT_EQ(-2, group->rehash(other.c_str()));
  EXPECT_EQ(-2, group->deleteFromGroup(other.c_str()));

  EXPECT_EQ(0, group->deleteFromGroup(name.c_str()));
  EXPECT_EQ(-2, group->getStatusOf(name.c_str()));
}

TEST_F(AudioOutputGroupTest, GroupRequestsReachEveryEquipmentAfterTheirChecks) {
  add();
  add();
  EXPECT_EQ(-2, group->setNetSource("udp", "10.0.0.5", 70000));
  EXPECT_EQ(-2, group->setNetSource("udp", "10.0.0.5", 0));
  EXPECT_EQ(-1, group->setNetSource("tcp", "10.0.0.5", 5004));
  EXPECT_EQ(-1, group->setHardSource(29, "dor2_line_in"));
  EXPECT_EQ(-1, group->setHardSource(0, "dor2_line_in"));
  EXPECT_EQ(-2, group->setHardSource(28, "line"));
  EXPECT_EQ(0, group->setNetSource("ipm", "234.1.2.3", 65535));
  EXPECT_EQ(0, group->setHardSource(1, "dor2_mic_in"));
  group->setFileSource("a.mp3");
  group->setParams("volume=3");
  group->resetSource();
  group->flushGroup();
  for (auto& peer : equipment)
    EXPECT_EQ((std::vector<std::string>{"setNetSource(proto=\"ipm\", host=\"234.1.2.3\", port=65535)",
                                        "setHardSource(cardNumber=1, connector=\"dor2_mic_in\")",
                                        "setFileSource(fileSource=\"a.mp3\")", "setParams(volume=3)", "resetSource()"}),
              peer->peer.lines());
  group->resetGroup();
  EXPECT_EQ(-2, group->getStatusOf(("127.0.0.1:" + std::to_string(equipment[0]->peer.port())).c_str()));
}

TEST_F(AudioOutputGroupTest, LinkChangesAreRelayedWithTheName) {
  const std::string name = add();
  group->setBlocking(false);
  group->rehashGroup();
  EXPECT_TRUE(eventually([&] { return !notify.events().empty(); }));
  EXPECT_EQ("up:" + name, notify.events().front());

  // An unreachable equipment: added all the same when not blocking, then reported down.
  const int32_t closed = freePort();
  group->setPort(closed);
  EXPECT_EQ(0, group->addToGroupAndConnect());
  const std::string unreachable = "127.0.0.1:" + std::to_string(closed);
  EXPECT_NE(-2, group->getStatusOf(unreachable.c_str()));
  EXPECT_TRUE(eventually([&] {
    for (const std::string& event : notify.events())
      if (event == "down:" + unreachable) return true;
    return false;
  }));
  char* text = nullptr;
  EXPECT_EQ(-1, group->getParamsOf(unreachable.c_str(), text));

  group->setBlocking(true);
  EXPECT_EQ(-1, group->addToGroupAndConnect()) << "a failed blocking connect adds nothing";
}

TEST_F(AudioOutputGroupTest, EveryDroppedControllerIsDeletedInsideTheTeardownRunner) {
  int runs = 0;
  group = std::make_unique<AudioOutputControllerGroup>(&notify, [&](const std::function<void()>& work) {
    ++runs;
    work();
  });
  const std::string name = add();
  EXPECT_EQ(0, runs);
  EXPECT_EQ(0, group->addToGroupAndConnect());
  EXPECT_EQ(1, runs) << "the controller it replaced";
  EXPECT_EQ(0, group->deleteFromGroup(name.c_str()));
  EXPECT_EQ(2, runs);
  group->setPort(freePort());
  EXPECT_EQ(-1, group->addToGroupAndConnect());
  EXPECT_EQ(3, runs) << "the controller that failed to connect";
  add();
  group->resetGroup();
  EXPECT_EQ(4, runs);
  group->resetGroup();
  EXPECT_EQ(4, runs) << "nothing to delete";
  add();
  group.reset();
  EXPECT_EQ(5, runs) << "the group's end";
}

TEST_F(AudioOutputGroupTest, ExtractReadsOneNamedValue) {
  bool flag = false;
  EXPECT_EQ(0, group->extractBoolean("on", "on=true, n=4", flag));
  EXPECT_TRUE(flag);
  int32_t number = 77;
  EXPECT_EQ(-1, group->extractInteger("missing", "on=true, n=4", number));
  EXPECT_EQ(77, number);
  EXPECT_EQ(0, group->extractInteger("n", "on=true, n=4", number));
  EXPECT_EQ(4, number);
  double real = 0;
  EXPECT_EQ(0, group->extractNumber("x", "x=2.5", real));
  EXPECT_EQ(2.5, real);
  char* text = nullptr;
  EXPECT_EQ(0, group->extractString("s", "s=\"abc\"", text));
  EXPECT_EQ("abc", taken(text));
  ScopedLogCapture capture;
  EXPECT_EQ(-1, group->extractInteger("n", "n=(((", number));
  EXPECT_EQ(-1, group->extractInteger("s", "s=\"abc\"", number));
  EXPECT_EQ(4, number);
}

TEST_F(AudioOutputGroupTest, LocalManagerLifeAndSettings) {
  EXPECT_EQ(-1, group->localAAMPort());
  EXPECT_EQ(-1, group->localAAMBoard());
  EXPECT_EQ(-1, group->streamFiles("a.mp3", true));
  EXPECT_EQ(-1, group->streamMic());
  EXPECT_EQ(-2, group->setLocalAAMAtmConfig(true, false, "cbr", 0, 8192));
  EXPECT_EQ(0, group->setLocalAAMAtmConfig(true, true, "VBR", 1, 4096));
  EXPECT_EQ(0, group->setLocalAAMIpmConfig(true, 0, 1, "239.1.1.1", 7000, 4, 1400));
  EXPECT_EQ(-1, group->openLocalAAM(freePort(), "wavein_line_in ", 0, 64000, "x"));

  const int32_t port = freePort();
  ASSERT_EQ(0, group->openLocalAAM(port, "wavein_mic_in", 0, 64000, "desk"));
  EXPECT_EQ(port, group->localAAMPort());
  EXPECT_EQ(0, group->localAAMBoard());
  EXPECT_EQ(-1, group->setLocalAAMUdpConfig(false, 0, 0, 0, 0));
  EXPECT_EQ(-1, group->setLocalAAMAtmConfig(true, false, "CBR", 0, 8192));
  EXPECT_EQ(-1, group->setLocalAAMIpmConfig(false, 0, 0, "", 0, 0, 0));

  // The manager answers with the stored settings.
  JRPCClient client("127.0.0.1", port, kBoundMs, kBoundMs, false, true, 0, 0, false, true, nullptr, "group-test");
  std::unique_ptr<JParams> answer(client.callString("getParams", "", kBoundMs));
  std::string text;
  answer->getStdString("Id", text, true);
  EXPECT_EQ("desk", text);
  answer->getStdString("IpmGroupAddress", text, true);
  EXPECT_EQ("239.1.1.1", text);
  answer->getStdString("AtmQosClass", text, true);
  EXPECT_EQ("VBR", text);
  bool enabled = false;
  answer->getBool("UdpEnable", enabled, true);
  EXPECT_TRUE(enabled);
  answer->getStdString("ServerMode", text, true);
  EXPECT_EQ("LIVE", text);

  EXPECT_EQ(0, group->streamFiles("a.wav", false));
  EXPECT_EQ(0, group->streamMic());

  // A new manager replaces the open one.
  const int32_t second = freePort();
  ASSERT_EQ(0, group->openLocalAAM(second, "wavein_line_in", 0, 64000, "desk"));
  EXPECT_EQ(second, group->localAAMPort());

  // This build has no capture board: the manager cannot be created, and none is left open.
  {
    ScopedLogCapture capture;
    EXPECT_EQ(-1, group->openLocalAAM(freePort(), "dor2_line_in", 0, 64000, "desk"));
    EXPECT_FALSE(capture->linesContaining("no dor2 was found").empty());
  }
  EXPECT_EQ(-1, group->localAAMPort());
  group->closeLocalAAM();
  EXPECT_EQ(-1, group->localAAMPort());
  EXPECT_EQ(0, group->setLocalAAMUdpConfig(false, 0, 0, 0, 0));
}

TEST_F(AudioOutputGroupTest, LocalManagerPortsOutsideTheRangeAreRefused) {
  for (const int32_t port : {0, -1, 65536, 70000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(-1, group->openLocalAAM(port, "wavein_mic_in", 0, 64000, "desk"));
    EXPECT_EQ(-1, group->localAAMPort()) << "no manager listens";
  }
  const int32_t open = freePort();
  ASSERT_EQ(0, group->openLocalAAM(open, "wavein_mic_in", 0, 64000, "desk"));
  EXPECT_EQ(-1, group->openLocalAAM(70000, "wavein_mic_in", 0, 64000, "desk"));
  EXPECT_EQ(open, group->localAAMPort()) << "the open manager stays";
}

}  // namespace
