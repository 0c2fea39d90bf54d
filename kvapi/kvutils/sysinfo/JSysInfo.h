// JSysInfo.h - the processes of the computer and its memory, the active desktop, and the
// software reboot.
//
// A JSysInfo answers from a process table that it rebuilds from the native process query: which
// process has a name, a process's name, handle count, memory use and thread count, and totals
// over all processes. Every query except getCurrentPid, getTotalMemory and getAvailableMemory
// rebuilds the table; a query by pid rebuilds it twice (once to check the pid, once to read the
// entry), so a process that ends in between is reported as invalid.
//
// Errors: every query raises JTextError (thrown by pointer) with the texts given below; each
// caught error on the way is logged with "Exception CATCH" and deleted first. The memory figures
// raise JSysError.
//
// Thread safety: a JSysInfo serves one thread at a time. getDesktopState may run on any thread;
// softwareReboot calls are serialised by a process-wide lock.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"
#include "platform/kernel/base/types.h"

class JTraceableObject;

class JSysInfo {
 public:
  // The description of one process; travels over RPC as "JSysInfo::ProcessInfo" with the five
  // members below (the numbers as 64-bit integers). Reading leaves a missing member as it was.
  class ProcessInfo : public JRPCObject {
   public:
    ProcessInfo();

    void serialise(JRPCSerialisation& serialisation) const override;
    void deserialise(JRPCDeserialisation& deserialisation, bool nested) override;

    std::string ProcessName;      // image name
    uint32_t MemoryUsage = 0;     // working set in bytes
    uint32_t MaxMemoryUsage = 0;  // peak working set in bytes
    uint32_t HandleCount = 0;
    uint32_t ThreadCount = 0;
  };

  // Opens the process token (adjust privileges and query) and enables SeDebugPrivilege on it,
  // ignoring the outcome.
  JSysInfo();
  virtual ~JSysInfo();
  JSysInfo(const JSysInfo&) = delete;
  JSysInfo& operator=(const JSysInfo&) = delete;

  // The lowest pid whose image name equals `name` exactly. Raises "JSysInfo::getPidFromProcessName
  // - updateProcessesList() failed\n" or "JSysInfo::getPidFromProcessName - Couldn't find process
  // named <name>".
  uint32_t getPidFromProcessName(const std::string& name);
  // Raises "JSysInfo::getProcessNameFromPid - failed\n".
  std::string getProcessNameFromPid(uint32_t pid);
  // The pids and names in the order of the native answer. Raise
  // "JSysInfo::getRunningProcessesAs<Pids|Strings> - updateProcessesList() failed\n".
  std::list<uint32_t> getRunningProcessesAsPids();
  std::vector<std::string> getRunningProcessesAsStrings();
  uint32_t getCurrentPid();

  // By pid: raise "JSysInfo::get<Field> - invalid Pid <pid>\n". By name: raise
  // "JSysInfo::get<Field> - invalid Processname <name>".
  uint32_t getHandleCount(uint32_t pid);
  uint32_t getMemoryUsage(uint32_t pid);
  uint32_t getThreadCount(uint32_t pid);
  uint32_t getHandleCount(const std::string& name);
  uint32_t getMemoryUsage(const std::string& name);
  uint32_t getThreadCount(const std::string& name);

  // Sums over one snapshot of all processes. Raise "JSysInfo::getTotal<Field> -
  // updateProcessesList() failed\n".
  uint32_t getTotalHandleCount();
  uint32_t getTotalThreadCount();
  uint64_t getTotalMemoryUsage();

  // The commit limit and what is left of it. Raise JSysError "JSysInfo::getTotalMemory()" and
  // "JSysInfo::getAvailableMemory()" with the system's last error.
  uint64_t getTotalMemory();
  uint64_t getAvailableMemory();

 private:
  // Asks the native query into `buffer`, from 2000 bytes doubling while it is too small.
  // Raises JNtDllError "NtQuerySystemInformation".
  void loadPidTable();
  // Rebuilds the pid list and the table from a new answer; a pid that appears twice keeps its
  // first description. Raises "JSysInfo::updateProcessesList() - loadPidTable() failed".
  void updateProcessesList();
  // Rebuilds, then checks that `pid` is in the list. Raises "JSysInfo::IsValidPid - Pid <pid>
  // not found in pid list".
  void IsValidPid(uint32_t pid);
  // Raises "JSysInfo::getProcessInfo - checkValidPid failed\n".
  ProcessInfo getProcessInfo(uint32_t pid);
  // Raises "JSysInfo::<caller> - updateProcessesList() failed\n".
  void updateFor(const char* caller);
  template <class Field>
  Field fieldOfPid(uint32_t pid, Field ProcessInfo::*field, const std::string& failure);
  template <class Field>
  Field fieldOfName(const std::string& name, Field ProcessInfo::*field, const char* failure);
  template <class Total, class Field>
  Total total(Field ProcessInfo::*field, const char* caller);

  std::vector<uint64_t> buffer;  // the last answer; 8-byte words keep its records aligned
  HANDLE token = 0;
  std::list<uint32_t> pids;
  jrpc_map<uint32_t, ProcessInfo> processes;
};

// Which desktop receives input: 1 the logon screen without a user, 3 the logon screen with one,
// 2 a user's normal desktop ("Default"), 4 the screen saver, 0 anything else.
int getDesktopState();

// Reboots the computer, holding a process-wide lock for the whole call:
// 1. with `object` and bit 0x40000 (TRACE_NETWORK) in its trace mask, traces "Initiating
//    software reboot.";
// 2. enables SeShutdownPrivilege on the process token; when that fails (the token cannot be
//    opened, the privilege looked up, or the token does not hold it) returns false at once;
// 3. asks ExitWindowsEx to reboot (force if hung on the user's normal desktop, desktop state 2;
//    force otherwise) with the reason of `kind`: 0 planned hardware installation 0x80010002,
//    1 unstable application 0x00040006, 3 application 0x00040000, any other 0;
// 4. waits up to 30 s for the system's shutdown event (a console control handler installed once
//    per process), then asks InitiateSystemShutdownEx (this computer, no delay, applications
//    forced closed, reboot) and waits up to 30 s again.
// Returns true once the shutdown event arrived, false when a request failed or no event came.
// Every outcome is logged on `object`'s behalf, its name first (ERROR for failures, INFO for
// success); without an object nothing is logged. Raises nothing.
bool softwareReboot(int kind, const JTraceableObject* object);
