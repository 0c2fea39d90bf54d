// ChildProcess.h - a program started by a test as a second process, and waited for.
//
// The child shares the test's standard handles. Nothing here stops a child: a test ends its
// peers through their own protocol, and the destructor only waits (bounded) for the end.
// Waits are bounded in real time, whatever time scale the test has set.
//
// Thread safety: one thread uses a ChildProcess.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel/process.h"
#include "platform/win32.h"

class ChildProcess {
 public:
  // Starts `commandLine` (the program first). Fails the current test when the start fails;
  // started() then says false.
  explicit ChildProcess(const std::string& commandLine);
  // Waits up to 5 s for the end, then closes the handles.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return info.hProcess != INVALID_HANDLE_VALUE; }
  // The exit code once the child has ended within `boundMs`; none while it still runs.
  std::optional<DWORD> waitForExit(int boundMs);

 private:
  PROCESS_INFORMATION info{INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, 0, 0};
};
