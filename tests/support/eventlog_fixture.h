// eventlog_fixture.h - a fresh registry and event-log store for each test, and the registration
// of event sources with their message files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/eventlog/test_hooks.h"
#include "platform/registry/registry.h"
#include "tests/support/registry_fixture.h"

class EventLogTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    kvtest::resetEventLog((dir / "eventlog").string());
  }
  void TearDown() override {
    kvtest::resetEventLog("");
    RegistryTest::TearDown();
  }

  // Registers `source` under `log`; with `messageFile` its "EventMessageFile" value names a new
  // message file of that content in the test directory.
  void registerSource(const std::u16string& log, const std::u16string& source, const char* messageFile) {
    HKEY key = createKey(HKEY_LOCAL_MACHINE,
                         (u"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\" + log + u"\\" + source).c_str());
    if (messageFile) {
      const std::filesystem::path path = dir / "messages.txt";
      writeFile(path, messageFile);
      const std::string narrowPath = path.string();
      setValue(key, u"EventMessageFile", REG_SZ, textBytes(std::u16string(narrowPath.begin(), narrowPath.end())));
    }
    RegCloseKey(key);
  }
};
