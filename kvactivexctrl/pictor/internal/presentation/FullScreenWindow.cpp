// FullScreenWindow.cpp - the full-screen window's class, creation and message handling.
#include "kvactivexctrl/pictor/internal/presentation/FullScreenWindow.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// Every fourth mouse move is forwarded: enough to follow the pointer without flooding the host.
constexpr int kMovesPerForward = 4;

// What the procedure remembers between messages. The client is borrowed, so it has to be detached
// before it is destroyed.
struct ProcedureState {
  FullScreenClient* client = nullptr;
  int moves = 0;
};

// Built on first use, so attached() can answer null before a window exists.
ProcedureState& state() {
  static ProcedureState procedureState;
  return procedureState;
}

// Button presses, releases, double clicks and the wheel form one numeric run; WM_MOUSEMOVE lies
// just below it and has its own case.
bool isForwardedMouseMessage(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MOUSEWHEEL; }

}  // namespace

namespace FullScreenWindow {

HWND create(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(0, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  // A second creation finds the class already registered, and that one error is accepted.
  if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
  return CreateWindowExA(WS_EX_TOPMOST | WS_EX_APPWINDOW, kClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, instance, nullptr);
}

LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ProcedureState& procedure = state();
  FullScreenClient* const client = procedure.client;
  switch (message) {
    // This runs inside CreateWindowExA and clears the client, so the attach message must come
    // after creation.
    case WM_CREATE: procedure = ProcedureState{}; return 0;
    // Without validation Windows would keep sending WM_PAINT.
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_CLOSE: return 0;
    case WM_ERASEBKGND:
      // The background is painted first so that the picture lands on top of it.
      DefWindowProcA(window, message, wParam, lParam);
      if (client != nullptr) client->refreshIfFree();
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      // The low byte is sign-extended, so 0xE9 arrives as -23; system keys keep their low 16 bits.
      if (client != nullptr) client->fireKey(message, static_cast<SHORT>(static_cast<int8_t>(wParam & 0xFF)));
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (client != nullptr) client->fireKey(message, static_cast<SHORT>(wParam & 0xFFFF));
      // Renaming the message keeps the default system-key actions, such as closing on Alt+F4, from
      // running.
      return DefWindowProcA(window, WM_CHAR, wParam, lParam);
    case WM_MOUSEMOVE:
      // Moves count only while a client is attached: three are dropped, the fourth is posted and
      // the count restarts.
      if (client != nullptr && ++procedure.moves >= kMovesPerForward) {
        PostMessageA(client->controlWindow(), message, wParam, lParam);
        procedure.moves = 0;
      }
      return 0;
    case kAttachMessage: procedure.client = reinterpret_cast<FullScreenClient*>(lParam); return 0;
    case kDetachMessage: procedure.client = nullptr; return 0;
    default:
      if (isForwardedMouseMessage(message)) {
        if (client != nullptr) PostMessageA(client->controlWindow(), message, wParam, lParam);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

FullScreenClient* attached() { return state().client; }

}  // namespace FullScreenWindow
