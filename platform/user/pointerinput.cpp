// pointerinput.cpp - choosing the window for each input event and the message it gets.
#include "platform/user/pointerinput.h"

#include <cstdlib>

#include "platform/user/UserState.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/screen.h"
#include "platform/user/window.h"

namespace kvuser {

namespace {

constexpr LONG kDoubleClickSlop = 2;

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

LPARAM pointParam(POINT p) { return MAKELPARAM(static_cast<DWORD>(p.x), static_cast<DWORD>(p.y)); }

// The window that gets a mouse event at `client` of `top`, with the point in its coordinates.
HWND mouseTarget(HWND top, POINT client, POINT* local) {
  const HWND captured = GetCapture();
  if (captured == 0) return windowUnder(top, client, local);
  POINT at = client;
  ClientToScreen(top, &at);
  ScreenToClient(captured, &at);
  *local = at;
  return captured;
}

UINT buttonMessage(MouseButton button, bool down, bool doubleClick) {
  const UINT base = button == MouseButton::left    ? WM_LBUTTONDOWN
                    : button == MouseButton::right ? WM_RBUTTONDOWN
                                                   : WM_MBUTTONDOWN;
  return !down ? base + 1 : doubleClick ? base + 2 : base;
}

WPARAM buttonFlag(MouseButton button) {
  return button == MouseButton::left ? MK_LBUTTON : button == MouseButton::right ? MK_RBUTTON : MK_MBUTTON;
}

bool takesDoubleClicks(HWND hwnd) {
  bool takes = false;
  withWindow(hwnd, [&](const Window& w) { takes = (w.windowClass->style & CS_DBLCLKS) != 0; });
  return takes;
}

// The character a key makes without a layout's text: Enter, Backspace, Tab and Escape.
char16_t controlCharacter(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_RETURN: return u'\r';
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return u'\x1B';
    default: return 0;
  }
}

}  // namespace

HWND windowUnder(HWND top, POINT client, POINT* local) {
  const std::vector<FamilyMember> family = visibleFamily(top);
  if (family.empty()) return 0;
  const FamilyMember* under = &family.front();
  // Later members are deeper or over earlier siblings: the last one holding the point wins.
  for (const FamilyMember& member : family)
    if (contains(member.clip, client)) under = &member;
  *local = POINT{client.x - under->rect.left, client.y - under->rect.top};
  return under->hwnd;
}

void InputRouter::move(HWND top, POINT client, WPARAM keys) {
  POINT local{};
  if (const HWND target = mouseTarget(top, client, &local)) PostMessageW(target, WM_MOUSEMOVE, keys, pointParam(local));
}

void InputRouter::button(HWND top, POINT client, MouseButton button, bool down, WPARAM keys, DWORD timeMs) {
  POINT local{};
  const HWND target = mouseTarget(top, client, &local);
  if (target == 0) return;
  bool doubleClick = false;
  if (down) {
    doubleClick = lastPress.hwnd == target && lastPress.button == button &&
                  timeMs - lastPress.timeMs <= GetDoubleClickTime() &&
                  std::labs(local.x - lastPress.at.x) <= kDoubleClickSlop &&
                  std::labs(local.y - lastPress.at.y) <= kDoubleClickSlop && takesDoubleClicks(target);
    // A double click ends the pair: the next press starts a new one.
    lastPress = doubleClick ? Press{} : Press{target, button, timeMs, local};
  }
  // wParam tells the buttons held after the event.
  keys = down ? keys | buttonFlag(button) : keys & ~buttonFlag(button);
  PostMessageW(target, buttonMessage(button, down, doubleClick), keys, pointParam(local));
}

void InputRouter::wheel(HWND top, POINT client, int steps, WPARAM keys) {
  POINT local{};
  const HWND target = mouseTarget(top, client, &local);
  if (target == 0) return;
  POINT screen = local;
  ClientToScreen(target, &screen);
  PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<DWORD>(steps * WHEEL_DELTA)), pointParam(screen));
}

void InputRouter::key(HWND top, WPARAM virtualKey, UINT scanCode, bool down, bool repeat, bool alt) {
  LPARAM flags = 1 | static_cast<LPARAM>(scanCode & 0xFF) << 16;
  if (alt) flags |= LPARAM{1} << 29;
  if (repeat || !down) flags |= LPARAM{1} << 30;
  if (!down) flags |= LPARAM{1} << 31;
  const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostMessageW(top, message, virtualKey, flags);
  const char16_t control = down && !alt ? controlCharacter(virtualKey) : 0;
  if (control != 0) PostMessageW(top, WM_CHAR, control, flags);
}

void InputRouter::text(HWND top, std::u16string_view typed) {
  for (const char16_t unit : typed) PostMessageW(top, WM_CHAR, unit, 1);
}

}  // namespace kvuser
