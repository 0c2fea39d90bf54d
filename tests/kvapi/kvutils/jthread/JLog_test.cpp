// Tests of the process-wide log: creation, the no-log path, the printf forms and concurrency.
#include "kvapi/kvutils/base/JLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog_test_hooks.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/kernel/test_hooks.h"
#include "platform/win32.h"
#include "tests/support/LogCapture.h"

namespace {

// The log is process-wide, so each test starts and ends with JLog::destroy and steers creation
// through a replaceable configuration reader. The first log call creates the log; while there is
// none to use, lines above level 3 go bare to the debugger. Results are read from the recorded
// debugger text or from a ScopedLogCapture. readerCalls is static so that reader lambdas without
// captures can count their calls.
class JLogTest : public testing::Test {
 protected:
  void SetUp() override {
    JLog::destroy();
    kvtest::setDebugOutputEcho(false);
    // Cleared after the destroy, so that text written by it does not count for the test.
    kvtest::clearDebugOutput();
    readerCalls = 0;
  }
  void TearDown() override {
    // The reader goes first, so a later log call cannot run this test's lambda.
    kvtest::setLogConfigurationReader(nullptr);
    JLog::destroy();
  }
  static int readerCalls;
};
int JLogTest::readerCalls = 0;

TEST_F(JLogTest, WithoutLogOnlyLevelsAboveThreeReachTheDebuggerBare) {
  kvtest::setLogConfigurationReader([](JLog&) -> bool {
    ++readerCalls;
    throw new JTextError("no configuration");
  });
  // The reader throws inside this call. File, line and context are given but do not appear in the
  // text, and no line break parts the two messages.
  log(9, "x", "f.cpp", 1, "ctx", nullptr);  // creates the log, which fails
  EXPECT_EQ(1, readerCalls);
  EXPECT_EQ(nullptr, JLog::get());
  EXPECT_EQ(
      "no configuration"
      "x",
      kvtest::debugOutput())
      << "the CATCH line, then the line itself";
  kvtest::clearDebugOutput();
  log(3, "dropped", nullptr, 0, nullptr, nullptr);
  log(1, "dropped", nullptr, 0, nullptr, nullptr);
  logf(4, "%d", 4);
  EXPECT_EQ("4", kvtest::debugOutput());
  EXPECT_EQ(1, readerCalls) << "creation is attempted once";
}

TEST_F(JLogTest, LinesLoggedDuringCreationTakeTheNoLogPath) {
  kvtest::setLogConfigurationReader([](JLog&) -> bool {
    // Level 11 passes the bare path, while logDebugf logs at level 3 and is dropped.
    logf(11, "output not starting: %s", "why");
    logDebugf("dropped");
    return false;
  });
  JLog::create(JLog::kSkipRegistry);  // does not call the reader
  EXPECT_EQ("", kvtest::debugOutput());
  // Reloading runs the reader that create skipped. Its false result still leaves a log in place.
  JLog::reload(0);
  EXPECT_EQ("output not starting: why", kvtest::debugOutput());
  EXPECT_NE(nullptr, JLog::get());
}

TEST_F(JLogTest, DefaultDebuggerOutputUnlessAConsoleIsConfigured) {
  // False on create lets the default debugger output in; true on the reload stands for a console
  // and keeps it out.
  kvtest::setLogConfigurationReader([](JLog&) { return ++readerCalls == 2; });  // console on the second
  JLog::create(JLog::kDefaultDebugOutput);
  log(8, "info", nullptr, 0, nullptr, nullptr);
  // 0xDF8 has bits 3 to 8, 10 and 11 set, so levels 8 and 11 pass while 9 and 12 do not.
  log(9, "warning", nullptr, 0, nullptr, nullptr);  // not in the default mask 0xDF8
  log(11, "error", nullptr, 0, nullptr, nullptr);
  log(12, "critical", nullptr, 0, nullptr, nullptr);
  const std::string date = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3})";
  EXPECT_TRUE(std::regex_match(kvtest::debugOutput(),
                               std::regex(date + " INFO           info\n" + date + " ERROR          error\n")))
      << kvtest::debugOutput();
  kvtest::clearDebugOutput();
  JLog::reload(JLog::kDefaultDebugOutput);
  log(11, "error", nullptr, 0, nullptr, nullptr);
  EXPECT_EQ("", kvtest::debugOutput());
  EXPECT_EQ(2, readerCalls);
}

TEST_F(JLogTest, FirstLogCallCreatesTheLogAndDestroyResetsIt) {
  kvtest::setLogConfigurationReader([](JLog&) {
    ++readerCalls;
    return false;
  });
  EXPECT_EQ(nullptr, JLog::get());
  logDebugf("first");
  EXPECT_NE(nullptr, JLog::get());
  // A log exists already, so this does not call the reader again.
  JLog::create(0);
  EXPECT_EQ(1, readerCalls);
  JLog::destroy();
  EXPECT_EQ(nullptr, JLog::get());
  logDebugf("again");
  EXPECT_EQ(2, readerCalls);
  EXPECT_EQ("", kvtest::debugOutput()) << "a log without outputs writes nothing";
}

TEST_F(JLogTest, PrintfFormsCutAt2047AndCarryNoSite) {
  // With true as the last argument the captured lines have no \r\n, unlike those in
  // ConcurrentLinesArriveWhole.
  ScopedLogCapture capture(0xFFFFFFFFu, "%f|%l|%c|%i|%m", true);
  const std::string longText(3000, 'a');
  logf(8, "%s", longText.c_str());
  logDebugf("debug %d", 3);
  // The object's trace line arrives at level 4 although this mask is 0.
  uint32_t mask = 0;
  const JTraceableObject object(&mask, "obj");
  object.trace("traced %s", "t");
  const auto lines = capture->lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("???|0|_undef_|System|" + std::string(2047, 'a'), lines[0].line);
  EXPECT_EQ(3, lines[1].level);
  EXPECT_EQ("???|0|_undef_|System|debug 3", lines[1].line);
  EXPECT_EQ(4, lines[2].level);
  EXPECT_EQ("???|0||obj|traced t", lines[2].line);
}

TEST_F(JLogTest, MathFunctionsOfTheSameNamesStayReachable) {
  ScopedLogCapture capture(levelBit(8), "%m", true);
  EXPECT_NEAR(2.302585, log(10.0), 1e-6);
  EXPECT_NEAR(0.693147f, logf(2.0f), 1e-6f);
  // The first argument decides between the overloads: an int and a format log a line, a
  // floating-point number alone takes the logarithm. log(1.0) is 0, printed as 0.0.
  logf(8, "%.1f", log(1.0));
  ASSERT_EQ(1u, capture->lines().size());
  EXPECT_EQ("0.0", capture->lines()[0].line);
}

// Logs from its destructor, which runs while the log is being deleted.
class LoggingOnDelete : public JGenericLog {
 public:
  LoggingOnDelete() : JGenericLog(true) {}
  // Level 12 would reach the debugger on the no-log path, so empty debugger text proves that the
  // line was dropped and not rerouted.
  ~LoggingOnDelete() override { log(12, "from destructor", nullptr, 0, nullptr, nullptr); }
  void write(int, const char*, const char*, int) override {}
};

TEST_F(JLogTest, LinesLoggedWhileDeletingReturnAtOnce) {
  {
    ScopedLogCapture capture;
    // The log owns the output from here on and deletes it when the capture's scope ends.
    JLog::get()->addOutput(new LoggingOnDelete);
  }
  EXPECT_EQ(nullptr, JLog::get());
  EXPECT_EQ("", kvtest::debugOutput());
}

class LoggingThread : public JThread {
 public:
  LoggingThread() : JThread("logger") {}
  void run() override {
    for (int i = 0; i < kLines; ++i) logf(8, "line %d of %u", i, GetCurrentThreadId());
  }
  static constexpr int kLines = 200;
};

TEST_F(JLogTest, ConcurrentLinesArriveWhole) {
  // Declared before the threads, so it outlives them.
  ScopedLogCapture capture(levelBit(8), "%m");
  std::vector<std::unique_ptr<LoggingThread>> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(std::make_unique<LoggingThread>());
    threads.back()->start();
  }
  // Joining first makes sure that all 4 * 200 = 800 lines are in before they are counted.
  for (auto& thread : threads) thread->join();
  const auto lines = capture->lines();
  ASSERT_EQ(4u * LoggingThread::kLines, lines.size());
  // The whole line has to match, so a torn or mixed line fails; the order of the lines is left
  // open.
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line.line, std::regex(R"(line \d+ of \d+\r\n)")));
}

}  // namespace
