// JSysInfo.cpp - the process table from the native process query, the memory figures, the
// desktop test and the software reboot.
#include "kvapi/kvutils/sysinfo/JSysInfo.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/core/LevelNames.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/security.h"
#include "platform/kernel/shutdown.h"
#include "platform/kernel/sysinfo.h"
#include "platform/win32.h"

namespace {

// Answers questions about processes, memory and the desktop, and restarts the computer. The
// process lookups and totals first refresh the table: loadPidTable fetches the raw records,
// updateProcessesList turns them into a pid list and a map of ProcessInfo, and the getters read
// from those. On the way up, a caught error is logged and replaced by a text naming the method
// that failed. The reboot half is separate: softwareReboot takes a process-wide lock, chooses its
// flags by getDesktopState and waits for a console handler to confirm the shutdown.
constexpr ULONG kFirstQuerySize = 2000;
constexpr int kNameUnits = 256;
constexpr int kMaxBytesPerUnit = 3;  // a UTF-16 unit is at most 3 bytes of UTF-8
constexpr DWORD kTokenAccess = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;

constexpr int kInfoLevel = 8;
constexpr int kErrorLevel = 11;
constexpr int kTraceNetworkLevel = 18;

constexpr DWORD kShutdownWaitMs = 30000;
constexpr DWORD kReasonPlannedHardwareInstallation = 0x80010002;
constexpr DWORD kReasonApplicationUnstable = 0x00040006;
constexpr DWORD kReasonApplication = 0x00040000;

// Takes the line from the caller, so the error points at the step that failed and not at this
// helper.
[[noreturn]] void raise(const std::string& text, int line) { throw new JTextError(text.c_str(), __FILE__, line); }

// Logs and deletes `caught` by the CATCH convention, then raises `text` in its place.
[[noreturn]] void replace(JError* caught, const std::string& text, int line) {
  logCatch(caught, __FILE__, line);
  raise(text, line);
}

// Looks `name` up and enables or disables it on `token`. Returns null on success, else the text
// of the step that failed, with the system's last error describing it.
const char* adjustPrivilege(HANDLE token, const char* name, bool enable) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) == FALSE)
    return "privilege value lookup denied";
  // Attributes of 0 disable the privilege but leave it on the token, so it can be enabled again.
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // Success with ERROR_NOT_ALL_ASSIGNED means the token does not hold the privilege.
  if (AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr) == FALSE ||
      GetLastError() == ERROR_NOT_ALL_ASSIGNED)
    return "privilege level update denied";
  return nullptr;
}

// The image name is counted in bytes and need not be terminated: a Length of 12 is the 6 units of
// "System". Its characters belong to the query buffer, so they are copied here while that buffer
// still holds the table. Process 0 has no image name and gets a fixed one.
JSysInfo::ProcessInfo describe(const SYSTEM_PROCESS_INFORMATION& record) {
  JSysInfo::ProcessInfo info;
  const UNICODE_STRING& image = record.ImageName;
  if (image.Length == 0 || image.Buffer == nullptr) {
    info.ProcessName = record.UniqueProcessId == 0 ? "System Idle" : "UnknownEXE";
  } else {
    const std::u16string name(image.Buffer, image.Length / sizeof(WCHAR));
    char text[kNameUnits * kMaxBytesPerUnit];
    info.ProcessName = JUTF8Codec::encode(name.c_str(), text, sizeof text);
  }
  info.HandleCount = record.HandleCount;
  info.MemoryUsage = static_cast<uint32_t>(record.WorkingSetSize);
  info.MaxMemoryUsage = static_cast<uint32_t>(record.PeakWorkingSetSize);
  info.ThreadCount = record.NumberOfThreads;
  return info;
}

MEMORYSTATUSEX memoryStatus(const char* function) {
  MEMORYSTATUSEX status{};
  // The system call fails unless the structure's size is filled in beforehand.
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == FALSE) throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
  return status;
}

}  // namespace

JSysInfo::ProcessInfo::ProcessInfo() : JRPCObject("JSysInfo::ProcessInfo") {}

void JSysInfo::ProcessInfo::serialise(JRPCSerialisation& s) const {
  s.writeStdString("ProcessName", ProcessName);
  s.writeUInt32("MemoryUsage", MemoryUsage);
  s.writeUInt32("MaxMemoryUsage", MaxMemoryUsage);
  s.writeUInt32("HandleCount", HandleCount);
  s.writeUInt32("ThreadCount", ThreadCount);
}

void JSysInfo::ProcessInfo::deserialise(JRPCDeserialisation& d, bool) {
  d.readStdString("ProcessName", ProcessName, false);
  d.readUInt32("MemoryUsage", MemoryUsage, false);
  d.readUInt32("MaxMemoryUsage", MaxMemoryUsage, false);
  d.readUInt32("HandleCount", HandleCount, false);
  d.readUInt32("ThreadCount", ThreadCount, false);
}

// A failure here is not reported: without a token or the debug privilege the object still works
// with what the process may see. The privilege is set on the process token, so it stays enabled
// after the destructor has closed the handle.
JSysInfo::JSysInfo() {
  if (OpenProcessToken(GetCurrentProcess(), kTokenAccess, &token) == FALSE) token = 0;
  adjustPrivilege(token, SE_DEBUG_NAME, true);
}

JSysInfo::~JSysInfo() {
  if (token != 0) CloseHandle(token);
}

// The table's size is not known beforehand, so the query is repeated with 2000, 4000, 8000 and
// more bytes until it fits. The buffer consists of 64-bit elements to align the records laid over
// it; the division rounds up, so 2000 bytes take 250 elements. After any other failure the buffer
// is left empty.
void JSysInfo::loadPidTable() {
  buffer.clear();
  for (ULONG size = kFirstQuerySize;; size *= 2) {
    buffer.assign((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, buffer.data(), size, nullptr);
    if (status == STATUS_INFO_LENGTH_MISMATCH) continue;
    if (status == STATUS_SUCCESS) return;
    buffer.clear();
    throw new JNtDllError(static_cast<uint32_t>(status), "NtQuerySystemInformation", __FILE__, __LINE__);
  }
}

void JSysInfo::updateProcessesList() {
  try {
    loadPidTable();
  } catch (JSysError* error) {
    replace(error, "JSysInfo::updateProcessesList() - loadPidTable() failed", __LINE__);
  }
  // Cleared only after the load succeeded, so a failed refresh keeps the previous lists.
  processes.clear();
  pids.clear();
  // Each offset counts from the start of its own record, and 0 marks the last one. The list keeps
  // the order of the table.
  for (const auto* at = reinterpret_cast<const BYTE*>(buffer.data());;) {
    const auto& record = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
    pids.push_back(record.UniqueProcessId);
    processes.emplace(record.UniqueProcessId, describe(record));
    if (record.NextEntryOffset == 0) break;
    at += record.NextEntryOffset;
  }
}

// Names the public method in the text, as in "JSysInfo::IsValidPid - updateProcessesList()
// failed", so the log shows which query was under way.
void JSysInfo::updateFor(const char* caller) {
  try {
    updateProcessesList();
  } catch (JTextError* error) {
    replace(error, std::string("JSysInfo::") + caller + " - updateProcessesList() failed\n", __LINE__);
  }
}

// Reports through the exception alone: a normal return means the pid is in the table just read,
// and the map entry for it can be used.
void JSysInfo::IsValidPid(uint32_t pid) {
  updateFor("IsValidPid");
  if (std::find(pids.begin(), pids.end(), pid) == pids.end())
    raise("JSysInfo::IsValidPid - Pid " + std::to_string(pid) + " not found in pid list", __LINE__);
}

JSysInfo::ProcessInfo JSysInfo::getProcessInfo(uint32_t pid) {
  try {
    IsValidPid(pid);
  } catch (JTextError* error) {
    replace(error, "JSysInfo::getProcessInfo - checkValidPid failed\n", __LINE__);
  }
  // Cannot miss: list and map are filled from the same records, and the check above found the pid
  // in the list.
  return processes.at(pid);
}

// Both calls in the try block refresh the table, so a process that ends between them is reported
// with the failure text as well.
template <class Field>
Field JSysInfo::fieldOfPid(uint32_t pid, Field ProcessInfo::*field, const std::string& failure) {
  try {
    IsValidPid(pid);
    return getProcessInfo(pid).*field;
  } catch (JTextError* error) {
    replace(error, failure, __LINE__);
  }
}

// Resolves the name to a pid and then reads the table again for that pid. An unknown name and a
// process that ended in between give the same error, the failure text followed by the name.
template <class Field>
Field JSysInfo::fieldOfName(const std::string& name, Field ProcessInfo::*field, const char* failure) {
  try {
    return getProcessInfo(getPidFromProcessName(name)).*field;
  } catch (JTextError* error) {
    replace(error, failure + name, __LINE__);
  }
}

// The sum has a type of its own because 32-bit fields can add up to more than 32 bits: three
// processes of 2,000,000,000 bytes make 6,000,000,000, above the limit of 4,294,967,295.
template <class Total, class Field>
Total JSysInfo::total(Field ProcessInfo::*field, const char* caller) {
  updateFor(caller);
  Total sum = 0;
  for (const auto& entry : processes) sum += entry.second.*field;
  return sum;
}

// The comparison is exact, including case. When several processes share the name, the first one
// met in the map is returned.
uint32_t JSysInfo::getPidFromProcessName(const std::string& name) {
  updateFor("getPidFromProcessName");
  for (const auto& [pid, info] : processes)
    if (info.ProcessName == name) return pid;
  raise("JSysInfo::getPidFromProcessName - Couldn't find process named " + name, __LINE__);
}

std::string JSysInfo::getProcessNameFromPid(uint32_t pid) {
  return fieldOfPid(pid, &ProcessInfo::ProcessName, "JSysInfo::getProcessNameFromPid - failed\n");
}

std::list<uint32_t> JSysInfo::getRunningProcessesAsPids() {
  updateFor("getRunningProcessesAsPids");
  return pids;
}

// Follows the order of the pid list and repeats a name for each process that bears it.
std::vector<std::string> JSysInfo::getRunningProcessesAsStrings() {
  updateFor("getRunningProcessesAsStrings");
  std::vector<std::string> names;
  for (const uint32_t pid : pids) names.push_back(processes.at(pid).ProcessName);
  return names;
}

uint32_t JSysInfo::getCurrentPid() { return GetCurrentProcessId(); }

uint32_t JSysInfo::getHandleCount(uint32_t pid) {
  return fieldOfPid(pid, &ProcessInfo::HandleCount,
                    "JSysInfo::getHandleCount - invalid Pid " + std::to_string(pid) + "\n");
}

uint32_t JSysInfo::getMemoryUsage(uint32_t pid) {
  return fieldOfPid(pid, &ProcessInfo::MemoryUsage,
                    "JSysInfo::getMemoryUsage - invalid Pid " + std::to_string(pid) + "\n");
}

uint32_t JSysInfo::getThreadCount(uint32_t pid) {
  return fieldOfPid(pid, &ProcessInfo::ThreadCount,
                    "JSysInfo::getThreadCount - invalid Pid " + std::to_string(pid) + "\n");
}

uint32_t JSysInfo::getHandleCount(const std::string& name) {
  return fieldOfName(name, &ProcessInfo::HandleCount, "JSysInfo::getHandleCount - invalid Processname ");
}

uint32_t JSysInfo::getMemoryUsage(const std::string& name) {
  return fieldOfName(name, &ProcessInfo::MemoryUsage, "JSysInfo::getMemoryUsage - invalid Processname ");
}

uint32_t JSysInfo::getThreadCount(const std::string& name) {
  return fieldOfName(name, &ProcessInfo::ThreadCount, "JSysInfo::getThreadCount - invalid Processname ");
}

uint32_t JSysInfo::getTotalHandleCount() { return total<uint32_t>(&ProcessInfo::HandleCount, "getTotalHandleCount"); }

uint32_t JSysInfo::getTotalThreadCount() { return total<uint32_t>(&ProcessInfo::ThreadCount, "getTotalThreadCount"); }

uint64_t JSysInfo::getTotalMemoryUsage() { return total<uint64_t>(&ProcessInfo::MemoryUsage, "getTotalMemoryUsage"); }

// This is the commit limit, physical memory plus page files, and not the installed memory alone.
uint64_t JSysInfo::getTotalMemory() { return memoryStatus("JSysInfo::getTotalMemory()").ullTotalPageFile; }

uint64_t JSysInfo::getAvailableMemory() { return memoryStatus("JSysInfo::getAvailableMemory()").ullAvailPageFile; }

namespace {

// The user-object name of `object` (at most 255 characters), or empty when it cannot be read.
std::string objectName(HANDLE object) {
  char name[256] = "";
  DWORD needed = 0;
  return GetUserObjectInformationA(object, UOI_NAME, name, sizeof name, &needed) != FALSE ? name : "";
}

// A window station without a user makes the call succeed with a needed size of 0, so both results
// are tested.
bool userLoggedOn(HWINSTA station) {
  BYTE sid[256];
  DWORD needed = 0;
  return GetUserObjectInformationA(station, UOI_USER_SID, sid, sizeof sid, &needed) != FALSE && needed != 0;
}

// The desktop is looked up in the process's current window station, which is why getDesktopState
// switches stations first. Failing to open it and failing to read its name both give an empty
// text.
std::string inputDesktopName() {
  const HDESK desktop = OpenInputDesktop(0, FALSE, MAXIMUM_ALLOWED);
  if (desktop == 0) return "";
  std::string name = objectName(desktop);
  CloseDesktop(desktop);
  return name;
}

// The process-wide state of the reboot: its lock, whether the console handler is installed, and
// the shutdown-seen flag (an event, set by the handler, cleared before each request).
struct RebootState {
  JMutex lock;
  bool handlerInstalled = false;
  JFlag shutdownSeen{true, false};
};

RebootState& rebootState() {
  static RebootState state;
  return state;
}

// Runs on a thread the system creates, while reboot waits for the flag with the lock held; taking
// that lock here would block until the wait runs out. FALSE passes the event on to the next
// handler.
BOOL onConsoleEvent(DWORD event) {
  if (event == CTRL_SHUTDOWN_EVENT) rebootState().shutdownSeen.set();
  return FALSE;
}

// Accepts null because the arguments of logReboot are evaluated before it tests the object.
const char* nameOf(const JTraceableObject* object) { return object != nullptr ? object->getName().c_str() : ""; }

// The printf-style log line of the reboot, on behalf of `object`; nothing without an object.
void logReboot(const JTraceableObject* object, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logReboot(const JTraceableObject* object, int level, const char* format, ...) {
  if (object == nullptr) return;
  va_list args;
  va_start(args, format);
  logObject(level, object, format, args);
  va_end(args);
}

DWORD reasonOf(int kind) {
  switch (kind) {
    case 0: return kReasonPlannedHardwareInstallation;
    case 1: return kReasonApplicationUnstable;
    case 3: return kReasonApplication;
    default: return 0;
  }
}

// Enables the shutdown privilege on the process token. Returns null, or the failed step's text
// with the system's last error describing it.
const char* enableShutdownPrivilege() {
  HANDLE token = 0;
  if (OpenProcessToken(GetCurrentProcess(), kTokenAccess, &token) == FALSE)
    return "process token denied for privilege adjustment";
  const char* denied = adjustPrivilege(token, SE_SHUTDOWN_NAME, true);
  // Saved and restored around CloseHandle, which may overwrite the error the caller is going to
  // log.
  const DWORD error = GetLastError();
  CloseHandle(token);
  SetLastError(error);
  return denied;
}

// Whether the shutdown event arrives within 30 s (on the layer's wait clock).
bool shutdownSeenInTime(RebootState& state) {
  return WaitForSingleObject(state.shutdownSeen.handle, kShutdownWaitMs) == WAIT_OBJECT_0;
}

// Must be called with the state's lock held. It tries ExitWindowsEx and, if no shutdown event
// follows within 30 s, InitiateSystemShutdownExA with another wait, so it can block for about a
// minute. An accepted request is not enough for true; the event must have been seen. A refused
// request returns false at once.
bool reboot(RebootState& state, int kind, const JTraceableObject* object) {
  const uint32_t* mask = object != nullptr ? object->getTraceMask() : nullptr;
  if (mask != nullptr && (*mask & levelBit(kTraceNetworkLevel)) != 0) object->trace("Initiating software reboot.");

  if (const char* denied = enableShutdownPrivilege()) {
    logReboot(object, kErrorLevel,
              "%s: software reboot could not be initiated (%s), waiting for hardware reboot by watchdog. "
              "lastError=%08X",
              nameOf(object), denied, GetLastError());
    return false;
  }
  // Registered once for the process; a failed attempt is repeated at the next reboot request.
  if (!state.handlerInstalled) state.handlerInstalled = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;

  const DWORD reason = reasonOf(kind);
  // With a user at the normal desktop only programs that do not respond are forced to end; in the
  // other states all are, without being asked.
  const UINT flags = getDesktopState() == 2 ? EWX_REBOOT | EWX_FORCEIFHUNG : EWX_REBOOT | EWX_FORCE;
  // Must come before the request: a later reset could wipe out the new event, and without it one
  // left from an earlier attempt would count as success.
  state.shutdownSeen.reset();
  if (ExitWindowsEx(flags, reason) == FALSE) {
    logReboot(object, kErrorLevel, "%s: software reboot could not be initiated with ExitWindowsEx, last error = 0x%08X",
              nameOf(object), GetLastError());
    return false;
  }
  if (shutdownSeenInTime(state)) {
    logReboot(object, kInfoLevel, "%s: software reboot initiated with ExitWindowsEx", nameOf(object));
    return true;
  }
  // Shuts down this computer with no message and no delay, forcing programs to close and
  // restarting. The flag is not reset again, so a late event from the first request still counts.
  if (InitiateSystemShutdownExA(nullptr, nullptr, 0, TRUE, TRUE, reason) == FALSE) {
    logReboot(object, kErrorLevel,
              "%s: software reboot could not be initiated with InitiateSystemShutdownEx, last error = 0x%08X",
              nameOf(object), GetLastError());
    return false;
  }
  if (shutdownSeenInTime(state)) {
    logReboot(object, kInfoLevel, "%s: software reboot initiated with ExitWindowsEx / InitiateSystemShutdownEx",
              nameOf(object));
    return true;
  }
  logReboot(object, kErrorLevel,
            "%s: software reboot could not be initiated with ExitWindowsEx / InitiateSystemShutdownEx", nameOf(object));
  return false;
}

}  // namespace

// Combines the input desktop's name with whether a user is logged on: 1 is the logon desktop or an
// unreadable name without a user, 3 the same with a user, 2 the normal desktop and 4 the screen
// saver, both with a user, and 0 anything else. If WinSta0 cannot be opened or entered, the name
// stays empty and the result is 1.
int getDesktopState() {
  bool loggedOn = false;
  std::string name;
  const HWINSTA original = GetProcessWindowStation();
  const HWINSTA station = OpenWindowStationA("WinSta0", FALSE, MAXIMUM_ALLOWED);
  if (station != 0 && SetProcessWindowStation(station) != FALSE) {
    loggedOn = userLoggedOn(station);
    name = inputDesktopName();
    // The switch affects the whole process, so it is undone at once; the station also cannot be
    // closed while the process is using it.
    SetProcessWindowStation(original);
  }
  if (station != 0) CloseWindowStation(station);
  if (name.empty() || name == "Winlogon") return loggedOn ? 3 : 1;
  if (name == "Default" && loggedOn) return 2;
  if (name == "Screen-saver" && loggedOn) return 4;
  return 0;
}

// Concurrent callers are served one after the other, since they share one shutdown flag; a second
// caller waits and then makes its own request. A JError is logged and becomes false.
bool softwareReboot(int kind, const JTraceableObject* object) {
  try {
    RebootState& state = rebootState();
    JAutoLock hold(state.lock);
    return reboot(state, kind, object);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}
