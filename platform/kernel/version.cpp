// version.cpp - the version answer and its test seam.
#include "platform/kernel/version.h"

#include <mutex>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace kvkernel {
namespace {

constexpr OSVERSIONINFOA kTargetVersion = {sizeof(OSVERSIONINFOA), 5, 1, 0, VER_PLATFORM_WIN32_NT, ""};

// The answer and the injected failure share one mutex, so a query never sees a half-written
// answer.
struct VersionState {
  std::mutex mutex;
  OSVERSIONINFOA answer = kTargetVersion;
  DWORD failure = ERROR_SUCCESS;
};

VersionState& versionState() {
  static VersionState state;
  return state;
}

}  // namespace
}  // namespace kvkernel

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the exact size is accepted, and it is checked before anything is written to the caller's
  // structure.
  if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto& state = kvkernel::versionState();
  std::lock_guard hold(state.mutex);
  if (state.failure != ERROR_SUCCESS) {
    SetLastError(state.failure);
    return FALSE;
  }
  *info = state.answer;
  return TRUE;
}

void kvtest::forceVersion(const OSVERSIONINFOA* answer) {
  auto& state = kvkernel::versionState();
  std::lock_guard hold(state.mutex);
  // Null restores the default answer. An injected failure stays in force, since `failure` is
  // separate.
  state.answer = answer != nullptr ? *answer : kvkernel::kTargetVersion;
  // The size is set here whatever the test passed, so a caller can reuse the filled structure for
  // another query.
  state.answer.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
}

void kvtest::failVersionQuery(DWORD error) {
  auto& state = kvkernel::versionState();
  std::lock_guard hold(state.mutex);
  // ERROR_SUCCESS ends the injected failure.
  state.failure = error;
}
