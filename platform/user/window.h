// window.h - window classes and windows: creation and destruction, the window procedure and user
// data, visibility, position, size and parent.
//
// A window is a record with a procedure, a rectangle in its parent's client coordinates (a
// top-level window's in screen coordinates), a parent, styles and user data. Its client area is
// its whole rectangle (no frame, no caption); its pixels are the drawing layer's. On a real
// display (screen.h) every visible top-level window also shows as a real window.
// A class is registered per module instance: two modules may each register a class of the same
// name. Class names compare without regard to ASCII case. A window made with the parent
// HWND_MESSAGE is a message-only window: it is never visible and has no parent.
// Messages a call sends (WM_NCCREATE, WM_CREATE, WM_SIZE, WM_DESTROY, WM_NCDESTROY) reach the
// window procedure on the window's own thread (SendMessage rules, messages.h).
//
// Thread safety: any thread. DestroyWindow acts only on windows of the calling thread.
#pragma once

#include "platform/user/usertypes.h"

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
inline constexpr HWND HWND_MESSAGE = 0xFFFFFFFDu;
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;
inline constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;

// GetWindowLongPtr / SetWindowLongPtr indexes.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// ShowWindow commands: SW_HIDE hides, every other one shows.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// SetWindowPos flags; the Z order is not kept, so SWP_NOZORDER and the insert-after window change
// nothing.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

struct WNDCLASSEXA {
  UINT cbSize;  // sizeof(WNDCLASSEXA)
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
struct WNDCLASSEXW {
  UINT cbSize;  // sizeof(WNDCLASSEXW)
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// What WM_NCCREATE and WM_CREATE carry in lParam; the A form for classes registered with
// RegisterClassExA, the W form for RegisterClassExW.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Registers a class. Returns its atom, or 0 with ERROR_INVALID_PARAMETER (a null class, wrong
// cbSize, no procedure or no name) or ERROR_CLASS_ALREADY_EXISTS (the module instance has a class
// of that name).
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of it exist.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a window of the class `className` of module `instance` (else of any module) owned by
// the calling thread. CW_USEDEFAULT in x or width reads as 0. Sends WM_NCCREATE (FALSE refuses
// the window), then WM_CREATE (-1 refuses it; it is destroyed with WM_DESTROY), then WM_SIZE
// with the client size. Returns 0 with ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_WINDOW_HANDLE
// (an unknown parent) or, when refused, ERROR_SUCCESS unchanged.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window and then to each of its descendants, WM_NCDESTROY to each
// (descendants first), kills their timers and drops their queued messages. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for an unknown window, ERROR_ACCESS_DENIED for another thread's.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The thread that owns `hwnd` (0 for an unknown window); *processId (may be null) gets this
// process's id.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// DefWindowProc: WM_NCCREATE answers TRUE, WM_CLOSE destroys the window, every other message 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The value at `index` (GWLP_USERDATA, GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT, GWLP_ID,
// GWL_STYLE, GWL_EXSTYLE); 0 with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Sets the value at `index` (all but GWLP_HINSTANCE and GWLP_HWNDPARENT) and returns the previous
// one; the last error is cleared on success, so a previous value 0 reads apart from a failure.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Shows or hides (WS_VISIBLE); returns whether the window was visible before. A window that
// becomes visible here, by SetWindowPos's SWP_SHOWWINDOW or by being created with WS_VISIBLE is
// marked whole for painting (InvalidateRect with an erase), as on the real system.
BOOL ShowWindow(HWND hwnd, int command);
// TRUE when the window and all its ancestors are visible.
BOOL IsWindowVisible(HWND hwnd);
// Repaints now what InvalidateRect marked (paint.h): WM_ERASEBKGND when an erase is pending, then
// WM_PAINT while an area is invalid, both sent. TRUE for a window, FALSE with
// ERROR_INVALID_WINDOW_HANDLE otherwise.
BOOL UpdateWindow(HWND hwnd);
// Moves and sizes the window (parent's client coordinates); a size change sends WM_SIZE.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// As MoveWindow, keeping the position with SWP_NOMOVE and the size with SWP_NOSIZE; shows or
// hides with SWP_SHOWWINDOW / SWP_HIDEWINDOW.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// (0, 0, width, height).
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Makes `newParent` (0: none) the parent and returns the previous one; 0 with
// ERROR_INVALID_WINDOW_HANDLE for an unknown window or parent, ERROR_INVALID_PARAMETER for the
// window itself or one beneath it.
// The position is kept as it is, now in the new parent's coordinates.
HWND SetParent(HWND hwnd, HWND newParent);
// The parent, 0 for a top-level or message-only window.
HWND GetParent(HWND hwnd);
