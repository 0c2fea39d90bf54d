// atloleobject.h - the bases that site a control and activate it in place: IOleObjectImpl,
// IOleInPlaceObjectWindowlessImpl and IOleInPlaceActiveObjectImpl.
//
// Each is a base of a control class T that derives from CComControl<T> (atlctl.h) and runs the
// steps of CComControlBase. Members a control does not need answer E_NOTIMPL (monikers, verb
// enumeration, data initialisation, colour schemes, drop targets).
//
// Thread safety: the control's apartment thread only.
#pragma once

#include "platform/com/atlctl.h"

// Adapts OLE's embedding and in-place interfaces to a control class T. Each base casts itself to T
// and passes the call on to T's inherited steps, so the bases keep no state of their own: the
// site, the window and the advise table live in T and are shared by all three. A container
// normally sites the control, sets its extent and runs a verb through the first base, then
// positions it, sends it messages and deactivates it through the second. The third answers the
// frame and can trigger the same UI deactivation as the second.
template <class T>
class IOleObjectImpl : public IOleObject {
 public:
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    return self()->IOleObject_SetClientSite(site);
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    return self()->IOleObject_GetClientSite(site);
  }
  // The names are accepted and dropped; a host that sends them before activation sees success.
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override { return self()->IOleObject_Close(saveOption); }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND, const RECT*) override {
    // A site passed along with the verb is a fallback: it is taken only when none is set, so it
    // does not replace the one from SetClientSite. It must be set before the verb runs, since
    // activation works through the site. Of the other arguments only the verb number is used;
    // message, parent window and rectangle are ignored.
    if (site != nullptr && self()->clientSite == nullptr) self()->IOleObject_SetClientSite(site);
    return self()->IOleObject_DoVerb(verb);
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = T::GetObjectCLSID();
    return S_OK;
  }
  // OLE_E_USEREG tells the caller to look the type name up in the registry under the class
  // identifier.
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_E_USEREG; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    return self()->IOleObject_SetExtent(aspect, size);
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    return self()->IOleObject_GetExtent(aspect, size);
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override {
    if (sink == nullptr || connection == nullptr) return E_POINTER;
    *connection = self()->oleAdviseSinks.Add(sink);
    // Cookie 0 means that the sink was not stored. Returning here, before the AddRef, leaves the
    // caller's reference count as it was.
    if (*connection == 0) return E_OUTOFMEMORY;
    // The reference held for the table entry; Unadvise gives it back.
    sink->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override {
    // The pointer has to be fetched before Remove, after which the cookie no longer leads to it.
    // Release comes last because it may destroy the sink.
    IUnknown* const sink = self()->oleAdviseSinks.GetUnknown(connection);
    if (sink == nullptr) return OLE_E_NOCONNECTION;
    self()->oleAdviseSinks.Remove(connection);
    sink->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // The status depends on the class identifier and the aspect, not on this instance.
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
    return CComControlBase::IOleObject_GetMiscStatus(T::GetObjectCLSID(), aspect, status);
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

 private:
  // Valid only if T really derives from this base, as in IOleObjectImpl<T>; the cast is not
  // checked at run time.
  T* self() { return static_cast<T*>(this); }
};

// The second base: window, rectangle and deactivation calls of the container, and messages
// delivered without a window of the control's own.
template <class T>
class IOleInPlaceObjectWindowlessImpl : public IOleInPlaceObjectWindowless {
 public:
  // E_FAIL while the control has no window.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = self()->controlWindow;
    return *hwnd != 0 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return self()->IOleInPlaceObject_InPlaceDeactivate(); }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return self()->IOleInPlaceObject_UIDeactivate(); }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT* clip) override {
    return self()->IOleInPlaceObject_SetObjectRects(position, clip);
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  // The message goes through the control's message map: S_OK when handled, else S_FALSE.
  HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // The result is zeroed before the message map runs, so an unhandled message leaves 0 there
    // together with S_FALSE.
    if (result == nullptr) return E_POINTER;
    *result = 0;
    return self()->ProcessWindowMessage(self()->controlWindow, message, wParam, lParam, *result, 0) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

 private:
  T* self() { return static_cast<T*>(this); }
};

// The third base: what the frame and document windows ask of the active control. Its GetWindow
// repeats the second base's because each interface has its own IOleWindow part to implement.
template <class T>
class IOleInPlaceActiveObjectImpl : public IOleInPlaceActiveObject {
 public:
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = self()->controlWindow;
    return *hwnd != 0 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The control translates no accelerator.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override {
    // Only deactivation acts, and its result is dropped: the document window gets S_OK either way.
    if (!activate) self()->IOleInPlaceObject_UIDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

 private:
  T* self() { return static_cast<T*>(this); }
};
