// ChannelFixture.h - channel managers on a simulated second-generation board, with a fresh
// registry and event log per test, the service's registry root set, and the service's records
// read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"
#include "kvapi/kvutils/sysinfo/JEventLogger.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelStatus.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/eventlog_fixture.h"

class ChannelTest : public EventLogTest {
 protected:
  static constexpr int kChannels = 2;
  static constexpr const char* kServiceRoot = "SOFTWARE\\Korvane\\MonitorManager\\Service";
  static constexpr const char* kEventSource = "Monitor Manager";

  // One record of the service: its event identifier, event type and insertion strings.
  struct Record {
    DWORD eventId;
    WORD eventType;
    std::vector<std::string> strings;
  };

  void SetUp() override {
    EventLogTest::SetUp();
    registerSource(u"Application", u"Monitor Manager", "MessageId=1\n%1\n.\n");
    devices = kvboards::installKorvane2Board(kChannels);
    setMonitorManagerRoot(kServiceRoot);
    KVSource::setSourcesRoot(kServiceRoot);
  }
  void TearDown() override {
    destroyChannelStatusTable();
    kvboards::removeKorvane2Board(kChannels);
    kvtest::resetDetectedBoardKind();
    EventLogTest::TearDown();
  }

  // Without an administration service (port 0).
  std::unique_ptr<KVMMChannelManager> makeChannel(int32_t channel, const char* name) {
    return std::make_unique<KVMMChannelManager>(&logger, name, channel, 0, 1, 50, 4614, "", false, &traceMask, name);
  }

  // The key root\`path`, created.
  static JSystemRegistryKey serviceKey(const std::string& path) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\" + path).c_str(), KEY_ALL_ACCESS);
    return key;
  }
  // Registered network source `n` (KVSource.h).
  static void registerNetworkSource(int n, const char* host) {
    JSystemRegistryKey key = serviceKey("Sources\\" + std::to_string(n));
    key.setString("Type", "network");
    key.setString("Address", host);
    key.setString("Protocol", "udp");
    key.setDWORD("Port", 8000);
  }
  // Stored cycle `name` with one item per source id, each shown `displayMs`.
  static void storeCycle(const char* name, const std::vector<uint32_t>& sourceIds, uint32_t displayMs) {
    serviceKey(std::string("Cycles\\") + name);
    for (size_t i = 0; i < sourceIds.size(); ++i) {
      JSystemRegistryKey item = serviceKey(std::string("Cycles\\") + name + "\\" + std::to_string(i + 1));
      item.setDWORD("SourceId", sourceIds[i]);
      item.setDWORD("DisplayMs", displayMs);
    }
  }

  // The service's records with identifier `eventId`, oldest first.
  std::vector<Record> records(DWORD eventId) {
    std::vector<JEventLogRecord*> raw;
    JEventLogger reader;
    reader.readRecords(raw, "Application", nullptr, -1);
    std::vector<Record> found;
    for (JEventLogRecord* record : raw) {
      if (record->getEventID() == eventId) {
        Record entry{eventId, record->header().EventType, {}};
        for (const std::u16string& text : record->getStrings()) entry.strings.emplace_back(text.begin(), text.end());
        found.push_back(entry);
      }
      delete record;
    }
    return found;
  }

  ScopedBoardRing ring{8192};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
  KVMMObject::KVMMLogger logger{kEventSource};
  uint32_t traceMask = 0;
};
