// security.cpp - the simulated process token.
#include "platform/kernel/security.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/handles_internal.h"
#include "platform/kernel/sysinfo_internal.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace kvkernel {
namespace {

// Simulates a process token with a fixed set of privileges. A caller opens a token handle, looks
// up a privilege's LUID by name and passes it back to switch the privilege on or off. The switches
// live in one shared state and not in the handle, so a change through one handle shows through
// all. The token calls also consult injected errors there, which lets tests make a chosen call
// fail. One mutex guards that state.
struct Privilege {
  const char* name;
  DWORD luid;
};

// The LUIDs are this table's own; callers get them from LookupPrivilegeValueA.
constexpr Privilege kPrivileges[] = {{SE_SHUTDOWN_NAME, 1}, {SE_DEBUG_NAME, 2}};
constexpr size_t kPrivilegeCount = std::size(kPrivileges);
// Sizes the array of injected errors, which is indexed by the TokenCall value, so every such value
// must be below it.
constexpr size_t kTokenCallCount = 3;

// The match is exact, including case; a null or unknown name gives null.
const Privilege* privilegeNamed(const char* name) {
  for (const Privilege& privilege : kPrivileges)
    if (name != nullptr && std::strcmp(privilege.name, name) == 0) return &privilege;
  return nullptr;
}

// Both halves must match, so a LUID with a non-zero high part is unknown even if its low part is 1
// or 2.
const Privilege* privilegeWith(const LUID& luid) {
  for (const Privilege& privilege : kPrivileges)
    if (luid.HighPart == 0 && luid.LowPart == privilege.luid) return &privilege;
  return nullptr;
}

// The process token's privileges, shared by every token handle.
struct TokenState {
  std::mutex mutex;
  // Says whether the token has the privilege at all; `enabled` says whether it is switched on.
  // Both run parallel to kPrivileges.
  bool held[kPrivilegeCount];
  bool enabled[kPrivilegeCount];
  DWORD failures[kTokenCallCount];

  TokenState() { reset(); }

  // Gives the starting state: everything held, nothing enabled, no injected errors. It takes no
  // lock itself, so callers other than the constructor must hold the mutex.
  void reset() {
    std::fill(std::begin(held), std::end(held), true);
    std::fill(std::begin(enabled), std::end(enabled), false);
    std::fill(std::begin(failures), std::end(failures), ERROR_SUCCESS);
  }

  // True when the call may go on; else false with its injected error set.
  bool passes(kvtest::TokenCall call) {
    // The caller holds the mutex. An injected error is not used up by reading it: the call keeps
    // failing until the error is replaced or the state is reset.
    const DWORD failure = failures[static_cast<size_t>(call)];
    if (failure == ERROR_SUCCESS) return true;
    SetLastError(failure);
    return false;
  }
};

TokenState& tokenState() {
  static TokenState state;
  return state;
}

// `privilege` must point into kPrivileges and not be null; its distance from the start is the
// index into `held` and `enabled`.
size_t indexOf(const Privilege* privilege) { return static_cast<size_t>(privilege - kPrivileges); }

class TokenObject final : public KernelObject {
 public:
  // The access asked for at opening is fixed for the object's life and is checked when privileges
  // are adjusted.
  explicit TokenObject(DWORD access) : KernelObject(ObjectKind::Token), access(access) {}
  const DWORD access;
};

}  // namespace

bool privilegeEnabled(const char* name) {
  const Privilege* privilege = privilegeNamed(name);
  auto& state = tokenState();
  std::lock_guard hold(state.mutex);
  // The null test must come first, because indexOf needs a real table entry.
  return privilege != nullptr && state.enabled[indexOf(privilege)];
}

void resetTokenState() {
  auto& state = tokenState();
  std::lock_guard hold(state.mutex);
  state.reset();
}

}  // namespace kvkernel

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  using namespace kvkernel;
  if (token == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    setInvalidHandleError();
    return FALSE;
  }
  {
    // The block releases the state's lock before the handle is opened.
    auto& state = tokenState();
    std::lock_guard hold(state.mutex);
    if (!state.passes(kvtest::TokenCall::OpenProcessToken)) return FALSE;
  }
  *token = openHandle(std::make_shared<TokenObject>(desiredAccess));
  return *token != 0 ? TRUE : FALSE;
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR name, LUID* luid) {
  using namespace kvkernel;
  if (luid == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    // The injected error is checked before the name, so it wins over ERROR_NO_SUCH_PRIVILEGE.
    auto& state = tokenState();
    std::lock_guard hold(state.mutex);
    if (!state.passes(kvtest::TokenCall::LookupPrivilegeValue)) return FALSE;
  }
  const Privilege* privilege = privilegeNamed(name);
  if (privilege == nullptr) {
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  *luid = {privilege->luid, 0};
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD,
                           TOKEN_PRIVILEGES* previousState, DWORD*) {
  using namespace kvkernel;
  const auto object = objectOf<TokenObject>(token, ObjectKind::Token);
  if (object == nullptr) return FALSE;
  // A null `newState` is accepted only with `disableAll`, which ignores it. Asking for the
  // previous state is refused.
  if (previousState != nullptr || (newState == nullptr && !disableAll)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((object->access & TOKEN_ADJUST_PRIVILEGES) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto& state = tokenState();
  std::lock_guard hold(state.mutex);
  if (!state.passes(kvtest::TokenCall::AdjustTokenPrivileges)) return FALSE;
  if (disableAll) {
    std::fill(std::begin(state.enabled), std::end(state.enabled), false);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // An entry that cannot be applied does not stop the others. With LUIDs 1 and 9 both set to
  // enabled, the first is switched on, the second is skipped, and the call returns TRUE with
  // ERROR_NOT_ALL_ASSIGNED, so callers have to look at the last error too.
  bool allAssigned = true;
  for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& change = newState->Privileges[i];
    const Privilege* privilege = privilegeWith(change.Luid);
    if (privilege == nullptr || !state.held[indexOf(privilege)]) {
      allAssigned = false;
      continue;
    }
    // An entry without the enabled attribute switches its privilege off; privileges not listed
    // keep their state.
    state.enabled[indexOf(privilege)] = (change.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

void kvtest::setPrivilegeHeld(const char* name, bool held) {
  using namespace kvkernel;
  const Privilege* privilege = privilegeNamed(name);
  if (privilege == nullptr) return;
  auto& state = tokenState();
  std::lock_guard hold(state.mutex);
  state.held[indexOf(privilege)] = held;
  // Keeps the rule that an enabled privilege is also held. Giving the privilege back later does
  // not enable it again.
  if (!held) state.enabled[indexOf(privilege)] = false;
}

void kvtest::failTokenCall(TokenCall call, DWORD error) {
  auto& state = kvkernel::tokenState();
  std::lock_guard hold(state.mutex);
  // Passing ERROR_SUCCESS removes the injected error.
  state.failures[static_cast<size_t>(call)] = error;
}

bool kvtest::privilegeEnabled(const char* name) { return kvkernel::privilegeEnabled(name); }
