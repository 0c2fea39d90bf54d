// desktop.cpp - the simulated window station, its input desktop and their handle table.
#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/keytable_internal.h"
#include "platform/kernel/sysinfo_internal.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace kvkernel {
namespace {

// Simulates one window station and its input desktop in memory. Opening either stores a UserObject
// with its own copy of the name and returns the table key as the handle; the query, switch and
// close calls resolve that key through find, which also checks the kind. One mutex guards the
// table, the current station, the simulated user and the injected failures. The public functions
// and hooks take it first, so the methods of DesktopState expect it to be held already.
constexpr const char* kStationName = "WinSta0";
constexpr const char* kDefaultDesktop = "Default";
// The logged-on user's identifier: a security identifier's bytes, the same for every user.
constexpr BYTE kUserSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0};
// Keys are 2 mod 4, so that they never equal a kernel handle.
constexpr uint32_t kFirstKey = 2;
// Must stay a multiple of 4 to keep the remainder: 2, 6, 10 and so on.
constexpr uint32_t kKeyStep = 4;
constexpr uint32_t kLastKey = 0x7FFFFFFEu;
constexpr size_t kMaxObjects = 4096;
// Sizes the failures array, which is indexed by the DesktopCall value, so it must grow with that
// enumeration.
constexpr size_t kDesktopCallCount = 4;

enum class Kind { Station, Desktop, Any };

struct UserObject {
  bool station;
  std::string name;
};

struct DesktopState {
  std::mutex mutex;
  KeyTable<UserObject> objects{kFirstKey, kKeyStep, kLastKey, kMaxObjects};
  HWINSTA processStation = 0;  // made on first use; never closed
  HWINSTA currentStation = 0;
  bool loggedOn = true;
  std::string inputDesktop = kDefaultDesktop;
  DWORD failures[kDesktopCallCount] = {};

  // True when the call may go on; else false with its injected error set.
  bool passes(kvtest::DesktopCall call) {
    const DWORD failure = failures[static_cast<size_t>(call)];
    if (failure == ERROR_SUCCESS) return true;
    SetLastError(failure);
    return false;
  }

  // A new key for `object`, or 0 with ERROR_NOT_ENOUGH_MEMORY.
  uint32_t open(UserObject object) {
    const uint32_t key = objects.insert(std::move(object));
    if (key == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return key;
  }

  // A failed open leaves processStation at 0, so the next call tries again. Must not run after a
  // switch has been recorded in currentStation, as the first successful run overwrites it.
  void ensureProcessStation() {
    if (processStation != 0) return;
    processStation = open({true, kStationName});
    currentStation = processStation;
  }

  // The open object of `key` when it is of `kind`, else null with ERROR_INVALID_HANDLE.
  UserObject* find(uint32_t key, Kind kind) {
    UserObject* object = objects.find(key);
    // A desktop handle passed as a station, or the reverse, is refused just like an unknown key.
    if (object == nullptr || (kind != Kind::Any && object->station != (kind == Kind::Station))) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return object;
  }

  BOOL close(uint32_t key, Kind kind) {
    // The kind is checked before removal, so closing with the wrong function leaves the object
    // open.
    if (find(key, kind) == nullptr) return FALSE;
    objects.remove(key);
    return TRUE;
  }
};

DesktopState& desktopState() {
  static DesktopState state;
  return state;
}

// Copies `bytes` into the caller's buffer as GetUserObjectInformationA answers.
BOOL answer(const void* bytes, DWORD size, LPVOID info, DWORD length, LPDWORD lengthNeeded) {
  // Set before the size check, so a caller whose buffer is too small learns the size to retry
  // with.
  if (lengthNeeded != nullptr) *lengthNeeded = size;
  if (size > length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // An empty answer succeeds without touching `info`, which may then be null.
  if (size != 0) std::memcpy(info, bytes, size);
  return TRUE;
}

}  // namespace

// Restores only the simulated settings; open handles and the process's station choice survive.
void resetDesktopState() {
  auto& state = desktopState();
  std::lock_guard hold(state.mutex);
  state.loggedOn = true;
  state.inputDesktop = kDefaultDesktop;
  std::fill(std::begin(state.failures), std::end(state.failures), ERROR_SUCCESS);
}

}  // namespace kvkernel

HWINSTA GetProcessWindowStation() {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  state.ensureProcessStation();
  return state.currentStation;
}

HWINSTA OpenWindowStationA(LPCSTR name, BOOL, ACCESS_MASK) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  if (!state.passes(kvtest::DesktopCall::OpenWindowStation)) return 0;
  if (name == nullptr || std::strcmp(name, kvkernel::kStationName) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return state.open({true, name});
}

BOOL SetProcessWindowStation(HWINSTA station) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  if (!state.passes(kvtest::DesktopCall::SetProcessWindowStation)) return FALSE;
  if (state.find(station, kvkernel::Kind::Station) == nullptr) return FALSE;
  // Has to precede the assignment: if the process station were first made later, making it would
  // replace the station chosen here.
  state.ensureProcessStation();
  state.currentStation = station;
  return TRUE;
}

BOOL CloseWindowStation(HWINSTA station) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  // Before first use both fields are 0, so without the test for 0 a null handle would be reported
  // as busy instead of invalid. The original process station stays protected even after a switch
  // to another one.
  if (station != 0 && (station == state.currentStation || station == state.processStation)) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  return state.close(station, kvkernel::Kind::Station);
}

HDESK OpenInputDesktop(DWORD, BOOL, ACCESS_MASK) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  if (!state.passes(kvtest::DesktopCall::OpenInputDesktop)) return 0;
  // The name is copied now, so a later setDesktop does not rename handles that are already open.
  return state.open({false, state.inputDesktop});
}

BOOL CloseDesktop(HDESK desktop) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  return state.close(desktop, kvkernel::Kind::Desktop);
}

BOOL GetUserObjectInformationA(HANDLE object, int index, LPVOID info, DWORD length, LPDWORD lengthNeeded) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  if (!state.passes(kvtest::DesktopCall::GetUserObjectInformation)) return FALSE;
  const kvkernel::UserObject* found = state.find(object, kvkernel::Kind::Any);
  if (found == nullptr) return FALSE;
  if (index == UOI_NAME)
    return kvkernel::answer(found->name.c_str(), static_cast<DWORD>(found->name.size() + 1), info, length,
                            lengthNeeded);
  // With no user logged on the size is 0, which still succeeds; a desktop handle falls through to
  // the invalid-parameter error.
  if (index == UOI_USER_SID && found->station)
    return kvkernel::answer(kvkernel::kUserSid, state.loggedOn ? sizeof kvkernel::kUserSid : 0, info, length,
                            lengthNeeded);
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void kvtest::setDesktop(bool loggedOn, const char* inputDesktopName) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  // Takes effect at once for stations already open, because the flag is read at each query.
  state.loggedOn = loggedOn;
  state.inputDesktop = inputDesktopName != nullptr ? inputDesktopName : "";
}

// The call keeps failing with `error` until ERROR_SUCCESS is stored or the state is reset.
void kvtest::failDesktopCall(DesktopCall call, DWORD error) {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  state.failures[static_cast<size_t>(call)] = error;
}

size_t kvtest::openUserObjectCount() {
  auto& state = kvkernel::desktopState();
  std::lock_guard hold(state.mutex);
  // Leaves out the station that the process keeps for itself, so the count covers what callers
  // opened and have not closed.
  return state.objects.size() - (state.processStation != 0 ? 1 : 0);
}
