// sysinfo_test_hooks.h - seams for tests only: the answers of the version, computer-name,
// process, memory, token, desktop and shutdown services.
//
// Product code never includes this header. Each service keeps its state in one object;
// resetSystemSimulation puts every one back to its defaults (the real version is NT 5.1, the real
// node name, /proc, a token holding every privilege with none enabled, a user logged on to
// "Default", every shutdown refused) and cancels shutdown events not yet delivered. The console
// control handlers stay installed. Open station, desktop and kernel handles stay open.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/kernel/base/types.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_internal.h"
#include "platform/kernel/version.h"

namespace kvtest {

void resetSystemSimulation();

// GetVersionExA answers a copy of `*answer` (its size field aside); null returns to NT 5.1.
void forceVersion(const OSVERSIONINFOA* answer);
// Every call fails with `error` from now on; ERROR_SUCCESS answers again.
void failVersionQuery(DWORD error);

// The node name GetComputerNameExW reads in place of the kernel's; null returns to the kernel's.
void forceNodeName(const char* name);
void failComputerNameQuery(DWORD error);

// NtQuerySystemInformation reports the list `source` returns on each call, in its order, in
// place of /proc (no process 0 is added); an empty function returns to /proc.
// REQUIRES: `source` returns at least one process.
void setProcessSource(std::function<std::vector<kvkernel::ProcessFigures>()> source);
// Every query fails with `status` from now on; STATUS_SUCCESS answers again.
void failProcessQuery(NTSTATUS status);
// GlobalMemoryStatusEx answers these figures in place of /proc/meminfo until reset.
void forceMemoryStatus(ULONGLONG totalPageFile, ULONGLONG availPageFile);
void failMemoryStatus(DWORD error);

enum class TokenCall { OpenProcessToken, LookupPrivilegeValue, AdjustTokenPrivileges };
void failTokenCall(TokenCall call, DWORD error);
// A privilege that is not held cannot be enabled (AdjustTokenPrivileges: ERROR_NOT_ALL_ASSIGNED);
// taking it away disables it.
void setPrivilegeHeld(const char* name, bool held);
bool privilegeEnabled(const char* name);

enum class DesktopCall { OpenWindowStation, SetProcessWindowStation, OpenInputDesktop, GetUserObjectInformation };
// Whether a user is logged on, and the name of the input desktop from the next OpenInputDesktop.
void setDesktop(bool loggedOn, const char* inputDesktopName);
void failDesktopCall(DesktopCall call, DWORD error);
// Station and desktop handles opened and not yet closed (the process's own station not counted).
size_t openUserObjectCount();

enum class ShutdownCall { ExitWindowsEx, InitiateSystemShutdownEx };
enum class ShutdownOutcome {
  Refuse,           // FALSE with the given error
  AcceptSilently,   // TRUE, and nothing follows
  AcceptAndSignal,  // TRUE, then CTRL_SHUTDOWN_EVENT to the handlers after `delayMs` (wait clock)
};
void setShutdownOutcome(ShutdownCall call, ShutdownOutcome outcome, DWORD delayMs = 0,
                        DWORD error = ERROR_ACCESS_DENIED);

struct ShutdownRequest {
  ShutdownCall call;
  DWORD flags;  // ExitWindowsEx
  DWORD reason;
  DWORD timeout;         // InitiateSystemShutdownEx
  bool forceAppsClosed;  // InitiateSystemShutdownEx
  bool reboot;           // InitiateSystemShutdownEx
  bool accepted;
};
// Every request since the last reset, refused ones included, in order.
std::vector<ShutdownRequest> shutdownRequests();

}  // namespace kvtest
