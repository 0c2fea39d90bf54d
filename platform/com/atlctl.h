// atlctl.h - CComControl<T>: a windowed control, its window and its property-change
// notifications.
//
// The control window belongs to a window class registered once per control class in the
// module's instance; its procedure hands every message to T::ProcessWindowMessage (the
// control's message map), which a control writes as
//
//   BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD map) {
//     if (message == WM_SIZE) { ...; result = 0; return TRUE; }
//     return CComControl<CLink>::ProcessWindowMessage(hwnd, message, wParam, lParam, result, map);
//   }
//
// Unhandled messages go to the default window procedure. The base handles WM_SETFOCUS and
// WM_KILLFOCUS (telling the site's IOleControlSite) and WM_MOUSEACTIVATE (activating the
// control's user interface). FireOnRequestEdit and FireOnChanged reach the sinks of T's
// IPropertyNotifySinkCP, when T has one.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include <string>
#include <type_traits>

#include "platform/com/atlcom.h"
#include "platform/com/atlconnpoint.h"
#include "platform/com/atlctlbase.h"
#include "platform/com/atlextent.h"
#include "platform/com/atlpropmap.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

inline constexpr LRESULT MA_ACTIVATE = 1;

template <class T>
class CComControl : public CComControlBase {
 public:
  // A window still alive is destroyed without reaching the control, which is already gone.
  ~CComControl() override {
    if (controlWindow == 0) return;
    SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
    DestroyWindow(controlWindow);
  }

  // S_OK when every property-change sink allows editing `dispid` (or there is none), else
  // S_FALSE.
  HRESULT FireOnRequestEdit(DISPID dispid) {
    HRESULT result = S_OK;
    eachNotifySink([&](IPropertyNotifySink* sink) {
      if (sink->OnRequestEdit(dispid) == S_FALSE) result = S_FALSE;
    });
    return result;
  }
  HRESULT FireOnChanged(DISPID dispid) {
    eachNotifySink([&](IPropertyNotifySink* sink) { sink->OnChanged(dispid); });
    return S_OK;
  }

  // The base part of the message map.
  BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD) {
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
      IOleControlSite* site = nullptr;
      if (clientSite != nullptr &&
          SUCCEEDED(clientSite->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&site)))) {
        site->OnFocus(message == WM_SETFOCUS);
        site->Release();
      }
      result = 0;
      return TRUE;
    }
    if (message == WM_MOUSEACTIVATE) {
      InPlaceActivate(OLEIVERB_UIACTIVATE);
      result = MA_ACTIVATE;
      return TRUE;
    }
    return FALSE;
  }

  // The class name of T's control windows.
  static const std::u16string& windowClassName() {
    static const std::u16string name = [] {
      std::u16string text = u"KvControl_";
      for (char c : std::to_string(reinterpret_cast<uintptr_t>(&windowProc))) text += static_cast<char16_t>(c);
      return text;
    }();
    return name;
  }

 protected:
  HWND createControlWindow(HWND parent, const RECT& position) override {
    const HINSTANCE instance = kvcom::thisLibraryModule != nullptr ? kvcom::thisLibraryModule->GetModuleInstance() : 0;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = windowClassName().c_str();
    RegisterClassExW(&windowClass);  // a class already registered is the one wanted
    return CreateWindowExW(0, windowClassName().c_str(), nullptr, T::controlWindowStyle, position.left, position.top,
                           position.right - position.left, position.bottom - position.top, parent, 0, instance,
                           static_cast<T*>(this));
  }
  IUnknown* controlIdentity() override { return T::ComMap::identity(static_cast<T*>(this)); }

 private:
  static LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    T* const self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCCREATE) self->controlWindow = hwnd;
    LRESULT result = 0;
    const BOOL handled = self->ProcessWindowMessage(hwnd, message, wParam, lParam, result, 0);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (self->controlWindow == hwnd) self->controlWindow = 0;
    }
    return handled ? result : DefWindowProcW(hwnd, message, wParam, lParam);
  }

  template <class Call>
  void eachNotifySink(Call call) {
    if constexpr (std::is_base_of_v<IPropertyNotifySinkCP<T>, T>) {
      auto& point = static_cast<IPropertyNotifySinkCP<T>&>(*static_cast<T*>(this));
      const int slots = point.sinkSlotCount();
      for (int i = 0; i < slots; ++i) {
        IUnknown* const sink = point.getAt(i);
        if (sink == nullptr) continue;
        call(static_cast<IPropertyNotifySink*>(sink));
        sink->Release();
      }
    }
  }
};

namespace kvcom {

template <class T>
void* extentWidthOf(void* object) {
  return &static_cast<T*>(object)->sizeExtent.cx;
}
template <class T>
void* extentHeightOf(void* object) {
  return &static_cast<T*>(object)->sizeExtent.cy;
}
// The property-map entries of a control's extent, "_cx" and "_cy" (HIMETRIC, VT_UI4).
template <class T>
constexpr PropertyMapEntry extentWidthProperty() {
  return {u"_cx", DISPID_UNKNOWN, nullptr, VT_UI4, &extentWidthOf<T>};
}
template <class T>
constexpr PropertyMapEntry extentHeightProperty() {
  return {u"_cy", DISPID_UNKNOWN, nullptr, VT_UI4, &extentHeightOf<T>};
}

}  // namespace kvcom
