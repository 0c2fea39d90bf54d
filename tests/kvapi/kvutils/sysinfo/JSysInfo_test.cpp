// Tests of JSysInfo: the process table and its queries over a simulated process list and the
// real one, the memory figures, the description's serialisation, the desktop state and the
// software reboot against the simulated token, desktop and shutdown services.
#include "kvapi/kvutils/sysinfo/JSysInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "platform/kernel/security.h"
#include "platform/kernel/shutdown.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/support/LogCapture.h"

namespace {

using kvkernel::ProcessFigures;
using kvtest::ShutdownCall;
using kvtest::ShutdownOutcome;

// Two processes share a name (the lower pid wins), two have none, and pid 640 is reported twice
// (its first description stays).
const std::vector<ProcessFigures> kProcesses = {
    {0, "", 0, 0, 0, 4},
    {4, "System", 900, 0xF0000000u, 0xF0000000u, 80},
    {640, "svc.exe", 10, 2000, 3000, 3},
    {300, "svc.exe", 20, 0xF0000000u, 0xF1000000u, 7},
    {77, "", 1, 1, 1, 1},
    {640, "dup.exe", 99, 99, 99, 99},
};

// A call and the text of the JTextError it must raise.
struct RaisedText {
  std::function<void()> call;
  const char* text;
};

// The text must match to the last character, including a trailing line feed where the call adds
// one.
void expectRaised(const RaisedText& expected) {
  SCOPED_TRACE(expected.text);
  const auto error = thrown<JTextError>(expected.call);
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ(expected.text, error->text);
}

class JSysInfoTest : public testing::Test {
 protected:
  // The simulation is shared by the whole process, so it is reset before the test as well as after
  // it. The time scale goes back to 1 because SoftwareRebootTest raises it.
  void SetUp() override { kvtest::resetSystemSimulation(); }
  void TearDown() override {
    kvtest::resetSystemSimulation();
    kvtest::setTimeScale(1);
  }

  static void useProcesses(const std::vector<ProcessFigures>& processes) {
    // The lambda holds its own copy of the list, so the source stays valid after the caller's
    // vector is gone.
    kvtest::setProcessSource([processes] { return processes; });
  }

  // The logged lines as "<context>|<object>|<message>" ("System" without an object), without their
  // line ends.
  std::vector<std::string> logged() const {
    std::vector<std::string> lines;
    for (const LoggedLine& line : log->lines())
      lines.push_back(line.line.substr(0, line.line.find_last_not_of("\r\n") + 1));
    return lines;
  }

  // Compares whole lines, so an expected line has to carry the context and object fields too. With
  // an empty context it begins with a bar, as in "|watchdog|...".
  bool loggedLine(const std::string& line) const {
    const std::vector<std::string> lines = logged();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Every mask bit is set, so no line is filtered out by its level. The format puts context,
  // object and message into the three fields that the expected lines spell out.
  ScopedLogCapture log{0xFFFFFFFFu, "%c|%i|%m"};
};

TEST_F(JSysInfoTest, NamesAndPidsFromTheTable) {
  useProcesses(kProcesses);
  JSysInfo info;
  // Pid 640 is listed first, yet the lower pid 300 is the answer.
  EXPECT_EQ(300u, info.getPidFromProcessName("svc.exe"));
  EXPECT_EQ("System Idle", info.getProcessNameFromPid(0));
  EXPECT_EQ("UnknownEXE", info.getProcessNameFromPid(77));
  EXPECT_EQ("svc.exe", info.getProcessNameFromPid(640));
  // The pid list keeps the order and the repeats of the process list. The names are looked up by
  // pid, so the second 640 shows svc.exe and not dup.exe.
  EXPECT_EQ((std::list<uint32_t>{0, 4, 640, 300, 77, 640}), info.getRunningProcessesAsPids());
  EXPECT_EQ((std::vector<std::string>{"System Idle", "System", "svc.exe", "svc.exe", "UnknownEXE", "svc.exe"}),
            info.getRunningProcessesAsStrings());
}

TEST_F(JSysInfoTest, FiguresByPidAndByName) {
  useProcesses(kProcesses);
  JSysInfo info;
  // A query by name gives the figures of the lowest pid with that name, not a sum: svc.exe has 20
  // handles, not 30. The memory figure lies above the signed 32-bit range and must come back
  // unsigned.
  EXPECT_EQ(20u, info.getHandleCount(300));
  EXPECT_EQ(0xF0000000u, info.getMemoryUsage(300));
  EXPECT_EQ(7u, info.getThreadCount(300));
  EXPECT_EQ(10u, info.getHandleCount(640));
  EXPECT_EQ(20u, info.getHandleCount("svc.exe"));
  EXPECT_EQ(0xF0000000u, info.getMemoryUsage("svc.exe"));
  EXPECT_EQ(7u, info.getThreadCount("svc.exe"));
  EXPECT_EQ(80u, info.getThreadCount("System"));
}

TEST_F(JSysInfoTest, TotalsComeFromOneSnapshot) {
  // Each native query sees the last process of the one before ended: a total that read its
  // snapshot again for every process would fail.
  auto shrinking = std::make_shared<std::vector<ProcessFigures>>(kProcesses);
  // Each query returns the current list and then drops its last entry, down to one process. The
  // shared pointer keeps one list even if the source function is copied.
  kvtest::setProcessSource([shrinking] {
    std::vector<ProcessFigures> now = *shrinking;
    if (shrinking->size() > 1) shrinking->pop_back();
    return now;
  });
  JSysInfo info;
  // The order of the three totals matters, since each uses up one snapshot; that the first still
  // sees all six shows that the constructor takes none. The repeated pid 640 adds nothing, so
  // handles come to 931 and not 1030. The memory total, 8053065680, needs 64 bits.
  EXPECT_EQ(0u + 900 + 10 + 20 + 1, info.getTotalHandleCount());                      // all six
  EXPECT_EQ(4u + 80 + 3 + 7 + 1, info.getTotalThreadCount());                         // the first five
  EXPECT_EQ(uint64_t{0xF0000000u} + 2000 + 0xF0000000u, info.getTotalMemoryUsage());  // the first four
}

TEST_F(JSysInfoTest, UnknownPidsAndNamesRaiseTheirTexts) {
  useProcesses(kProcesses);
  JSysInfo info;
  // The texts differ in their endings: those for pids close with a line feed, those for names do
  // not.
  const RaisedText cases[] = {
      {[&] { info.getHandleCount(999); }, "JSysInfo::getHandleCount - invalid Pid 999\n"},
      {[&] { info.getMemoryUsage(999); }, "JSysInfo::getMemoryUsage - invalid Pid 999\n"},
      {[&] { info.getThreadCount(999); }, "JSysInfo::getThreadCount - invalid Pid 999\n"},
      {[&] { info.getProcessNameFromPid(999); }, "JSysInfo::getProcessNameFromPid - failed\n"},
      {[&] { info.getHandleCount("nope.exe"); }, "JSysInfo::getHandleCount - invalid Processname nope.exe"},
      {[&] { info.getMemoryUsage("nope.exe"); }, "JSysInfo::getMemoryUsage - invalid Processname nope.exe"},
      {[&] { info.getThreadCount("nope.exe"); }, "JSysInfo::getThreadCount - invalid Processname nope.exe"},
      {[&] { info.getPidFromProcessName("nope.exe"); },
       "JSysInfo::getPidFromProcessName - Couldn't find process named nope.exe"},
  };
  for (const auto& c : cases) expectRaised(c);
  // The log gets a line of its own from the pid check, with other words than the exception that
  // reaches the caller.
  EXPECT_TRUE(loggedLine("Exception CATCH|System|JSysInfo::IsValidPid - Pid 999 not found in pid list"));
  EXPECT_TRUE(
      loggedLine("Exception CATCH|System|JSysInfo::getPidFromProcessName - Couldn't find process named nope.exe"));
}

// Calls that need the whole list report that the update failed. A query by pid reports an invalid
// pid instead, even for pid 4, because with no table loaded no pid is known.
TEST_F(JSysInfoTest, FailedProcessQuerySurfacesAsTextErrors) {
  kvtest::failProcessQuery(static_cast<NTSTATUS>(0xC0000022u));
  JSysInfo info;
  const RaisedText cases[] = {
      {[&] { info.getPidFromProcessName("svc.exe"); },
       "JSysInfo::getPidFromProcessName - updateProcessesList() failed\n"},
      {[&] { info.getRunningProcessesAsPids(); },
       "JSysInfo::getRunningProcessesAsPids - updateProcessesList() failed\n"},
      {[&] { info.getRunningProcessesAsStrings(); },
       "JSysInfo::getRunningProcessesAsStrings - updateProcessesList() failed\n"},
      {[&] { info.getTotalThreadCount(); }, "JSysInfo::getTotalThreadCount - updateProcessesList() failed\n"},
      {[&] { info.getThreadCount(4); }, "JSysInfo::getThreadCount - invalid Pid 4\n"},
  };
  for (const auto& c : cases) expectRaised(c);
  EXPECT_TRUE(loggedLine("Exception CATCH|System|JSysInfo::updateProcessesList() - loadPidTable() failed"));
  // Five calls must leave exactly five lines about the native function, so each call tries the
  // query once and does not repeat it.
  int nativeFailures = 0;
  for (const std::string& line : logged())
    nativeFailures +=
        line.rfind("Exception CATCH|System|", 0) == 0 && line.find("'NtQuerySystemInformation'") != std::string::npos;
  EXPECT_EQ(5, nativeFailures);
}

TEST_F(JSysInfoTest, AnswerLargerThanTheFirstBufferIsRead) {
  std::vector<ProcessFigures> many;
  // Each process has as many handles as its pid, so the total has a closed form: 500 * 501 / 2 =
  // 125250. A list cut short would miss it.
  for (DWORD pid = 1; pid <= 500; ++pid) many.push_back({pid, "worker-" + std::to_string(pid) + ".exe", pid, 0, 0, 1});
  useProcesses(many);
  JSysInfo info;
  EXPECT_EQ(500u, info.getRunningProcessesAsPids().size());
  EXPECT_EQ(499u, info.getPidFromProcessName("worker-499.exe"));
  EXPECT_EQ(500u * 501 / 2, info.getTotalHandleCount());
}

TEST_F(JSysInfoTest, ThisProcessInTheRealTable) {
  JSysInfo info;
  const uint32_t pid = info.getCurrentPid();
  // This is the name of the running test executable, without a path, so renaming the test target
  // means changing it here.
  EXPECT_EQ("kvutils_sysinfo_test", info.getProcessNameFromPid(pid));
  EXPECT_GE(info.getThreadCount(pid), 1u);
  EXPECT_GT(info.getMemoryUsage(pid), 0u);
  EXPECT_LE(info.getPidFromProcessName("kvutils_sysinfo_test"), pid);  // tests run in parallel processes
}

// The first figure is the machine's own, hence the loose check. The forced total of 6 * 2^32 bytes
// (24 GiB) has only zeros in its low 32 bits, so a result cut to 32 bits would be 0.
TEST_F(JSysInfoTest, MemoryFigures) {
  JSysInfo info;
  EXPECT_GT(info.getTotalMemory(), 0u);
  kvtest::forceMemoryStatus(uint64_t{6} << 32, 1200);
  EXPECT_EQ(uint64_t{6} << 32, info.getTotalMemory());
  EXPECT_EQ(1200u, info.getAvailableMemory());

  kvtest::failMemoryStatus(ERROR_ACCESS_DENIED);
  for (const char* function : {"JSysInfo::getTotalMemory()", "JSysInfo::getAvailableMemory()"}) {
    SCOPED_TRACE(function);
    const auto error = thrown<JSysError>([&] {
      std::string(function).find("Total") != std::string::npos ? info.getTotalMemory() : info.getAvailableMemory();
    });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(ERROR_ACCESS_DENIED, error->code);
    // The error names the JSysInfo method, with its parentheses, and not the system call that
    // failed.
    EXPECT_STREQ(function, error->function);
  }
}

// The constructor enables the debug privilege and keeps one handle open for the life of the
// object; the destructor must close it, or the count would stay one higher.
TEST_F(JSysInfoTest, TokenIsOpenedWithDebugPrivilegeAndClosed) {
  const size_t handles = kvtest::openHandleCount();
  {
    JSysInfo info;
    EXPECT_TRUE(kvtest::privilegeEnabled(SE_DEBUG_NAME));
    EXPECT_EQ(handles + 1, kvtest::openHandleCount());
  }
  EXPECT_EQ(handles, kvtest::openHandleCount());
}

TEST_F(JSysInfoTest, ProcessInfoTravelsWithAllFiveMembers) {
  JSysInfo::ProcessInfo sent;
  sent.ProcessName = "svc.exe";
  // Both memory figures are above the signed 32-bit maximum, so a signed conversion on the way
  // would change them.
  sent.MemoryUsage = 0xFFFFFFF0u;
  sent.MaxMemoryUsage = 0xFFFFFFF8u;
  sent.HandleCount = 12;
  sent.ThreadCount = 3;
  jrpc_map<uint32_t, JSysInfo::ProcessInfo> table;
  table[640] = sent;
  JRPCSerialisation serialisation;
  serialisation.writeObject("one", sent);
  serialisation.writeObject("table", table);

  JRPCDeserialisation deserialisation(serialisation.rawText().c_str());
  JSysInfo::ProcessInfo one;
  jrpc_map<uint32_t, JSysInfo::ProcessInfo> back;
  ASSERT_TRUE(deserialisation.readObject("one", one, true));
  ASSERT_TRUE(deserialisation.readObject("table", back, true));
  // Checked before back[640] is used below, since operator[] would insert a default entry for a
  // missing key.
  ASSERT_EQ(1u, back.count(640));
  for (const JSysInfo::ProcessInfo* read : {&one, &back[640]}) {
    EXPECT_EQ("JSysInfo::ProcessInfo", read->getTypeName());
    EXPECT_EQ(sent.ProcessName, read->ProcessName);
    EXPECT_EQ(sent.MemoryUsage, read->MemoryUsage);
    EXPECT_EQ(sent.MaxMemoryUsage, read->MaxMemoryUsage);
    EXPECT_EQ(sent.HandleCount, read->HandleCount);
    EXPECT_EQ(sent.ThreadCount, read->ThreadCount);
  }

  // Reading from empty text reports success even with the last argument true, and leaves the
  // object as it was. Callers cannot tell from the result that nothing was read.
  JRPCDeserialisation empty("");
  JSysInfo::ProcessInfo kept = sent;
  EXPECT_TRUE(empty.readObject("one", kept, true));
  EXPECT_EQ("svc.exe", kept.ProcessName);
  EXPECT_EQ(0xFFFFFFF8u, kept.MaxMemoryUsage);
}

// The state depends on both inputs. Winlogon or an empty name gives 3 with a user and 1 without.
// Default gives 2 and Screen-saver 4, but only with a user; every other pair here gives 0.
TEST_F(JSysInfoTest, DesktopStateFromTheUserAndTheInputDesktop) {
  const struct {
    bool loggedOn;
    const char* desktop;
    int state;
  } cases[] = {
      {false, "Winlogon", 1},
      {true, "Winlogon", 3},
      {false, "", 1},
      {true, "", 3},
      {true, "Default", 2},
      {false, "Default", 0},
      {true, "Screen-saver", 4},
      {false, "Screen-saver", 0},
      {true, "Other", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loggedOn << " " << c.desktop);
    kvtest::setDesktop(c.loggedOn, c.desktop);
    EXPECT_EQ(c.state, getDesktopState());
    // Each call must close the window station and desktop it opened, so the count is checked after
    // every case.
    EXPECT_EQ(0u, kvtest::openUserObjectCount());
  }
}

// With a user logged on, an input desktop that cannot be opened counts like an empty name and
// gives 3. A window station that cannot be opened or set gives 1, although the user is still
// logged on.
TEST_F(JSysInfoTest, DesktopStateWhenStationOrDesktopCannotBeOpened) {
  kvtest::setDesktop(true, "Default");
  kvtest::failDesktopCall(kvtest::DesktopCall::OpenInputDesktop, ERROR_ACCESS_DENIED);
  EXPECT_EQ(3, getDesktopState());
  kvtest::failDesktopCall(kvtest::DesktopCall::SetProcessWindowStation, ERROR_ACCESS_DENIED);
  EXPECT_EQ(1, getDesktopState());
  kvtest::failDesktopCall(kvtest::DesktopCall::OpenWindowStation, ERROR_ACCESS_DENIED);
  EXPECT_EQ(1, getDesktopState());
  EXPECT_EQ(0u, kvtest::openUserObjectCount());
}

class SoftwareRebootTest : public JSysInfoTest {
 protected:
  void SetUp() override {
    JSysInfoTest::SetUp();
    kvtest::setTimeScale(1000);  // the two 30 s waits take 30 ms each
  }

  // The object holds a pointer to this mask, so a test can change what is traced by assigning to
  // it. It is declared first so that it exists before the object and outlives it.
  uint32_t mask = 0;
  JTraceableObject object{&mask, "watchdog"};
};

// The kind selects the reason and the desktop state selects the flags. On the Default desktop the
// flags are 0x02 | 0x10 = 0x12, which forces hung programs only. With the screen saver or Winlogon
// showing they are 0x02 | 0x04 = 0x06, which forces all. Kind 7 is unknown and falls back to
// reason 0.
TEST_F(SoftwareRebootTest, ReasonByKindAndFlagsByDesktopState) {
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal);
  const struct {
    int kind;
    const char* desktop;
    DWORD reason;
    DWORD flags;
  } cases[] = {
      {0, "Default", 0x80010002, EWX_REBOOT | EWX_FORCEIFHUNG},
      {1, "Default", 0x00040006, 0x12},
      {2, "Default", 0, 0x12},
      {3, "Screen-saver", 0x00040000, 0x06},
      {7, "Winlogon", 0, EWX_REBOOT | EWX_FORCE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    kvtest::setDesktop(true, c.desktop);
    EXPECT_TRUE(softwareReboot(c.kind, &object));
    // The requests pile up over the loop, so the newest is the last one. The total of five
    // afterwards shows that no case went on to a second shutdown call.
    const auto requests = kvtest::shutdownRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(ShutdownCall::ExitWindowsEx, requests.back().call);
    EXPECT_EQ(c.reason, requests.back().reason);
    EXPECT_EQ(c.flags, requests.back().flags);
  }
  EXPECT_EQ(5u, kvtest::shutdownRequests().size());
  EXPECT_TRUE(loggedLine("|watchdog|watchdog: software reboot initiated with ExitWindowsEx"));
}

// Each case breaks one step of enabling the shutdown privilege. Code 0x514 is
// ERROR_NOT_ALL_ASSIGNED: AdjustTokenPrivileges succeeds even when the token lacks the privilege,
// and only the last error tells. That case shares its text with a failing call and differs in the
// code alone.
TEST_F(SoftwareRebootTest, WithoutThePrivilegeFailsAtOnce) {
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal);
  const struct {
    std::function<void()> deny;
    const char* line;
  } cases[] = {
      {[] { kvtest::setPrivilegeHeld(SE_SHUTDOWN_NAME, false); },
       "|watchdog|watchdog: software reboot could not be initiated (privilege level update denied), waiting for "
       "hardware reboot by watchdog. lastError=00000514"},
      {[] { kvtest::failTokenCall(kvtest::TokenCall::OpenProcessToken, ERROR_ACCESS_DENIED); },
       "|watchdog|watchdog: software reboot could not be initiated (process token denied for privilege adjustment), "
       "waiting for hardware reboot by watchdog. lastError=00000005"},
      {[] { kvtest::failTokenCall(kvtest::TokenCall::LookupPrivilegeValue, ERROR_INVALID_PARAMETER); },
       "|watchdog|watchdog: software reboot could not be initiated (privilege value lookup denied), waiting for "
       "hardware reboot by watchdog. lastError=00000057"},
      {[] { kvtest::failTokenCall(kvtest::TokenCall::AdjustTokenPrivileges, ERROR_ACCESS_DENIED); },
       "|watchdog|watchdog: software reboot could not be initiated (privilege level update denied), waiting for "
       "hardware reboot by watchdog. lastError=00000005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the denial of the case before. The reset also drops the shutdown outcome, so it is
    // set again: the shutdown would succeed if it were requested, and the empty request list then
    // proves that it was not.
    kvtest::resetSystemSimulation();
    kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal);
    c.deny();
    EXPECT_FALSE(softwareReboot(0, &object));
    EXPECT_TRUE(kvtest::shutdownRequests().empty());
    EXPECT_TRUE(loggedLine(c.line));
  }
}

// ExitWindowsEx accepts the request but no shutdown follows, so after the first wait the reboot is
// tried with InitiateSystemShutdownEx. Acceptance alone is not success there either: without a
// signal the second wait ends with false.
TEST_F(SoftwareRebootTest, FallbackAfterExitWindowsExWithoutShutdown) {
  const struct {
    ShutdownOutcome fallback;
    bool result;
    const char* line;
  } cases[] = {
      {ShutdownOutcome::AcceptAndSignal, true,
       "|watchdog|watchdog: software reboot initiated with ExitWindowsEx / InitiateSystemShutdownEx"},
      {ShutdownOutcome::AcceptSilently, false,
       "|watchdog|watchdog: software reboot could not be initiated with ExitWindowsEx / InitiateSystemShutdownEx"},
      {ShutdownOutcome::Refuse, false,
       "|watchdog|watchdog: software reboot could not be initiated with InitiateSystemShutdownEx, last error = "
       "0x00000005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    kvtest::resetSystemSimulation();
    kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptSilently);
    kvtest::setShutdownOutcome(ShutdownCall::InitiateSystemShutdownEx, c.fallback, 1000);
    EXPECT_EQ(c.result, softwareReboot(1, &object));
    // The reset at the top of the loop empties the list, so these two requests belong to this
    // case. The fallback carries the same reason that kind 1 gives to ExitWindowsEx, with no
    // delay, and forces programs to close.
    const auto requests = kvtest::shutdownRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(ShutdownCall::InitiateSystemShutdownEx, requests[1].call);
    EXPECT_EQ(0x00040006u, requests[1].reason);
    EXPECT_EQ(0u, requests[1].timeout);
    EXPECT_TRUE(requests[1].forceAppsClosed);
    EXPECT_TRUE(requests[1].reboot);
    EXPECT_TRUE(loggedLine(c.line));
  }
}

// A refusal differs from silence: it ends the attempt at once, and the single request shows that
// the fallback was not tried. ERROR_BUSY is 170, logged as 0xAA.
TEST_F(SoftwareRebootTest, RefusedExitWindowsExStopsTheReboot) {
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::Refuse, 0, ERROR_BUSY);
  EXPECT_FALSE(softwareReboot(3, &object));
  EXPECT_EQ(1u, kvtest::shutdownRequests().size());
  EXPECT_TRUE(loggedLine(
      "|watchdog|watchdog: software reboot could not be initiated with ExitWindowsEx, last error = 0x000000AA"));
}

TEST_F(SoftwareRebootTest, TraceLineOnlyWithTheNetworkTraceBitAndLinesOnlyWithAnObject) {
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal);
  EXPECT_TRUE(softwareReboot(0, &object));
  EXPECT_FALSE(loggedLine("|watchdog|Initiating software reboot."));
  // The mask is read at the time of the call, so setting the bit now affects the object that
  // already exists.
  mask = 0x40000;
  EXPECT_TRUE(softwareReboot(0, &object));
  EXPECT_TRUE(loggedLine("|watchdog|Initiating software reboot."));

  // Without an object the result is still returned, but neither success nor refusal adds a line to
  // the log.
  const size_t before = logged().size();
  EXPECT_TRUE(softwareReboot(0, nullptr));
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::Refuse);
  EXPECT_FALSE(softwareReboot(0, nullptr));
  EXPECT_EQ(before, logged().size());
}

}  // namespace
