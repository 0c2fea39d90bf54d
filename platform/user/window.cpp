// window.cpp - creating and destroying windows, the default procedure and the window values.
#include "platform/user/window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/widetext.h"
#include "platform/kernel/thread.h"
#include "platform/user/UserState.h"
#include "platform/user/messages.h"
#include "platform/user/messages_internal.h"
#include "platform/user/screen.h"

namespace {

using kvuser::UserState;
using kvuser::Window;

// Keeps the life of a window from creation to removal, and reads and writes its stored values.
// Creation picks a class, inserts a record into the shared table under the state's lock, then
// sends the creation messages with the lock released, so a window procedure can refuse or destroy
// the window midway. Destruction marks a whole family first, sends its messages, and removes the
// records from the leaves up. Each class counts its windows, raised and lowered here, and the A
// and W entry points meet in shared helpers.
std::shared_ptr<kvuser::WindowClass> findClass(UserState& state, std::u16string_view name, HINSTANCE instance) {
  std::shared_ptr<kvuser::WindowClass> any;
  for (const auto& candidate : state.classes) {
    if (!kvuser::sameName(candidate->name, name)) continue;
    if (candidate->instance == instance) return candidate;
    if (!any) any = candidate;
  }
  return any;
}

// Holds both encodings of the names, because whether the class is wide is known only after the
// lookup. The create structures point into these strings, so the object must outlive the creation
// messages.
struct Creation {
  std::u16string className;
  std::u16string windowName;
  std::string narrowClass;
  std::string narrowWindow;
};

// `hwnd` and its descendants, each parent before its children. REQUIRES: the state's lock.
std::vector<HWND> familyOf(UserState& state, HWND hwnd) {
  std::vector<HWND> family{hwnd};
  // Walks by index because the list grows during the loop and push_back may move its storage. A
  // window A with child B, whose child is D, yields A, B, D.
  for (size_t i = 0; i < family.size(); ++i) {
    const HWND parent = family[i];
    for (const HWND child : kvuser::windowsWhere(state, [parent](const Window& w) { return w.parent == parent; }))
      family.push_back(child);
  }
  return family;
}

// DestroyWindow; without `sendDestroy` only WM_NCDESTROY reaches the windows.
BOOL destroyFamily(HWND hwnd, bool sendDestroy) {
  UserState& state = kvuser::userState();
  const std::shared_ptr<kvuser::MessageQueue> own = kvuser::currentQueue();
  std::vector<HWND> family;
  HWND top = 0;  // the parent, whose picture loses the window
  {
    std::lock_guard hold(state.mutex);
    Window* const window = state.windows.find(hwnd);
    if (window == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Queues stand for threads here: a window whose queue is not the caller's belongs to another
    // thread.
    if (window->queue != own) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A nested call, such as one made from a WM_DESTROY handler, ends here, so the messages are
    // not sent twice.
    if (window->destroying) return TRUE;
    family = familyOf(state, hwnd);
    // Marks every member under the same lock that gathered them, before any message goes out. The
    // lookups cannot fail while that lock is held.
    for (const HWND member : family) state.windows.find(member)->destroying = true;
    top = window->parent;
  }
  // From here on the lock is free, since window procedures may call functions that take it
  // themselves.
  kvuser::windowChanged(hwnd);  // a destroying window is no longer shown
  if (sendDestroy)
    for (const HWND member : family) kvuser::callWindowProc(member, WM_DESTROY, 0, 0);
  // Reversing the parent-first list puts children before their parents: A, B, D is taken down as
  // D, B, A.
  for (auto member = family.rbegin(); member != family.rend(); ++member) {
    kvuser::callWindowProc(*member, WM_NCDESTROY, 0, 0);
    std::shared_ptr<kvuser::MessageQueue> queue;
    {
      std::lock_guard hold(state.mutex);
      // Looks the record up again, because the procedure ran without the lock and no earlier
      // pointer can be relied on.
      Window* const window = state.windows.find(*member);
      if (window == nullptr) continue;
      queue = window->queue;
      // Balances the increment in createWindow; a class cannot be unregistered until this count is
      // back to 0.
      --window->windowClass->windows;
      state.windows.remove(*member);
    }
    // Uses the queue pointer copied above, as the record that held it is gone by now.
    queue->forgetWindow(*member);
  }
  if (top != 0) kvuser::windowPainted(top);
  return TRUE;
}

HWND createWindow(DWORD exStyle, const Creation& names, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param) {
  // Only x is tested, and y falls with it: a default x with y 40 places the window at 0, 0. Width
  // and height work the same way.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  // Must be read before `parent` is reset to 0 below, which would lose the difference from a
  // top-level window.
  const bool messageOnly = parent == HWND_MESSAGE;
  const std::shared_ptr<kvuser::MessageQueue> queue = kvuser::currentQueue();
  UserState& state = kvuser::userState();
  HWND hwnd = 0;
  bool unicode = false;
  {
    std::lock_guard hold(state.mutex);
    const std::shared_ptr<kvuser::WindowClass> windowClass = findClass(state, names.className, instance);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    if (messageOnly) {
      parent = 0;
      style &= ~WS_VISIBLE;
    } else if (parent != 0 && state.windows.find(parent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Stores edges rather than a size, and a negative size counts as 0: x 10 with width -5 gives
    // left and right both 10.
    Window window{0,
                  windowClass,
                  queue,
                  windowClass->proc,
                  parent,
                  messageOnly,
                  style,
                  exStyle,
                  RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)},
                  0,
                  static_cast<LONG_PTR>(menu),
                  instance};
    hwnd = state.windows.insert(std::move(window));
    if (hwnd == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    // The handle exists only after the insertion, so the record learns its own handle here, still
    // under the lock.
    state.windows.find(hwnd)->self = hwnd;
    state.windows.find(hwnd)->title = names.windowName;
    if ((style & WS_VISIBLE) != 0) kvuser::markShown(*state.windows.find(hwnd));
    ++windowClass->windows;
    unicode = windowClass->unicode;
  }
  // The fields follow the order of CREATESTRUCT, with height before width and y before x. Parent
  // and style are the adjusted values, so a message-only window reports parent 0 and no
  // WS_VISIBLE.
  CREATESTRUCTW wide{param,
                     instance,
                     menu,
                     parent,
                     height,
                     width,
                     y,
                     x,
                     static_cast<LONG>(style),
                     names.windowName.c_str(),
                     names.className.c_str(),
                     exStyle};
  CREATESTRUCTA narrow{param,
                       instance,
                       menu,
                       parent,
                       height,
                       width,
                       y,
                       x,
                       static_cast<LONG>(style),
                       names.narrowWindow.c_str(),
                       names.narrowClass.c_str(),
                       exStyle};
  // Both structures live on this stack frame, so the address is good only while the creation
  // messages are being handled.
  const LPARAM create = unicode ? reinterpret_cast<LPARAM>(&wide) : reinterpret_cast<LPARAM>(&narrow);
  if (kvuser::callWindowProc(hwnd, WM_NCCREATE, 0, create) == FALSE) {
    // WM_CREATE has not been sent yet, so the window leaves with WM_NCDESTROY alone.
    destroyFamily(hwnd, false);
    return 0;
  }
  if (kvuser::callWindowProc(hwnd, WM_CREATE, 0, create) == -1) {
    // The procedure has seen WM_CREATE by now, so the full teardown with WM_DESTROY applies.
    DestroyWindow(hwnd);
    return 0;
  }
  // A handler may have destroyed the window during WM_CREATE or WM_SIZE, so its existence is
  // tested before and after this message, and a dead handle is never returned.
  if (IsWindow(hwnd)) kvuser::callWindowProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  if (!IsWindow(hwnd)) return 0;
  if ((style & WS_VISIBLE) != 0) kvuser::windowChanged(hwnd);
  return hwnd;
}

LONG_PTR getLong(HWND hwnd, int index) {
  LONG_PTR value = 0;
  bool known = true;
  const bool found = kvuser::withWindow(hwnd, [&](const Window& w) {
    switch (index) {
      case GWLP_USERDATA: value = w.userData; break;
      case GWLP_WNDPROC: value = reinterpret_cast<LONG_PTR>(w.proc); break;
      case GWLP_HINSTANCE: value = static_cast<LONG_PTR>(w.instance); break;
      case GWLP_HWNDPARENT: value = static_cast<LONG_PTR>(w.parent); break;
      case GWLP_ID: value = w.id; break;
      case GWL_STYLE: value = static_cast<LONG_PTR>(w.style); break;
      case GWL_EXSTYLE: value = static_cast<LONG_PTR>(w.exStyle); break;
      default: known = false;
    }
  });
  // Sets the index error only when the window was found, so it does not replace the error of an
  // unknown window.
  if (found && !known) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value) {
  LONG_PTR previous = 0;
  bool known = true;
  const bool found = kvuser::withWindow(hwnd, [&](Window& w) {
    switch (index) {
      case GWLP_USERDATA: previous = std::exchange(w.userData, value); break;
      case GWLP_WNDPROC:
        // A null procedure is refused and the current one stays in place; the caller gets
        // ERROR_INVALID_INDEX, as for an unknown index.
        if (value == 0) {
          known = false;
          break;
        }
        previous = reinterpret_cast<LONG_PTR>(std::exchange(w.proc, reinterpret_cast<WNDPROC>(value)));
        break;
      case GWLP_ID: previous = std::exchange(w.id, value); break;
      case GWL_STYLE: previous = std::exchange(w.style, static_cast<DWORD>(value)); break;
      case GWL_EXSTYLE: previous = std::exchange(w.exStyle, static_cast<DWORD>(value)); break;
      default: known = false;
    }
  });
  if (!found) return 0;
  // Runs after the callback has returned. Of the values set here, only the style triggers this
  // notification.
  if (known && index == GWL_STYLE) kvuser::windowChanged(hwnd);
  // Clearing the error on success lets a caller tell a previous value of 0 from a failure.
  SetLastError(known ? ERROR_SUCCESS : ERROR_INVALID_INDEX);
  return known ? previous : 0;
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (className == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  // Keeps the caller's narrow text beside its UTF-16 conversion; a null window name becomes an
  // empty title.
  const Creation names{kvkernel::utf16FromUtf8(className),
                       windowName != nullptr ? kvkernel::utf16FromUtf8(windowName) : std::u16string(), className,
                       windowName != nullptr ? windowName : ""};
  return createWindow(exStyle, names, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (className == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  const std::u16string wideName = windowName != nullptr ? std::u16string(windowName) : std::u16string();
  const Creation names{className, wideName, kvkernel::utf8FromUtf16(className), kvkernel::utf8FromUtf16(wideName)};
  return createWindow(exStyle, names, style, x, y, width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND hwnd) { return destroyFamily(hwnd, true); }

BOOL IsWindow(HWND hwnd) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  return state.windows.find(hwnd) != nullptr ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  DWORD thread = 0;
  // The owning thread is read from the window's queue; for an unknown window *processId is left
  // untouched.
  if (!kvuser::withWindow(hwnd, [&](const Window& w) { thread = w.queue->threadId(); })) return 0;
  if (processId != nullptr) *processId = GetCurrentProcessId();
  return thread;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // One procedure can serve both forms because the default handling reads neither wParam nor
  // lParam.
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    // createWindow takes FALSE as a refusal, so a procedure that passes this message on depends on
    // TRUE.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: return 0;
  }
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return getLong(hwnd, index); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return getLong(hwnd, index); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return setLong(hwnd, index, value); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return setLong(hwnd, index, value); }
