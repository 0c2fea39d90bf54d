// Tests of the log configuration read from SOFTWARE\Korvane\Log: output kinds, level masks,
// patterns, the in-process receiver, and what failures cost.
#include "kvapi/kvutils/base/JLogConfiguration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JDebugOutput.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/LogReceiver.h"
#include "platform/kernel/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// Each sub-key below this one describes one output; the sub-key's name is free.
constexpr const char* kLogKey = "SOFTWARE\\Korvane\\Log";

using Values = std::function<void(JSystemRegistryKey& key)>;

// Stands in for a receiver inside the process and keeps what it is handed, in order of arrival, so
// the tests can check the arguments of each call.
class RecordingReceiver : public LogReceiver {
 public:
  void receive(int level, const char* line, const char* file, int sourceLine) override {
    lines.push_back({level, line, file, sourceLine});
  }
  std::vector<LoggedLine> lines;
};

// A test first writes output sub-keys with configure, then calls reload to build the log from
// them, and finally logs lines and reads what reached the debugger or a receiver. Changes to the
// registry have no effect until the next reload, so this order matters.
class JLogConfigurationTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    kvtest::setDebugOutputEcho(false);
    // The log is shared by the whole process, so outputs left by an earlier test have to go before
    // this one starts. The recorded debugger text is cleared after it, which also drops anything
    // written up to then.
    JLog::destroy();
    kvtest::clearDebugOutput();
  }
  void TearDown() override {
    JLog::destroy();
    RegistryTest::TearDown();
  }

  // Replaces the whole configuration by one output sub-key `name` holding `values`.
  static void configureOnly(const char* name, const Values& values) {
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kLogKey);
    configure(name, values);
  }
  // Adds a sub-key beside those already there, so calling it with two names configures two
  // outputs. configureOnly is the form for loops, where the previous row's values must not remain.
  static void configure(const char* name, const Values& values) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, (std::string(kLogKey) + "\\" + name).c_str(), KEY_ALL_ACCESS);
    values(key);
  }

  // Re-reads the configuration; returns what the creation wrote to the debugger.
  static std::string reload(uint32_t flags = 0) {
    // Cleared before and after the reload, so the returned text holds just what creating the
    // outputs wrote, and a later look at the debugger text shows just the lines logged since.
    kvtest::clearDebugOutput();
    JLog::reload(flags);
    const std::string written = kvtest::debugOutput();
    kvtest::clearDebugOutput();
    return written;
  }

  // One line "L<level>" at each level 1 to 12, logged from line <level> of f.cpp.
  static void logEveryLevel() {
    // Using the level as the source line too makes each expected line follow from its level alone.
    for (int level = 1; level <= 12; ++level)
      log(level, ("L" + std::to_string(level)).c_str(), "f.cpp", level, "class Ctx *", nullptr);
  }
};

// An absent key is an ordinary state: nothing is reported, and the log object exists and accepts
// lines without passing them on.
TEST_F(JLogConfigurationTest, WithoutTheLogKeyTheLogHasNoOutputs) {
  EXPECT_EQ("", reload());
  EXPECT_NE(nullptr, JLog::get());
  logEveryLevel();
  EXPECT_EQ("", kvtest::debugOutput()) << "no line reaches the debugger";
}

// Bit n of the mask enables level n, so WarnLevel 0x800 means level 11. A switch that is present
// then sets or clears its own bit, and an absent one leaves the bit alone.
TEST_F(JLogConfigurationTest, ConsoleMaskComesFromWarnLevelThenTheSwitches) {
  const struct {
    const char* what;
    Values values;
    std::vector<int> written;
  } cases[] = {
      {"no levels", [](JSystemRegistryKey&) {}, {}},
      {"error only", [](JSystemRegistryKey& k) { k.setDWORD("EnableLevelError", 1); }, {11}},
      {"WarnLevel 0x800 and warnings",
       [](JSystemRegistryKey& k) {
         k.setDWORD("WarnLevel", 0x800);
         k.setDWORD("EnableLevelWarning", 1);
       },
       {9, 11}},
      {"switches clear WarnLevel bits",
       [](JSystemRegistryKey& k) {
         // 0x1FFE has bits 1 to 12 set. The three switches with value 0 take out levels 1, 7 and
         // 12, which leaves the nine levels listed.
         k.setDWORD("WarnLevel", 0x1FFE);
         k.setDWORD("EnableLevelFullDebug", 0);
         k.setDWORD("EnableLevelTraceStepByStep", 0);
         k.setDWORD("EnableLevelCritical", 0);
       },
       {2, 3, 4, 5, 6, 8, 9, 10, 11}},
      {"every switch",
       [](JSystemRegistryKey& k) {
         // The names stand in the order of their levels, 1 to 12. The value 2 shows that a switch
         // is on for a value other than 1 as well.
         for (const char* name :
              {"EnableLevelFullDebug", "EnableLevelActiveXCalls", "EnableLevelDebug", "EnableLevelTrace",
               "EnableLevelTraceAction", "EnableLevelTraceRunning", "EnableLevelTraceStepByStep", "EnableLevelInfo",
               "EnableLevelWarning", "EnableLevelException", "EnableLevelError", "EnableLevelCritical"})
           k.setDWORD(name, 2);
       },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configureOnly("Debugger", [&](JSystemRegistryKey& k) {
      k.setString("Type", "Console");
      c.values(k);
    });
    EXPECT_EQ("", reload());
    logEveryLevel();
    std::string expected;
    // No Format is set, so this is the default pattern: file, line, context without its " *", a
    // tab and the message. The debugger output ends each line in a single LF.
    for (const int level : c.written)
      expected += "f.cpp(" + std::to_string(level) + ") : class Ctx\tL" + std::to_string(level) + "\n";
    EXPECT_EQ(expected, kvtest::debugOutput());
  }
}

// The type is compared by exact spelling, and two spellings of Console are accepted. LogType is
// read only when Type is absent: an unknown Type is not rescued by a valid LogType. A File output
// additionally needs AllowMultiple.
TEST_F(JLogConfigurationTest, OnlyTheExactTypeSpellingsCreateAnOutput) {
  const struct {
    const char* what;
    Values values;
    bool console;
  } cases[] = {
      {"Console", [](JSystemRegistryKey& k) { k.setString("Type", "Console"); }, true},
      {"CONSOLE", [](JSystemRegistryKey& k) { k.setString("Type", "CONSOLE"); }, true},
      {"console", [](JSystemRegistryKey& k) { k.setString("Type", "console"); }, false},
      {"LogType", [](JSystemRegistryKey& k) { k.setString("LogType", "Console"); }, true},
      {"Type before LogType",
       [](JSystemRegistryKey& k) {
         k.setString("Type", "Other");
         k.setString("LogType", "Console");
       },
       false},
      {"no type", [](JSystemRegistryKey&) {}, false},
      {"Telnet", [](JSystemRegistryKey& k) { k.setString("Type", "Telnet"); }, false},
      {"TELNET", [](JSystemRegistryKey& k) { k.setString("Type", "TELNET"); }, false},
      {"file",
       [](JSystemRegistryKey& k) {
         k.setString("Type", "file");
         k.setDWORD("AllowMultiple", 1);
       },
       false},
      {"File without AllowMultiple", [](JSystemRegistryKey& k) { k.setString("Type", "File"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configureOnly("Out", [&](JSystemRegistryKey& k) {
      k.setDWORD("WarnLevel", 0x1000);  // level 12, outside the default output's mask
      k.setString("Format", "%m");
      c.values(k);
    });
    // With this flag the log gets a default debugger output unless a console was configured. That
    // makes both results visible: either the configured output writes, or the default one does.
    EXPECT_EQ("", reload(JLog::kDefaultDebugOutput)) << "creation reports nothing";
    log(12, "configured", nullptr, 0, nullptr, nullptr);
    log(11, "default", nullptr, 0, nullptr, nullptr);
    const std::string written = kvtest::debugOutput();
    if (c.console) {
      // Comparing the whole text also proves that the level 11 line went nowhere, because the
      // configured mask holds only level 12.
      EXPECT_EQ("configured\n", written) << "a configured console replaces the default output";
    } else {
      EXPECT_EQ(std::string::npos, written.find("configured")) << written;
      // The level name is padded to 14 characters and followed by a space, hence ten blanks after
      // ERROR.
      EXPECT_NE(std::string::npos, written.find("ERROR          default\n")) << written;
    }
  }
}

// Builds the output straight from the key to look at its fields. The mask is 0x800 from WarnLevel
// plus bit 9, 0x200, from the warning switch, which makes 0xA00.
TEST_F(JLogConfigurationTest, CommonValuesReachTheOutputAndItsFilters) {
  configure("Out", [](JSystemRegistryKey& k) {
    k.setDWORD("WarnLevel", 0x800);
    k.setDWORD("EnableLevelWarning", 1);
    k.setString("Format", "%m\\t");
    k.setString("FilterInclude", "a*;;b*");
    k.setString("FilterExclude", "ab*");
  });
  JSystemRegistryKey key;
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Log\\Out", KEY_READ, true));
  JDebugOutput output(key);
  EXPECT_EQ(0xA00u, output.levelMask);
  // The constructor stores the pattern as configured; the backslash sequence turns into a tab only
  // in prepare, which also splits the filters.
  EXPECT_EQ("%m\\t", output.format);
  output.prepare();
  EXPECT_EQ("%m\t", output.format);
  EXPECT_EQ(2u, output.includePatterns.size());
  const struct {
    const char* text;
    bool matches;
  } cases[] = {{"ax", true}, {"bx", true}, {"abc", false}, {"c", false}};
  // "abc" fits the include pattern a* but is refused through ab*, while "c" fits no include
  // pattern at all.
  for (const auto& c : cases) EXPECT_EQ(c.matches, output.matchesFilters(c.text)) << c.text;

  configure("Default", [](JSystemRegistryKey&) {});
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Log\\Default", KEY_READ, true));
  JDebugOutput defaults(key);
  EXPECT_EQ(0u, defaults.levelMask);
  EXPECT_EQ("%f(%l) : %c\t%m", defaults.format);
  // The default has to be "*": an empty include filter would match no text.
  EXPECT_EQ("*", defaults.filterInclude);
  EXPECT_EQ("", defaults.filterExclude);
}

// The receiver is found by its ID while the output is being created. Registering it afterwards
// does not connect an output that already exists, so a receiver has to be registered before the
// log is loaded.
TEST_F(JLogConfigurationTest, InProcessOutputForwardsToTheReceiverRegisteredAtCreation) {
  RecordingReceiver receiver;
  configure("Forward", [](JSystemRegistryKey& k) {
    k.setString("Type", "InProcess");
    k.setString("ReceiverID", "config-test receiver");
    k.setDWORD("EnableLevelInfo", 1);
    k.setString("Format", "%w|%m\\n%c");
  });
  EXPECT_EQ("", reload());
  log(8, "unheard", "src.cpp", 1, "ctx", nullptr);
  registerLogReceiver("config-test receiver", &receiver);
  log(8, "still unheard", "src.cpp", 2, "ctx", nullptr);
  EXPECT_TRUE(receiver.lines.empty()) << "the receiver is looked up when the output is built";

  // Builds the output anew, and this time the lookup finds the receiver. The two lines logged
  // earlier are not delivered later.
  EXPECT_EQ("", reload());
  log(8, "a\r\nb", "src.cpp", 7, "ctx", nullptr);
  log(9, "not enabled", "src.cpp", 8, "ctx", nullptr);
  ASSERT_EQ(1u, receiver.lines.size());
  EXPECT_EQ(8, receiver.lines[0].level);
  // The CR and LF inside the message have become two spaces, while the line break of the pattern
  // stays. No line end follows "ctx", so the receiver gets the text without a final CR LF.
  EXPECT_EQ("INFO          |a  b\r\nctx", receiver.lines[0].line);
  EXPECT_EQ("src.cpp", receiver.lines[0].file);
  EXPECT_EQ(7, receiver.lines[0].sourceLine);
  EXPECT_EQ("", kvtest::debugOutput());

  // The output still points to the receiver, a local variable that is gone before TearDown runs.
  // The log therefore has to be destroyed here, and the registration is withdrawn so that the ID
  // does not lead to a dead object.
  JLog::destroy();
  registerLogReceiver("config-test receiver", nullptr);
}

// The fault is told once, on the debugger, while the log is being created. All levels are enabled,
// so the silence afterwards comes from the absent receiver ID and not from the mask.
TEST_F(JLogConfigurationTest, InProcessOutputWithoutReceiverIdReportsAndWritesNothing) {
  configure("Forward", [](JSystemRegistryKey& k) {
    k.setString("Type", "INPROCESS");
    k.setDWORD("WarnLevel", 0xFFFFFFFF);
  });
  EXPECT_EQ("In process output logging not starting: missing \"ReceiverID\" entry in registry.", reload());
  logEveryLevel();
  EXPECT_EQ("", kvtest::debugOutput());
}

// The error thrown while reading one sub-key is caught for that sub-key alone, so the other output
// is still built and works.
TEST_F(JLogConfigurationTest, AFailingSubKeyCostsOnlyItself) {
  configure("A broken", [](JSystemRegistryKey& k) {
    k.setString("Type", "Console");
    k.setQWORD("WarnLevel", 0x800);  // 8 bytes: unreadable as a DWORD
  });
  configure("B working", [](JSystemRegistryKey& k) {
    k.setString("Type", "Console");
    k.setDWORD("EnableLevelError", 1);
    k.setString("Format", "%m");
  });
  const std::string creation = reload();
  // The value is named under UNKNOWN HKEY, so the text does not tell which sub-key failed. The
  // search below starts behind the first hit, because the same description has to occur twice.
  const std::string text = "Function=RegQueryValueEx, key=UNKNOWN HKEY\\WarnLevel";
  const size_t thrown = creation.find(text);
  ASSERT_NE(std::string::npos, thrown) << creation;
  EXPECT_NE(std::string::npos, creation.find(text, thrown + text.size())) << "the THROW, then the CATCH line";
  log(11, "once", nullptr, 0, nullptr, nullptr);
  // Equality also rules out a second copy of the line, which a half-built first output could have
  // written.
  EXPECT_EQ("once\n", kvtest::debugOutput());
}

// Unlike an absent key, one that exists but cannot be opened is reported with the full key name.
// The log object is still created, only without outputs, so logging calls keep working and write
// nothing.
TEST_F(JLogConfigurationTest, AnUnreadableLogKeyCostsEveryOutput) {
  configure("Debugger", [](JSystemRegistryKey& k) {
    k.setString("Type", "Console");
    k.setDWORD("EnableLevelError", 1);
  });
  kvtest::protectRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Log");
  const std::string creation = reload();
  EXPECT_NE(std::string::npos, creation.find("Function=RegOpenKeyEx, key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Log"))
      << creation;
  EXPECT_NE(nullptr, JLog::get());
  logEveryLevel();
  EXPECT_EQ("", kvtest::debugOutput());
}

}  // namespace
