// pointerinput.h - real mouse and keyboard input turned into the system's window messages.
//
// Mouse messages go to the window holding the capture (input.h), else to the deepest visible
// window of the top-level window's family under the pointer, with the point in that window's
// client coordinates. A second press of a button within the double-click time, on the same
// window and within two pixels of the first, is a WM_xBUTTONDBLCLK when the window's class has
// CS_DBLCLKS. The wheel's WM_MOUSEWHEEL carries the pointer in screen coordinates. Key messages
// and their WM_CHAR go to the top-level window (the layer keeps no keyboard focus); Alt makes
// them WM_SYSKEYDOWN / WM_SYSKEYUP. Every message is posted.
//
// Thread safety: one router per input thread.
#pragma once

#include <string_view>

#include "platform/user/usertypes.h"

namespace kvuser {

enum class MouseButton { left, right, middle };

class InputRouter {
 public:
  // The pointer moved to `client` of top-level window `top`; `keys` holds MK_ flags.
  void move(HWND top, POINT client, WPARAM keys);
  // `button` went down or up at `client` at `timeMs` (milliseconds of any steady clock); the
  // message's flags hold `keys` with that button's flag set or cleared.
  void button(HWND top, POINT client, MouseButton button, bool down, WPARAM keys, DWORD timeMs);
  // The wheel turned `steps` notches (positive away from the user).
  void wheel(HWND top, POINT client, int steps, WPARAM keys);
  // A key went down (`repeat`: held down) or up; `scanCode` as the keyboard gives it.
  void key(HWND top, WPARAM virtualKey, UINT scanCode, bool down, bool repeat, bool alt);
  // Typed text: one WM_CHAR per UTF-16 unit.
  void text(HWND top, std::u16string_view typed);

 private:
  struct Press {
    HWND hwnd = 0;
    MouseButton button = MouseButton::left;
    DWORD timeMs = 0;
    POINT at{};
  };
  Press lastPress{};
};

// The deepest visible window of `top`'s family under `client` (`top` itself when no child is),
// and the point in its client coordinates in *local; 0 when `top` is not a window.
HWND windowUnder(HWND top, POINT client, POINT* local);

}  // namespace kvuser
