// computername.cpp - the DNS host name from the node name, and its test seam.
#include "platform/kernel/computername.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/computername_internal.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/kernel/text/widetext.h"

namespace kvkernel {
namespace {

// Produces the host name in two steps: nodeName picks the source, and GetComputerNameExW cuts,
// converts and copies it. This shared state lets tests replace the node name or inject an error,
// and its mutex covers both fields, since hooks and queries may run on different threads.
struct ComputerNameState {
  std::mutex mutex;
  std::optional<std::string> nodeName;  // a test's node name in place of the kernel's
  DWORD failure = ERROR_SUCCESS;
};

ComputerNameState& computerNameState() {
  static ComputerNameState state;
  return state;
}

// The node name, or an empty optional with the last error set.
std::optional<std::string> nodeName() {
  auto& state = computerNameState();
  {
    std::lock_guard hold(state.mutex);
    // Checked before the forced name, so an injected error wins when a test has set both.
    if (state.failure != ERROR_SUCCESS) {
      SetLastError(state.failure);
      return std::nullopt;
    }
    if (state.nodeName) return state.nodeName;
  }
  std::string name;
  if (const int error = queryNodeName(name); error != 0) {
    SetLastErrorFromErrno(error);
    return std::nullopt;
  }
  return name;
}

}  // namespace
}  // namespace kvkernel

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  if (format != ComputerNameDnsHostname || size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<std::string> node = kvkernel::nodeName();
  if (!node) return FALSE;
  // Without a '.', find gives npos and substr keeps the whole name; "pc7.lab" becomes "pc7", whose
  // length 3 needs a buffer of 4 WCHARs.
  const std::u16string name = kvkernel::utf16FromUtf8(node->substr(0, node->find('.')));
  const auto length = static_cast<DWORD>(name.size());
  if (buffer == nullptr || *size < length + 1) {
    *size = length + 1;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[length] = 0;
  *size = length;
  return TRUE;
}

void kvtest::forceNodeName(const char* name) {
  auto& state = kvkernel::computerNameState();
  std::lock_guard hold(state.mutex);
  state.nodeName = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

// The error stays in force for later queries until ERROR_SUCCESS is stored here.
void kvtest::failComputerNameQuery(DWORD error) {
  auto& state = kvkernel::computerNameState();
  std::lock_guard hold(state.mutex);
  state.failure = error;
}
