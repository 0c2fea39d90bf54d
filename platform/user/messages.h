// messages.h - window messages and the per-thread message queue: posting, sending, retrieving and
// dispatching messages, and waits that wake for queued input.
//
// Every thread has a message queue, made on its first call here or when it creates a window.
// A window belongs to the thread that created it, and its messages are handled on that thread:
// PostMessage queues a message for that thread's loop; SendMessage calls the window procedure at
// once on the owning thread, or, from another thread, queues the call and blocks until the owner
// has handled it (the owner handles sent messages in GetMessage, PeekMessage, MsgWait... and while
// it is itself blocked in a SendMessage). Posted messages come out in the order they were posted;
// sent messages are handled before posted ones; WM_TIMER messages (timers.h) are made when nothing
// else is posted, and WM_QUIT comes after every posted message.
// When a thread ends, its windows go without messages, what it still had queued is dropped, and
// senders still waiting on it are released with the result 0.
//
// Thread safety: Post/Send/PostThreadMessage from any thread; the retrieving calls act on the
// calling thread's own queue.
#pragma once

#include "platform/user/usertypes.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Key and button state in the wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

inline constexpr WORD BN_CLICKED = 0;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr short WHEEL_DELTA = 120;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// MsgWaitForMultipleObjects input kinds; every kind wakes for any queued input here.
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// Queues the message for the thread that owns `hwnd`. FALSE with ERROR_INVALID_WINDOW_HANDLE when
// the window does not exist (a message to a destroyed window is dropped). `hwnd` 0 posts a thread
// message to the calling thread.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message without a window (MSG::hwnd 0) for thread `threadId`. FALSE with
// ERROR_INVALID_THREAD_ID when that thread has no queue.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure of `hwnd` on its thread and returns its result; blocks until the
// owner has handled it when called from another thread, handling messages sent to the calling
// thread meanwhile. 0 with ERROR_INVALID_WINDOW_HANDLE for an unknown window; 0 when the owner
// ends or destroys the window before handling it.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for a posted message that passes the filters and removes it into *msg: `hwnd` 0 takes
// any message of the thread, (HWND)-1 thread messages only, else messages of that window;
// `filterMin`..`filterMax` (both 0: any) bound the message number. Sent messages are handled
// while waiting. Returns 0 for WM_QUIT, -1 with ERROR_INVALID_WINDOW_HANDLE for an unknown
// filter window or ERROR_INVALID_PARAMETER for a null `msg`, else nonzero.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessage without waiting: handles sent messages, then returns TRUE with the first posted
// message that passes the filters (removed with PM_REMOVE), or FALSE when there is none.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Keys are not turned into characters here (there is no keyboard layout): returns TRUE for
// WM_KEYDOWN and WM_SYSKEYDOWN and posts nothing, FALSE for any other message.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd (the timer procedure for a WM_TIMER that carries one)
// and returns its result. 0 for a thread message and for a window that is gone or belongs to
// another thread.
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Makes GetMessage return 0 with WM_QUIT (wParam = `exitCode`) once the posted messages are
// handled.
void PostQuitMessage(int exitCode);

// As WaitForMultipleObjects (platform/kernel/sync.h), and also returns WAIT_OBJECT_0 + `count`
// when the calling thread's queue holds a message (posted, sent, a due timer or a quit) that it
// did not hold when the thread last retrieved from it; a sent message is not handled by the
// wait. `count` 0 waits for input alone.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask);
