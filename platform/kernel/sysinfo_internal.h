// sysinfo_internal.h - what the simulated system services share inside the layer: the native
// process and memory figures behind sysinfo.h, the token's privileges that the shutdown checks,
// and the resets of resetSystemSimulation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/base/types.h"

namespace kvkernel {

struct ProcessFigures {
  DWORD pid;
  std::string imageName;  // UTF-8; empty for none
  ULONG handleCount;
  uint64_t workingSet;
  uint64_t peakWorkingSet;
  ULONG threadCount;
};

// Every process in /proc (a process that ends while it is read is left out). Returns 0 or the
// errno value of listing /proc.
int readProcesses(std::vector<ProcessFigures>& out);
// CommitLimit and Committed_AS of /proc/meminfo in bytes. Returns 0 or an errno value (EINVAL
// when a figure is missing).
int readCommitFigures(uint64_t& limit, uint64_t& committed);

// Whether privilege `name` is enabled in the process token.
bool privilegeEnabled(const char* name);

void resetTokenState();
void resetDesktopState();
void resetShutdownState();

}  // namespace kvkernel
