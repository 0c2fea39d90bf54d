// sysinfo.cpp - the process records of the native query, the memory status, and their seams.
#include "platform/kernel/sysinfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_internal.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/kernel/text/widetext.h"

namespace kvkernel {
namespace {

// Must be a power of two, because aligned() builds its mask from it.
constexpr size_t kRecordAlignment = 8;

// Rounds up to a multiple of 8: 10 becomes 17, masked to 16, while 16 becomes 23 and is masked
// back to 16.
size_t aligned(size_t bytes) { return (bytes + kRecordAlignment - 1) & ~(kRecordAlignment - 1); }

// The overrides set by tests, with `mutex` guarding them all. A set failure takes precedence over
// set figures, and those over /proc.
struct SysInfoState {
  std::mutex mutex;
  std::function<std::vector<ProcessFigures>()> processSource;  // a test's list in place of /proc
  NTSTATUS processFailure = STATUS_SUCCESS;
  std::optional<MEMORYSTATUSEX> memory;  // a test's figures in place of /proc/meminfo
  DWORD memoryFailure = ERROR_SUCCESS;
};

SysInfoState& sysInfoState() {
  static SysInfoState state;
  return state;
}

// The processes the query reports, or the status of its failure.
NTSTATUS currentProcesses(std::vector<ProcessFigures>& out) {
  // Copied under the lock but called after it is released, so a source may use the functions that
  // set this state without deadlocking.
  std::function<std::vector<ProcessFigures>()> source;
  {
    auto& state = sysInfoState();
    std::lock_guard hold(state.mutex);
    if (state.processFailure != STATUS_SUCCESS) return state.processFailure;
    source = state.processSource;
  }
  if (source) {
    // A test's list is reported as it is; no record for process 0 is put in front.
    out = source();
    return STATUS_SUCCESS;
  }
  // The record for process 0 goes in before the read, so that it stays at the front.
  out.assign(1, ProcessFigures{0, "", 0, 0, 0, 0});
  return readProcesses(out) == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// The records of `processes`, laid out as the query returns them, into `buffer` (when given).
// Returns the bytes they take.
size_t writeRecords(const std::vector<ProcessFigures>& processes, BYTE* buffer) {
  // Runs once without a buffer to measure and once with it to write. The offsets are computed the
  // same way in both passes, so the measured size is exactly what gets written.
  const size_t recordBytes = aligned(sizeof(SYSTEM_PROCESS_INFORMATION));
  size_t offset = 0;
  for (size_t i = 0; i < processes.size(); ++i) {
    const ProcessFigures& process = processes[i];
    const std::u16string name = utf16FromUtf8(process.imageName);
    const size_t nameBytes = name.size() * sizeof(WCHAR);
    // An unnamed process takes the bare record. The name "init" adds 4 units and a terminator, 10
    // bytes, rounded up to 16 so that the next record stays aligned.
    const size_t size = recordBytes + (name.empty() ? 0 : aligned(nameBytes + sizeof(WCHAR)));
    if (buffer != nullptr) {
      auto* record = reinterpret_cast<SYSTEM_PROCESS_INFORMATION*>(buffer + offset);
      *record = {};
      // The distance to the next record equals this record's size, name included; 0 tells a reader
      // walking the list to stop.
      record->NextEntryOffset = i + 1 < processes.size() ? static_cast<ULONG>(size) : 0;
      // Without a name, ImageName keeps the zero lengths and null Buffer from the clearing above.
      if (!name.empty()) {
        auto* text = reinterpret_cast<WCHAR*>(buffer + offset + recordBytes);
        std::memcpy(text, name.c_str(), nameBytes + sizeof(WCHAR));
        // Length leaves the terminator out and MaximumLength includes it: 8 and 10 for "init".
        record->ImageName = {static_cast<USHORT>(nameBytes), static_cast<USHORT>(nameBytes + sizeof(WCHAR)), text};
      }
      record->UniqueProcessId = process.pid;
      record->HandleCount = process.handleCount;
      record->WorkingSetSize = process.workingSet;
      record->PeakWorkingSetSize = process.peakWorkingSet;
      record->NumberOfThreads = process.threadCount;
    }
    offset += size;
  }
  return offset;
}

}  // namespace
}  // namespace kvkernel

NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS informationClass, LPVOID buffer, ULONG length,
                                  ULONG* returnLength) {
  using namespace kvkernel;
  if (informationClass != SystemProcessInformation) return STATUS_INVALID_INFO_CLASS;
  // Both passes use this one snapshot. Listing the processes again for the second could yield more
  // records than were measured and overrun the buffer.
  std::vector<ProcessFigures> processes;
  if (const NTSTATUS status = currentProcesses(processes); status != STATUS_SUCCESS) return status;
  const size_t needed = writeRecords(processes, nullptr);
  // Set on success and on a length mismatch alike, so a caller can ask with a null buffer,
  // allocate and call again. The earlier returns leave it untouched.
  if (returnLength != nullptr) *returnLength = static_cast<ULONG>(needed);
  if (buffer == nullptr || needed > length) return STATUS_INFO_LENGTH_MISMATCH;
  writeRecords(processes, static_cast<BYTE*>(buffer));
  return STATUS_SUCCESS;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  using namespace kvkernel;
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    auto& state = sysInfoState();
    std::lock_guard hold(state.mutex);
    if (state.memoryFailure != ERROR_SUCCESS) {
      SetLastError(state.memoryFailure);
      return FALSE;
    }
    if (state.memory) {
      *status = *state.memory;
      return TRUE;
    }
  }
  // /proc is read without holding the lock, which protects only the test overrides.
  uint64_t limit = 0;
  uint64_t committed = 0;
  if (const int error = readCommitFigures(limit, committed); error != 0) {
    SetLastErrorFromErrno(error);
    return FALSE;
  }
  status->ullTotalPageFile = limit;
  // The figures are unsigned, so a plain subtraction would wrap when overcommitted: limit 100 with
  // 120 committed gives 0 here, not a huge number.
  status->ullAvailPageFile = limit > committed ? limit - committed : 0;
  return TRUE;
}

// An empty `source` brings back the processes of /proc.
void kvtest::setProcessSource(std::function<std::vector<kvkernel::ProcessFigures>()> source) {
  auto& state = kvkernel::sysInfoState();
  std::lock_guard hold(state.mutex);
  state.processSource = std::move(source);
}

// Lasts until it is called with STATUS_SUCCESS or the simulation is reset.
void kvtest::failProcessQuery(NTSTATUS status) {
  auto& state = kvkernel::sysInfoState();
  std::lock_guard hold(state.mutex);
  state.processFailure = status;
}

void kvtest::forceMemoryStatus(ULONGLONG totalPageFile, ULONGLONG availPageFile) {
  auto& state = kvkernel::sysInfoState();
  std::lock_guard hold(state.mutex);
  // `dwLength` is filled in because GlobalMemoryStatusEx copies the whole structure over the
  // caller's.
  state.memory = MEMORYSTATUSEX{sizeof(MEMORYSTATUSEX), totalPageFile, availPageFile};
}

void kvtest::failMemoryStatus(DWORD error) {
  auto& state = kvkernel::sysInfoState();
  std::lock_guard hold(state.mutex);
  state.memoryFailure = error;
}

// Puts back the defaults of the simulated parts one after another, each under its own lock, so a
// concurrent caller may see some already reset and others not.
void kvtest::resetSystemSimulation() {
  forceVersion(nullptr);
  failVersionQuery(ERROR_SUCCESS);
  forceNodeName(nullptr);
  failComputerNameQuery(ERROR_SUCCESS);
  {
    auto& state = kvkernel::sysInfoState();
    std::lock_guard hold(state.mutex);
    state.processSource = nullptr;
    state.processFailure = STATUS_SUCCESS;
    state.memory.reset();
    state.memoryFailure = ERROR_SUCCESS;
  }
  // The lock above is released by now. resetShutdownState() waits for running console handlers,
  // and one calling GlobalMemoryStatusEx would need that lock, so holding it here could deadlock.
  kvkernel::resetTokenState();
  kvkernel::resetDesktopState();
  kvkernel::resetShutdownState();
}
