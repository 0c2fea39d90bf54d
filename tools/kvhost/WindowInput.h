// WindowInput.h - input for a control's window, posted as the messages the system posts for it.
//
// A click is WM_MOUSEMOVE, then the button's down and up messages; a double click adds the
// button's WM_xBUTTONDBLCLK and a second up. Mouse messages carry the point in client
// coordinates and MK_ flags of the button held and of Shift and Ctrl; WM_MOUSEWHEEL carries the
// point in screen coordinates and the delta in the high word of wParam. A key is WM_KEYDOWN
// then WM_KEYUP; a character is WM_CHAR. Dropped files go as WM_DROPFILES with a drop handle to
// the window, or to its nearest ancestor, that accepts files (WS_EX_ACCEPTFILES).
//
// Thread safety: any thread; the window's own thread handles the messages in its loop.
#pragma once

#include <string>
#include <vector>

#include "platform/user/usertypes.h"

enum class MouseButton { Left, Right, Middle };

struct MousePoint {
  int x = 0;
  int y = 0;
  bool shift = false;
  bool ctrl = false;
};

void postClick(HWND window, const MousePoint& point, MouseButton button, bool doubleClick);
void postMouseMove(HWND window, const MousePoint& point);
void postWheel(HWND window, const MousePoint& point, int delta);
void postKey(HWND window, UINT virtualKey);
void postCharacter(HWND window, UINT code);
// False when neither the window nor an ancestor accepts files.
bool postDrop(HWND window, int x, int y, const std::vector<std::u16string>& files);
