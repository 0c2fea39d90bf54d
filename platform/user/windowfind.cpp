// windowfind.cpp - FindWindowA over the window table.
#include "platform/user/windowfind.h"

#include <string>

#include "platform/kernel/text/widetext.h"
#include "platform/user/UserState.h"

// Searches the window table under the state's lock for a top-level window matching the given class
// and title, where a null argument matches anything. Names are converted to UTF-16 first, because
// records store them that way.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  const std::u16string wantedClass = className == nullptr ? std::u16string() : kvkernel::utf16FromUtf8(className);
  const std::u16string wantedName = windowName == nullptr ? std::u16string() : kvkernel::utf16FromUtf8(windowName);
  kvuser::UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  return state.windows.findIf([&](const kvuser::Window& w) {
    if (w.parent != 0 || w.messageOnly || w.destroying) return false;
    // Class names compare without regard to ASCII case, whereas the title below must match
    // exactly.
    if (className != nullptr && !kvuser::sameName(w.windowClass->name, wantedClass)) return false;
    return windowName == nullptr || w.title == wantedName;
  });
}
