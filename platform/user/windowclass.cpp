// windowclass.cpp - registering and unregistering window classes.
#include <algorithm>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/widetext.h"
#include "platform/user/UserState.h"
#include "platform/user/window.h"

namespace {

using kvuser::UserState;
using kvuser::WindowClass;

// Keeps the shared list of window classes that window creation searches. The A and W entry points
// validate the caller's structure, convert the name so that both encodings are stored, and meet in
// one template that checks for duplicates and appends the class. Removal looks up the same pair of
// instance and name, and refuses while windows still use the class. Both run under the state's
// lock.
template <class WndClass>
ATOM registerClass(const WndClass* wc, std::u16string name, std::string narrowName, bool unicode) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  for (const auto& existing : state.classes) {
    // Only the pair of instance and name must be unique; another module may register the same
    // name.
    if (existing->instance == wc->hInstance && kvuser::sameName(existing->name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // Atom 0 means failure to the caller, so once the counter stands at 0 no further class is
  // registered.
  if (state.nextAtom == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const ATOM atom = state.nextAtom++;
  // Windows share ownership of this object with the list, and reach the class through that
  // pointer.
  state.classes.push_back(
      std::make_shared<WindowClass>(WindowClass{wc->hInstance, std::move(name), std::move(narrowName), wc->style,
                                                wc->lpfnWndProc, unicode, wc->hCursor, wc->hbrBackground, atom}));
  return atom;
}

template <class WndClass>
bool validClass(const WndClass* wc) {
  // The null test has to come first, as the later ones read through the pointer. cbSize is
  // compared with the size of the form actually passed.
  if (wc == nullptr || wc->cbSize != sizeof(WndClass) || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      wc->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

BOOL unregisterClass(std::u16string_view name, HINSTANCE instance) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  const auto found = std::find_if(state.classes.begin(), state.classes.end(), [&](const auto& c) {
    return c->instance == instance && kvuser::sameName(c->name, name);
  });
  if (found == state.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Creation raises this count under the same lock, so no window can appear between the test and
  // the erase.
  if ((*found)->windows != 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  state.classes.erase(found);
  return TRUE;
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // Must precede the conversion, which reads the class name.
  if (!validClass(wc)) return 0;
  return registerClass(wc, kvkernel::utf16FromUtf8(wc->lpszClassName), wc->lpszClassName, false);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!validClass(wc)) return 0;
  const std::u16string name(wc->lpszClassName);
  return registerClass(wc, name, kvkernel::utf8FromUtf16(name), true);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  return className == nullptr ? unregisterClass(u"", instance)
                              : unregisterClass(kvkernel::utf16FromUtf8(className), instance);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  return unregisterClass(className == nullptr ? u"" : className, instance);
}
