// CKVActiveXComponent_Input.cpp - keyboard, mouse and drop messages turned into events, and the
// members DragAcceptFiles and ShowCursor.
#include <cstdint>
#include <string>

#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/shlobj.h"
#include "platform/user/cursorcount.h"
#include "platform/user/shellapi.h"

namespace {

// This size includes the terminator, so a dropped name or a shortcut target holds at most 259
// characters.
constexpr UINT kNameCapacity = 260;

// A name whose text after its last "." is "lnk" (any case).
bool isShortcut(const std::u16string& name) {
  // Only the last dot counts, and the remainder must be exactly the dot plus three letters:
  // "a.lnk" has size 5 and its dot at 1, and 5 - 1 = 4.
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || name.size() - dot != 4) return false;
  const char16_t* const expected = u"lnk";
  for (size_t i = 0; i < 3; ++i) {
    char16_t c = name[dot + 1 + i];
    // Folding by hand touches ASCII letters only, so the result doesn't depend on the locale.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != expected[i]) return false;
  }
  return true;
}

// The shortcut's target in its short form; `name` itself when any step fails.
std::u16string resolveShortcut(HWND owner, const std::u16string& name) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return name;
  // From here on each failing step falls through to the releases with the original name still in
  // place.
  std::u16string result = name;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    char16_t target[kNameCapacity] = {};
    // The order matters: Load reads the .lnk file, Resolve then finds its target, and GetPath
    // returns it. GetPath is compared with S_OK because it answers S_FALSE, also a success code,
    // when the link has no path.
    if (SUCCEEDED(file->Load(name.c_str(), 0)) && SUCCEEDED(link->Resolve(owner, 0)) &&
        link->GetPath(target, static_cast<int>(kNameCapacity), nullptr, SLGP_SHORTPATH) == S_OK)
      result = target;
    file->Release();
  }
  link->Release();
  return result;
}

}  // namespace

void CKVActiveXComponent::OnKey(UINT message, WPARAM wParam) {
  if (freezeEvents != 0) return;
  // The low byte is sign-extended, so 0x41 is reported as 65 and 0xE9 as -23.
  const SHORT key = static_cast<SHORT>(static_cast<int8_t>(wParam & 0xFF));
  if (message == WM_CHAR) {
    Fire_Char(key);
  } else if (message == WM_KEYDOWN) {
    Fire_KeyDown(key);
  } else {
    Fire_KeyUp(key);
  }
}

void CKVActiveXComponent::OnSysKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Default handling runs first and even while events are frozen, since the system's own Alt-key
  // behaviour, such as opening menus, depends on it.
  DefWindowProcA(hwnd, message, wParam, lParam);
  if (freezeEvents != 0) return;
  const SHORT key = static_cast<SHORT>(wParam & 0xFFFF);
  if (message == WM_SYSKEYDOWN) {
    Fire_SysKeyDown(key);
  } else {
    Fire_SysKeyUp(key);
  }
}

void CKVActiveXComponent::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (freezeEvents != 0) return;
  const SHORT flags = static_cast<SHORT>(wParam & 0xFFFF);
  // The two halves of lParam hold the position: 0x00640032 gives x = 50 and y = 100.
  const LONG x = static_cast<LONG>(lParam & 0xFFFF);
  const LONG y = static_cast<LONG>((lParam >> 16) & 0xFFFF);
  switch (message) {
    case WM_LBUTTONDBLCLK: Fire_LButtonDblClk(flags, x, y); break;
    case WM_LBUTTONDOWN: Fire_LButtonDown(flags, x, y); break;
    case WM_LBUTTONUP: Fire_LButtonUp(flags, x, y); break;
    case WM_MBUTTONDBLCLK: Fire_MButtonDblClk(flags, x, y); break;
    case WM_MBUTTONDOWN: Fire_MButtonDown(flags, x, y); break;
    case WM_MBUTTONUP: Fire_MButtonUp(flags, x, y); break;
    case WM_RBUTTONDBLCLK: Fire_RButtonDblClk(flags, x, y); break;
    case WM_RBUTTONDOWN: Fire_RButtonDown(flags, x, y); break;
    case WM_RBUTTONUP: Fire_RButtonUp(flags, x, y); break;
    // The high word of wParam is the wheel movement. The cast to SHORT keeps its sign, so 0xFF88
    // is reported as -120.
    case WM_MOUSEWHEEL: Fire_MouseWheel(flags, x, y, static_cast<SHORT>((wParam >> 16) & 0xFFFF)); break;
    case WM_MOUSEMOVE: Fire_MouseMove(flags, x, y); break;
    default: break;
  }
}

void CKVActiveXComponent::OnDropFiles(WPARAM wParam) {
  const HDROP drop = static_cast<HDROP>(wParam);
  // A frozen control reports nothing, but the drop handle is its to release all the same.
  if (freezeEvents != 0) {
    DragFinish(drop);
    return;
  }
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  const LONG count = static_cast<LONG>(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
  POINT point = {0, 0};
  DragQueryPoint(drop, &point);
  for (LONG i = 0; i < count; ++i) {
    char16_t buffer[kNameCapacity] = {};
    DragQueryFileW(drop, static_cast<UINT>(i), buffer, kNameCapacity);
    std::u16string name = buffer;
    if (isShortcut(name)) name = resolveShortcut(controlWindow, name);
    // The string belongs to this loop and is freed once the event returns. Each file gets its own
    // event, with the same count and drop point and its own zero-based index.
    BSTR text = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    Fire_DropFiles(count, i, text, point.x, point.y);
    SysFreeString(text);
  }
  DragFinish(drop);
}

HRESULT CKVActiveXComponent::DragAcceptFiles(LONG bAccept, LONG* pWasAccepted) {
  // The caller receives the state from before this call, so it must be read before the field
  // changes; a null pointer is accepted.
  if (pWasAccepted != nullptr) *pWasAccepted = dragAcceptFiles ? 1 : 0;
  const bool accept = bAccept != 0;
  if (accept != dragAcceptFiles) {
    dragAcceptFiles = accept;
    // Without the leading :: the name would resolve to this member instead of the Windows
    // function. With no window yet, only the field records the wish.
    if (controlWindow != 0) ::DragAcceptFiles(controlWindow, accept ? TRUE : FALSE);
  }
  return S_OK;
}

HRESULT CKVActiveXComponent::ShowCursor(LONG bShow) {
  // The field keeps the last request only, while Windows keeps a counter that each call moves by
  // one: after two hiding calls it takes two showing calls to undo them.
  cursorShown = bShow != 0;
  ::ShowCursor(bShow != 0 ? TRUE : FALSE);
  return S_OK;
}
