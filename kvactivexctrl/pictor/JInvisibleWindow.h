// JInvisibleWindow.h - a hidden top-level message window owned by an object, through which
// worker threads reach the thread that created it.
//
// The owner derives from it and overrides messageHook. The window belongs to a class of its own,
// named from the current time and the object's address ("XKV_%.16I64x_%.8x_INVISIBLE_WINDOW"),
// so that every object and every library instance registers a distinct class. Its procedure
// answers WM_NCCREATE with 1, WM_CREATE and WM_ACTIVATEAPP with 0, gives WM_CLOSE and WM_DESTROY
// the default processing and offers every other message to the hook: handled gives 0, not
// handled the default processing.
//
// Kept header-only so that every control library that needs a hidden window compiles it in.
//
// Thread safety: create and destroy on the owning thread; postMessage from any thread, also
// while the window is being destroyed (a message to a window that is gone is dropped).
#pragma once

#include <atomic>
#include <cstdio>

#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"

class JInvisibleWindow {
 public:
  JInvisibleWindow() = default;
  virtual ~JInvisibleWindow() { destroy(); }
  JInvisibleWindow(const JInvisibleWindow&) = delete;
  JInvisibleWindow& operator=(const JInvisibleWindow&) = delete;

  // Registers the class and creates the window in the calling thread. A null `procedure` means
  // windowProc with this object as the creation parameter; a null `className` a generated name.
  // Returns the window, 0 when the class or the window could not be made.
  HWND create(HINSTANCE instance, WNDPROC procedure = nullptr, void* parameter = nullptr,
              const char* className = nullptr) {
    if (className == nullptr) {
      std::snprintf(generatedName, sizeof generatedName, "XKV_%.16llx_%.8x_INVISIBLE_WINDOW",
                    static_cast<unsigned long long>(JTime::now().value),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
      className = generatedName;
    } else {
      std::snprintf(generatedName, sizeof generatedName, "%s", className);
    }
    classInstance = instance;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure != nullptr ? procedure : &windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = generatedName;
    if (RegisterClassExA(&windowClass) == 0) return 0;
    registered = true;
    void* const createParameter = procedure != nullptr ? parameter : this;
    const HWND created = CreateWindowExA(0, generatedName, nullptr, 0, 0, 0, 0, 0, 0, 0, instance, createParameter);
    if (created != 0) SetWindowLongPtrA(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window.store(created);
    return created;
  }

  // Destroys the window (its queued messages are dropped) and unregisters the class.
  void destroy() {
    const HWND old = window.exchange(0);
    if (old != 0) {
      SetWindowLongPtrA(old, GWLP_USERDATA, 0);
      DestroyWindow(old);
    }
    if (registered) UnregisterClassA(generatedName, classInstance);
    registered = false;
  }

  HWND hwnd() const { return window.load(); }

  // Both do nothing and return 0 when there is no window.
  LRESULT sendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND target = window.load();
    return target != 0 ? SendMessageA(target, message, wParam, lParam) : 0;
  }
  BOOL postMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND target = window.load();
    return target != 0 ? PostMessageA(target, message, wParam, lParam) : FALSE;
  }

 protected:
  // The owner's handling of one message; non-zero when handled. The default handles nothing.
  virtual BOOL messageHook(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }

 private:
  static LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_NCCREATE: return 1;
      case WM_CREATE:
      case WM_ACTIVATEAPP: return 0;
      case WM_DESTROY:
      case WM_CLOSE: return DefWindowProcA(hwnd, message, wParam, lParam);
      default: break;
    }
    auto* const self = reinterpret_cast<JInvisibleWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return 0;
    return self->messageHook(message, wParam, lParam) ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
  }

  std::atomic<HWND> window{0};
  HINSTANCE classInstance = 0;
  bool registered = false;
  char generatedName[256] = {};
};
