// Tests of the syslog output: datagram text, severities, host names, the reports of an output that
// does not start, its Windows Sockets start, and the output configured under SOFTWARE\Korvane\Log.
// A UDP receiver on 127.0.0.1 stands in for the syslog server.
#include "kvapi/kvutils/base/JSysLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/base/LocalHostName.h"
#include "kvapi/kvutils/base/SysLogDatagram.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "platform/kernel/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SocketTest.h"
#include "tests/support/registry_fixture.h"

namespace {

constexpr const char* kLogKey = "SOFTWARE\\Korvane\\Log";
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

using Values = std::function<void(JSystemRegistryKey& key)>;

// The receiver needs Windows Sockets, so SetUp starts it before opening the socket, and TearDown
// closes the socket before giving that start back. The log is destroyed first in both, so no
// output configured by one test is still running in the next.
class JSysLogTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    kvtest::setDebugOutputEcho(false);
    JLog::destroy();
    initWinsock();
    receiver = std::make_unique<JUDPSocket>(nullptr, "receiver");
    receiver->JSocket::bind(loopback(0));
    receiver->setReadTimeout(kBoundMs);
  }
  void TearDown() override {
    JLog::destroy();
    receiver.reset();
    cleanupWinsock();
    RegistryTest::TearDown();
  }

  uint16_t receiverPort() const { return receiver->getLocalPort(); }

  // Writes the sub-key `name` of the log key afresh: Server 127.0.0.1 at the receiver's port, an
  // ephemeral local port, then `values`.
  void configure(const char* name, const Values& values) const {
    const std::string path = std::string(kLogKey) + "\\" + name;
    // Deleting the key first removes the values of the previous case. A Facility or HostName left
    // over from it would otherwise change the next output.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, path.c_str());
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS);
    key.setString("Server", "127.0.0.1");
    key.setDWORD("ServerPort", receiverPort());
    key.setDWORD("LocalPort", 0);
    // The caller's values come last, so they can replace a default or remove it, as the cases
    // without a Server do.
    values(key);
  }

  // A syslog output built from a sub-key configured as above.
  std::unique_ptr<JSysLog> makeSysLog(const Values& values) const {
    configure("Net", values);
    JSystemRegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, (std::string(kLogKey) + "\\Net").c_str(), KEY_ALL_ACCESS, false);
    return std::make_unique<JSysLog>(key);
  }

  // The next datagram, waiting at most kBoundMs.
  std::string receive() const {
    // The buffer is far larger than the 1024 characters a datagram may have, so one that was not
    // cut would show its real length.
    char buffer[4096];
    // A time-out becomes a test failure and an empty text, so callers need no error handling of
    // their own and a loop over cases can go on.
    try {
      const int32_t length = receiver->read(buffer, sizeof buffer);
      return std::string(buffer, static_cast<size_t>(length));
    } catch (JError* error) {
      ADD_FAILURE() << "no datagram: " << takeText(error);
      return "";
    }
  }

  // Sends a marker from another socket and expects it as the next datagram, so that nothing was
  // sent to the receiver before it.
  void expectNothingSent() const {
    // Waiting for a time-out would prove the same but cost kBoundMs each time. Here anything sent
    // earlier is ahead of the marker in the receiver's queue, so it would be read first and the
    // comparison would fail.
    JUDPSocket sender(nullptr, "marker");
    sender.connect(loopback(receiverPort()));
    sender.write("marker", 6);
    EXPECT_EQ("marker", receive());
  }

  std::unique_ptr<JUDPSocket> receiver;
};

// "<PRI>Mmm dd hh:mm:ss " and what follows it.
const std::regex kDatagram(R"(<(\d+)>([A-Z][a-z]{2}) ([ \d]\d) (\d\d):(\d\d):(\d\d) (.*))");

TEST_F(JSysLogTest, AWarningCarriesPri132AndTheLocalTimeOfTheLine) {
  ScopedEnv tz("TZ", nullptr, PosixTzRule::resetForTests);  // local time is UTC
  auto output = makeSysLog([](JSystemRegistryKey& k) { k.setString("HostName", "cam"); });
  // The second may change while the line is written. With one reading of the clock before the call
  // and one after it, the time in the datagram must equal one of the two, as long as the call
  // takes less than a second.
  const JUTCSplitTime before(JTime::now());
  output->write(9, "door opened", "f.cpp", 1);
  const JUTCSplitTime after(JTime::now());

  const std::string datagram = receive();
  std::smatch fields;
  ASSERT_TRUE(std::regex_match(datagram, fields, kDatagram)) << datagram;
  // The facility is not configured here and is 16 by default. Level 9 has severity 4, so the
  // number is 16 * 8 + 4 = 132.
  EXPECT_EQ("132", fields[1].str());
  EXPECT_EQ("cam door opened", fields[7].str());
  bool matchesClock = false;
  // A day below 10 is padded with a blank, which stoi skips. month() counts from 1 while the table
  // of names starts at 0.
  for (const JUTCSplitTime* t : {&before, &after})
    matchesClock = matchesClock || (fields[2] == kMonthNames[t->month() - 1] && std::stoi(fields[3]) == t->day() &&
                                    std::stoi(fields[4]) == t->hour() && std::stoi(fields[5]) == t->minute() &&
                                    std::stoi(fields[6]) == t->second());
  EXPECT_TRUE(matchesClock) << datagram;
}

TEST(SysLogDatagram, FieldsForFixedTimes) {
  // The numbers in front are 16 * 8 + 4 = 132, 0 * 8 + 2 = 2, 23 * 8 + 7 = 191 and 1 * 8 + 5 = 13.
  // Days below 10 are padded with a blank, but hours, minutes and seconds with a zero. The four
  // rows cover the lowest and highest facility and the first and last day of a year.
  const struct {
    int month, day, hour, minute, second, facility, level;
    const char* expected;
  } cases[] = {
      {3, 5, 7, 8, 9, 16, 9, "<132>Mar  5 07:08:09 host a line"},
      {1, 1, 0, 0, 0, 0, 12, "<2>Jan  1 00:00:00 host a line"},
      {12, 31, 23, 59, 58, 23, 1, "<191>Dec 31 23:59:58 host a line"},
      {10, 10, 10, 10, 10, 1, 10, "<13>Oct 10 10:10:10 host a line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The year is needed to build the time but does not appear in the datagram.
    const JLocalSplitTime time(c.month, c.day, 2024, c.hour, c.minute, c.second, 0);
    char datagram[kSysLogDatagramSize];
    const int length = formatSysLogDatagram(datagram, c.facility, c.level, time, "host", "a line");
    // The text is taken by the returned length, so that length is checked along with the
    // characters.
    EXPECT_EQ(c.expected, std::string(datagram, static_cast<size_t>(length)));
  }
}

TEST_F(JSysLogTest, PriIsFacilityTimesEightPlusTheLevelsSeverity) {
  struct Case {
    int level, severity;
  };
  // Levels 0 and 13 to 23 are among those that get severity 5. With facility 3 they give 3 * 8 + 5
  // = 29, while level 9 with severity 4 gives 28.
  std::vector<Case> cases = {{0, 5}, {1, 7}, {2, 5}, {3, 7},  {4, 7},  {5, 5},  {6, 5},
                             {7, 5}, {8, 6}, {9, 4}, {10, 5}, {11, 3}, {12, 2}, {23, 5}};
  for (int level = 13; level <= 22; ++level) cases.push_back({level, 5});
  auto output = makeSysLog([](JSystemRegistryKey& k) { k.setDWORD("Facility", 3); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    output->write(c.level, "x", "f.cpp", 1);
    const std::string datagram = receive();
    // Finding the text at position 0 ties it to the start of the datagram; the closing bracket
    // keeps a longer number from matching.
    EXPECT_EQ(0u, datagram.find("<" + std::to_string(3 * 8 + c.severity) + ">")) << datagram;
  }
}

TEST_F(JSysLogTest, DatagramsAreCutTo1024Characters) {
  auto output = makeSysLog([](JSystemRegistryKey& k) { k.setString("HostName", "cam"); });
  // An empty line leaves only the header: 5 characters for "<134>", 15 for the date and time, a
  // blank, 3 for "cam" and another blank make 25.
  output->write(8, "", "f.cpp", 1);
  const size_t header = receive().size();  // "<134>Mmm dd hh:mm:ss cam ": the same width every time
  ASSERT_EQ(25u, header);
  // With a header of 25, a line of 999 characters fills the datagram exactly. One of 1000 loses
  // its last character, one of 5000 keeps its first 999, and one of 10 is sent whole as 35. The
  // limit covers the header and not just the line.
  const struct {
    size_t lineLength, sent;
  } cases[] = {{1024 - header, 1024}, {1025 - header, 1024}, {5000, 1024}, {10, header + 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineLength);
    output->write(8, std::string(c.lineLength, 'x').c_str(), "f.cpp", 1);
    const std::string datagram = receive();
    EXPECT_EQ(c.sent, datagram.size());
    EXPECT_EQ(std::string(c.sent - header, 'x'), datagram.substr(header));
  }
}

TEST_F(JSysLogTest, HostNames) {
  std::string localHost;
  getLocalHostName(localHost);
  // Each blank or tab is replaced by one underscore and runs are not merged, so "b  c" becomes
  // "b__c". Without this the host name would break into several fields, as a blank ends it. An
  // empty name and a missing one are different cases with different results.
  const struct {
    const char* what;
    Values values;
    std::string sent;
  } cases[] = {
      {"blank", [](JSystemRegistryKey& k) { k.setString("HostName", "my host"); }, "my_host"},
      {"tab and blanks", [](JSystemRegistryKey& k) { k.setString("HostName", "a\tb  c"); }, "a_b__c"},
      {"empty: the local address", [](JSystemRegistryKey& k) { k.setString("HostName", ""); }, "0.0.0.0:0"},
      {"missing: the computer's name", [](JSystemRegistryKey&) {}, localHost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto output = makeSysLog(c.values);
    output->write(8, "line", "f.cpp", 1);
    const std::string datagram = receive();
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(datagram, fields, kDatagram)) << datagram;
    EXPECT_EQ(c.sent + " line", fields[7].str());
  }
}

TEST_F(JSysLogTest, AnOutputThatDoesNotStartReportsWhyAndSendsNothing) {
  JUDPSocket taken(nullptr, "taken");  // holds a local port without SO_REUSEADDR
  taken.JSocket::bind(loopback(0));
  // The socket stays open for the whole test, so the bind in the last case meets a port that is in
  // use.
  const int takenPort = taken.getLocalPort();
  const struct {
    const char* what;
    Values values;
    std::string report;       // the level-11 text before the error's description
    std::string description;  // how the description starts; empty: no error behind the report
  } cases[] = {
      {"no Server", [](JSystemRegistryKey& k) { k.deleteValue("Server"); },
       "SysLog network logging not started: missing \"Server\" key in registry", ""},
      {"unknown interface", [](JSystemRegistryKey& k) { k.setDWORD("IpInterfaceNumber", 1000); },
       "SysLog network logging not started: could not find IP interface #1000: ", "invalid interface number : 1000/"},
      {"unresolvable server", [](JSystemRegistryKey& k) { k.setString("Server", "no-such-host.invalid"); },
       "SysLog network logging not started: could not resolve syslog server DNS name(no-such-host.invalid): ",
       "system call error at function 'WSALookupServiceNextW'"},
      {"local port in use", [&](JSystemRegistryKey& k) { k.setDWORD("LocalPort", static_cast<uint32_t>(takenPort)); },
       "SysLog network logging not started: could not bind on local port (" + std::to_string(takenPort) + "): ",
       "system call error at function 'bind'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<JSysLog> output;
    std::vector<LoggedLine> lines;
    {
      // The capture lives only in this block and its lines are copied out before it ends. The
      // write further down therefore runs without it.
      ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m", true);
      output = makeSysLog([&](JSystemRegistryKey& k) {
        k.setDWORD("WarnLevel", 0xFFFFFFFFu);
        c.values(k);
      });
      lines = capture->lines();
    }
    ASSERT_FALSE(lines.empty());
    // The report is the last line logged. When an error is behind it, the line for the caught
    // exception comes directly before it.
    const LoggedLine& report = lines.back();
    EXPECT_EQ(11, report.level);
    // A missing Server is found without any error being raised, so the report stands alone and no
    // caught exception may be logged.
    if (c.description.empty()) {
      EXPECT_EQ("_undef_|" + c.report, report.line);
      EXPECT_EQ(1u, lines.size()) << lines.front().line;
    } else {
      ASSERT_GE(lines.size(), 2u);
      const LoggedLine& caught = lines[lines.size() - 2];
      EXPECT_EQ(10, caught.level);
      const std::string catchPrefix = "Exception CATCH|";
      ASSERT_EQ(0u, caught.line.find(catchPrefix)) << caught.line;
      // The full description includes system text that the table does not spell out. It is taken
      // from the line of the caught exception, and the report must end with exactly the same text.
      const std::string description = caught.line.substr(catchPrefix.size());
      EXPECT_EQ(0u, description.find(c.description)) << description;
      EXPECT_EQ("_undef_|" + c.report + description, report.line);
    }
    // The object still exists after a failed start and must accept lines: write drops them without
    // raising, and nothing reaches the receiver.
    output->write(11, "lost", "f.cpp", 1);
    expectNothingSent();
  }
}

TEST_F(JSysLogTest, EachOutputHoldsOneStartOfWindowsSockets) {
  // The three cases are the ways an output can end: started, built but not started, and left by an
  // error from its constructor because Facility has the wrong registry type. The start must be
  // given back in all of them.
  const struct {
    const char* what;
    Values values;
    bool raises;
  } cases[] = {
      {"started", [](JSystemRegistryKey&) {}, false},
      {"not started", [](JSystemRegistryKey& k) { k.deleteValue("Server"); }, false},
      {"unreadable value", [](JSystemRegistryKey& k) { k.setQWORD("Facility", 1); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output is a temporary and is gone at the end of the call, so the checks below see what
    // it left behind.
    JError* raised = raisedBy([&] { makeSysLog(c.values); });
    EXPECT_EQ(c.raises, raised != nullptr);
    delete raised;
    EXPECT_EQ(nullptr, raisedBy([] { JUDPSocket(nullptr, "probe"); })) << "the test's own start is kept";
    // The socket just opened shows that the output did not give back a start too many. This call
    // gives back the test's own start, and the next socket must fail: if it opened, the output
    // would have kept a start.
    cleanupWinsock();
    expectSocketError(raisedBy([] { JUDPSocket(nullptr, "probe"); }), "socket", WSANOTINITIALISED);
    // The next case and TearDown both count on the test's own start, so it is put back.
    initWinsock();
  }
}

TEST_F(JSysLogTest, AFailedSendIsCaughtAndTheLineLost) {
  auto output = makeSysLog([](JSystemRegistryKey&) {});
  receiver.reset();  // the port now answers with ICMP port unreachable
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m", true);
  // The first send can succeed, because the port's refusal arrives only after the datagram has
  // left; a later send then reports it. None of the three may raise out of write.
  for (int i = 0; i < 3; ++i) output->write(8, "unheard", "f.cpp", 1);
  const std::vector<LoggedLine> caught = capture->linesContaining("Exception CATCH|");
  ASSERT_FALSE(caught.empty()) << "a send to the closed port fails";
  EXPECT_NE(std::string::npos, caught.front().line.find("function 'send'")) << caught.front().line;
}

TEST_F(JSysLogTest, ConfiguredSysLogSendsThePatternsLineAtItsEnabledLevels) {
  // The type is not compared without regard to case: two spellings are accepted, but the one in
  // small letters gives no output.
  const struct {
    const char* type;
    bool sends;
  } cases[] = {{"SysLog", true}, {"SYSLOG", true}, {"syslog", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    configure("Net", [&](JSystemRegistryKey& k) {
      k.setString("Type", c.type);
      k.setString("HostName", "cam host");
      // Only the warning level is enabled, so of the two lines logged below the one of level 8
      // must be left out.
      k.setDWORD("EnableLevelWarning", 1);
      k.setString("Format", "%w|%c|%m");
    });
    // Earlier debug output is cleared first, so the check after the reload sees only what the
    // reload itself reported.
    kvtest::clearDebugOutput();
    JLog::reload(0);
    EXPECT_EQ("", kvtest::debugOutput()) << "the output starts without a report";
    log(8, "not enabled", "f.cpp", 1, "ctx", nullptr);
    log(9, "door\r\nopened", "f.cpp", 2, "class Camera *", nullptr);
    if (!c.sends) {
      expectNothingSent();
      continue;
    }
    const std::string datagram = receive();
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(datagram, fields, kDatagram)) << datagram;
    EXPECT_EQ("132", fields[1].str());
    // The blank in the host name becomes an underscore, the level name is padded with blanks, the
    // " *" at the end of the class name is dropped, and the carriage return and line feed become
    // one blank each.
    EXPECT_EQ("cam_host WARNING       |class Camera|door  opened", fields[7].str());
    // The level 9 line was the first datagram and nothing follows it, so the line of level 8 was
    // not sent at all, neither before nor after it.
    expectNothingSent();
  }
}

}  // namespace
