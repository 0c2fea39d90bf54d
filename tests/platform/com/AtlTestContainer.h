// AtlTestContainer.h - a small control container for tests: one site object answering
// IOleClientSite, IOleInPlaceSite, IOleControlSite and the ambient IDispatch (UserMode,
// BackColor), with a top-level window that in-place controls become children of. It records
// what the control told it.
#pragma once

#include <string>

#include "platform/com/atlcom.h"
#include "platform/com/ocidl.h"
#include "platform/user/window.h"

// The interfaces share one identity, so a control given the client site reaches the in-place site
// and the ambient properties through QueryInterface. IOleWindow is answered with the in-place
// site, which derives from it. The public settings are read at each call, so a test may change
// them while the control is sited.
class CTestContainerSite : public CComObjectRootEx<CComSingleThreadModel>,
                           public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleControlSite,
                           public IDispatch {
 public:
  using ComMap = kvcom::ComMap<kvcom::ComEntry<IID_IOleClientSite, IOleClientSite>,
                               kvcom::ComEntry<IID_IOleWindow, IOleInPlaceSite>,
                               kvcom::ComEntry<IID_IOleInPlaceSite, IOleInPlaceSite>,
                               kvcom::ComEntry<IID_IOleControlSite, IOleControlSite>,
                               kvcom::ComEntry<IID_IDispatch, IDispatch>>;

  // What the container answers and where it places the control.
  bool answersAmbient = true;
  // Takes effect at the next ambient read; changing it does not notify the control.
  bool userMode = true;
  // Stored as 0x00BBGGRR: red 0xD4, green 0xD0, blue 0xC8.
  OLE_COLOR backColor = 0x00C8D0D4;
  bool allowInPlace = true;
  // Left, top, right and bottom in the window's client coordinates, which makes a place of 25 by
  // 25 pixels.
  RECT position = {10, 20, 35, 45};

  // What the control did.
  int inPlaceActivations = 0;
  int inPlaceDeactivations = 0;
  int uiActivations = 0;
  int uiDeactivations = 0;
  int saves = 0;
  int shows = 0;
  // Counts gaining and losing the focus alike.
  int focusChanges = 0;

  // Runs while CreateInstance builds the object; a failure here makes that call fail.
  HRESULT FinalConstruct() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"KvTestContainer";
    // The result is not checked because each site registers the same class name, and a repeated
    // registration is refused while the first still serves. The window creation below is the real
    // test.
    RegisterClassExW(&windowClass);
    window = CreateWindowExW(0, u"KvTestContainer", u"container", WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
    return window != 0 ? S_OK : E_FAIL;
  }
  // Destroying the window also destroys its child windows, so a control placed in it should be
  // deactivated before the last reference to the site goes.
  void FinalRelease() { DestroyWindow(window); }

  HWND containerWindow() const { return window; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override {
    ++saves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE ShowObject() override {
    ++shows;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    *hwnd = window;
    // The handle is lent: the site keeps ownership and destroys it in FinalRelease.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // S_FALSE is a success code, so a control has to compare with S_OK; SUCCEEDED would take a
  // refusal for consent.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return allowInPlace ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    ++inPlaceActivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    ++uiActivations;
    return S_OK;
  }
  // Null frame and document tell the control that there is no place for shared menus or toolbars.
  // The clip equals the position, so no part of the control is cut off.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* place,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    *frame = nullptr;
    *document = nullptr;
    *place = position;
    *clip = position;
    info->fMDIApp = FALSE;
    info->hwndFrame = window;
    info->haccel = 0;
    // No accelerator table is offered, so the count goes with the null handle.
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
    ++uiDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    ++inPlaceDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  // Accepts the request without calling SetObjectRects, so a control that asks for another size
  // keeps the place it has.
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT*) override { return S_OK; }

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  // S_FALSE says the container did not use the key, which leaves it to the control.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override {
    ++focusChanges;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // The flags must be exactly a property read; a read combined with DISPATCH_METHOD is refused
    // too. Clearing answersAmbient makes the site look like a container without ambient
    // properties.
    if (!answersAmbient || flags != DISPATCH_PROPERTYGET || result == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (member == DISPID_AMBIENT_USERMODE_ID) {
      result->vt = VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so the bool is translated rather than assigned.
      result->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (member == DISPID_AMBIENT_BACKCOLOR_ID) {
      result->vt = VT_I4;
      // The variant's field is signed; the conversion keeps the bits of the colour.
      result->lVal = static_cast<LONG>(backColor);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  static constexpr DISPID DISPID_AMBIENT_USERMODE_ID = -709;
  static constexpr DISPID DISPID_AMBIENT_BACKCOLOR_ID = -701;

  HWND window = 0;
};

// A new container site with one reference.
inline CComObject<CTestContainerSite>* newTestContainer() {
  CComObject<CTestContainerSite>* site = nullptr;
  if (FAILED(CComObject<CTestContainerSite>::CreateInstance(&site))) return nullptr;
  // CreateInstance leaves the count at zero, so this reference is the caller's, and its Release
  // destroys the site and its window. A failed creation gives null instead.
  site->AddRef();
  return site;
}
