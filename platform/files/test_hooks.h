// test_hooks.h - seams for the file layer's tests: calls waiting on a file, FIFOs, and a
// file-size limit that makes writes run out of room.
//
// Product code never includes this header. The layer keeps no state of its own that outlives
// a test: its tables live in the registry store (reset with the registry's hooks) and its open
// files only as long as their handles.
#pragma once

#include <cstdint>
#include <string>

namespace kvtest {

// The transfers that are waiting right now for a FIFO or device to become ready.
int blockedFileCalls();

// Makes a FIFO at the Linux path `path`. Returns 0 or an errno value.
int makeFifo(const std::string& path);

// For its lifetime, no file of the process may grow past `bytes` (RLIMIT_FSIZE), and the signal
// that the limit raises is ignored, so a write past it fails as on a full disk. The destructor
// puts back the previous limit and signal disposition.
// Thread safety: the limit and the signal disposition are process-wide.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  // Whether the limit took effect.
  bool active() const { return limited; }

 private:
  bool limited = false;
  uint64_t previousSoft = 0;
  uint64_t previousHard = 0;
  void (*previousHandler)(int) = nullptr;
};

}  // namespace kvtest
