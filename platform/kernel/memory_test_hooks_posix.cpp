// memory_test_hooks_posix.cpp - the resident figures from /proc/self/status.
#include "platform/kernel/memory_test_hooks.h"

#include <fstream>
#include <string>

namespace kvtest {

namespace {

// The figure of `field` ("VmRSS:") in bytes; 0 when absent.
uint64_t statusFigure(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string name; status >> name;) {
    if (name == field) {
      uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

uint64_t residentBytes() { return statusFigure("VmRSS:"); }

uint64_t peakResidentBytes() { return statusFigure("VmHWM:"); }

bool resetPeakResidentBytes() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace kvtest
