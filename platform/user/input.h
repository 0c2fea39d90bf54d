// input.h - mouse and keyboard input: the mouse capture, the double-click time and the
// virtual-key codes of key messages (the MK_ flags of mouse messages are in messages.h).
//
// Input reaches windows only while a display is used (screen.h); without one these calls still
// keep their state. The capture is one for the process: the window that holds it gets every mouse
// message, in its own client coordinates, wherever the pointer is.
//
// Thread safety: any thread.
#pragma once

#include "platform/user/messages.h"
#include "platform/user/usertypes.h"

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_CONTROL = 0x11;
inline constexpr WPARAM VK_MENU = 0x12;
inline constexpr WPARAM VK_PAUSE = 0x13;
inline constexpr WPARAM VK_CAPITAL = 0x14;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_PRIOR = 0x21;
inline constexpr WPARAM VK_NEXT = 0x22;
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_INSERT = 0x2D;
inline constexpr WPARAM VK_DELETE = 0x2E;
inline constexpr WPARAM VK_NUMPAD0 = 0x60;
inline constexpr WPARAM VK_MULTIPLY = 0x6A;
inline constexpr WPARAM VK_ADD = 0x6B;
inline constexpr WPARAM VK_SUBTRACT = 0x6D;
inline constexpr WPARAM VK_DECIMAL = 0x6E;
inline constexpr WPARAM VK_DIVIDE = 0x6F;
inline constexpr WPARAM VK_F1 = 0x70;

// Gives the mouse capture to `hwnd` and returns the window that held it (0: none).
HWND SetCapture(HWND hwnd);
// Ends the capture; TRUE.
BOOL ReleaseCapture();
// The window holding the capture, 0 when none does (or it was destroyed).
HWND GetCapture();
// The longest time in milliseconds between two presses of a button that make a double click
// (500).
UINT GetDoubleClickTime();
