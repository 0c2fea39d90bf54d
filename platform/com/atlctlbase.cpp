// atlctlbase.cpp - siting, ambient properties, extent and in-place activation of a control.
#include "platform/com/atlctlbase.h"

#include <string>

#include "platform/com/automation/varconv.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"

namespace {

// Holds a control's references to its container and runs siting, sizing and in-place activation
// through them. IOleObject_SetClientSite stores the client site and asks it for the IDispatch that
// the ambient getters read. The activating verbs of IOleObject_DoVerb lead to InPlaceActivate,
// which gets the in-place site from the client site, makes or shows the window and then announces
// UI activation. The flags inPlaceActive and uiActive keep those notices from being repeated.
// IOleObject_Close drops the in-place site and the sinks, while the client site lasts until it is
// replaced or the control is destroyed.
template <class I>
void releaseInto(I*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// The decimal number of the default value of `path` beneath HKEY_CLASSES_ROOT.
bool readDecimal(const std::u16string& path, DWORD* number) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  OLECHAR text[32] = {};
  // One OLECHAR is held back, so at most 31 characters are read and the zeroed array still ends
  // the text when the stored value has no terminator.
  DWORD size = sizeof text - sizeof(OLECHAR);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ || text[0] == 0) return false;
  DWORD value = 0;
  for (const OLECHAR* c = text; *c != 0; ++c) {
    // One character that is not a digit rejects the whole value and leaves *number untouched;
    // IOleObject_GetMiscStatus relies on this to keep its 0.
    if (*c < u'0' || *c > u'9') return false;
    value = value * 10 + static_cast<DWORD>(*c - u'0');
  }
  *number = value;
  return true;
}

}  // namespace

CComControlBase::~CComControlBase() {
  releaseSites();
  releaseInto(clientSite);
  releaseInto(ambientDispatch);
}

// Leaves clientSite and ambientDispatch alone, so a closed control can still read ambient
// properties and fetch the in-place site again.
void CComControlBase::releaseSites() {
  releaseInto(inPlaceSite);
  releaseInto(viewAdviseSink);
  for (int i = 0; i < oleAdviseSinks.GetSize(); ++i) {
    if (IUnknown* sink = oleAdviseSinks.GetAt(i)) sink->Release();
  }
  oleAdviseSinks.clear();
}

// The answer is collected in a local first, so a failure leaves *value as it was. *value must
// already be an initialised VARIANT, because success clears it before overwriting it.
HRESULT CComControlBase::GetAmbientProperty(DISPID dispid, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  if (ambientDispatch == nullptr) return E_FAIL;
  VARIANT answer;
  VariantInit(&answer);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  const HRESULT hr = ambientDispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                             &answer, nullptr, nullptr);
  if (FAILED(hr)) {
    VariantClear(&answer);
    return hr;
  }
  VariantClear(value);
  *value = answer;
  return S_OK;
}

HRESULT CComControlBase::GetAmbientUserMode(BOOL& userMode) {
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = GetAmbientProperty(DISPID_AMBIENT_USERMODE, &value);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, VT_BOOL);
  if (SUCCEEDED(hr)) userMode = value.boolVal != VARIANT_FALSE ? TRUE : FALSE;
  VariantClear(&value);
  return hr;
}

HRESULT CComControlBase::GetAmbientBackColor(OLE_COLOR& color) {
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = GetAmbientProperty(DISPID_AMBIENT_BACKCOLOR, &value);
  // A system colour (0x80000000 | index) often comes as a negative VT_I4: its bits are the colour.
  if (SUCCEEDED(hr) && value.vt != VT_I4) hr = VariantChangeType(&value, &value, 0, VT_UI4);
  // For example, a VT_I4 of -2147483633 has the bits 0x8000000F; converting it to VT_UI4 would
  // fail as out of range.
  if (SUCCEEDED(hr)) color = static_cast<OLE_COLOR>(value.vt == VT_I4 ? static_cast<ULONG>(value.lVal) : value.ulVal);
  VariantClear(&value);
  return hr;
}

void CComControlBase::FireViewChange() {
  if (viewAdviseSink != nullptr) viewAdviseSink->OnViewChange(DVASPECT_CONTENT, -1);
}

HRESULT CComControlBase::IOleObject_SetClientSite(IOleClientSite* site) {
  if (site == nullptr) releaseSites();
  releaseInto(clientSite);
  releaseInto(ambientDispatch);
  if (site == nullptr) return S_OK;
  site->AddRef();
  clientSite = site;
  // A container need not offer IDispatch. Siting still succeeds then, and GetAmbientProperty
  // returns E_FAIL.
  if (FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambientDispatch))))
    ambientDispatch = nullptr;
  return S_OK;
}

HRESULT CComControlBase::IOleObject_GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = clientSite;
  if (clientSite != nullptr) clientSite->AddRef();
  return S_OK;
}

HRESULT CComControlBase::IOleObject_Close(DWORD saveOption) {
  // Deactivation must come before releaseSites, which nulls inPlaceSite; in the other order the
  // site would get no deactivation notice.
  if (inPlaceActive) IOleInPlaceObject_InPlaceDeactivate();
  if (saveOption == OLECLOSE_SAVEIFDIRTY && requiresSave && clientSite != nullptr) clientSite->SaveObject();
  for (int i = 0; i < oleAdviseSinks.GetSize(); ++i) {
    if (IUnknown* sink = oleAdviseSinks.GetAt(i)) static_cast<IAdviseSink*>(sink)->OnClose();
  }
  releaseSites();
  return S_OK;
}

HRESULT CComControlBase::IOleObject_SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  // The refusals come before any change, so a rejected call neither alters the extent nor marks
  // the control dirty.
  if (autoSize) return E_FAIL;
  sizeExtent = *size;
  SetDirty(true);
  FireViewChange();
  return S_OK;
}

HRESULT CComControlBase::IOleObject_GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  *size = sizeExtent;
  return S_OK;
}

HRESULT CComControlBase::IOleObject_DoVerb(LONG verb) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: return InPlaceActivate(verb);
    case OLEIVERB_HIDE:
      IOleInPlaceObject_UIDeactivate();
      // The window is only hidden and inPlaceActive stays set, so a later show verb reuses the
      // window instead of making a new one.
      if (controlWindow != 0) ShowWindow(controlWindow, SW_HIDE);
      return S_OK;
    case OLEIVERB_OPEN: return S_OK;
    default: return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
  }
}

HRESULT CComControlBase::IOleObject_GetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = 0;
  // A GUID in braces takes 38 characters, plus the terminator.
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  const std::u16string key = std::u16string(u"CLSID\\") + text + u"\\MiscStatus";
  std::u16string aspectKey = key + u"\\";
  for (char c : std::to_string(aspect)) aspectKey += static_cast<OLECHAR>(c);
  // Aspect 1 tries ...\MiscStatus\1 first, then ...\MiscStatus. The second result can be ignored
  // because *status is already 0.
  if (!readDecimal(aspectKey, status)) readDecimal(key, status);
  return S_OK;
}

HRESULT CComControlBase::InPlaceActivate(LONG verb) {
  if (clientSite == nullptr) return S_OK;
  if (!inPlaceActive) {
    if (inPlaceSite == nullptr &&
        FAILED(clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite)))) {
      inPlaceSite = nullptr;
      return E_FAIL;
    }
    // Compared with S_OK rather than tested with FAILED, because a site refuses with S_FALSE,
    // which is a success code.
    if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlaceActive = true;
    inPlaceSite->OnInPlaceActivate();
  }

  HWND parent = 0;
  inPlaceSite->GetWindow(&parent);
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT position = {};
  RECT clip = {};
  OLEINPLACEFRAMEINFO frameInfo = {};
  frameInfo.cb = sizeof frameInfo;
  const HRESULT hr = inPlaceSite->GetWindowContext(&frame, &document, &position, &clip, &frameInfo);
  if (FAILED(hr)) return hr;
  rcPos = position;
  HRESULT result = S_OK;
  if (controlWindow == 0) {
    controlWindow = createControlWindow(parent, position);
    // No early return here: frame and document still have to be released below.
    if (controlWindow == 0) result = E_FAIL;
  } else {
    ShowWindow(controlWindow, SW_SHOW);
  }
  // Also moves a window that already existed to the position the site has just given.
  if (SUCCEEDED(result)) IOleInPlaceObject_SetObjectRects(&position, &clip);

  const bool wantsUi = verb == OLEIVERB_PRIMARY || verb == OLEIVERB_SHOW || verb == OLEIVERB_UIACTIVATE;
  if (SUCCEEDED(result) && wantsUi && !uiActive) {
    uiActive = true;
    inPlaceSite->OnUIActivate();
    IOleInPlaceActiveObject* active = nullptr;
    if (SUCCEEDED(controlIdentity()->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)))) {
      if (frame != nullptr) frame->SetActiveObject(active, nullptr);
      if (document != nullptr) document->SetActiveObject(active, nullptr);
      // Drops only the reference from QueryInterface; a frame or document that keeps the object
      // holds its own.
      active->Release();
    }
  }
  if (frame != nullptr) frame->Release();
  if (document != nullptr) document->Release();
  if (SUCCEEDED(result)) clientSite->ShowObject();
  return result;
}

// Undoes activation in reverse: user interface first, then the window, then the notice to the
// site. inPlaceSite is kept for the next activation.
HRESULT CComControlBase::IOleInPlaceObject_InPlaceDeactivate() {
  if (!inPlaceActive) return S_OK;
  IOleInPlaceObject_UIDeactivate();
  inPlaceActive = false;
  if (controlWindow != 0) {
    const HWND window = controlWindow;
    // Cleared before DestroyWindow, which sends messages synchronously, so code run by them no
    // longer finds a window to use.
    controlWindow = 0;
    DestroyWindow(window);
  }
  if (inPlaceSite != nullptr) inPlaceSite->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT CComControlBase::IOleInPlaceObject_UIDeactivate() {
  if (!uiActive) return S_OK;
  uiActive = false;
  if (inPlaceSite != nullptr) inPlaceSite->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT CComControlBase::IOleInPlaceObject_SetObjectRects(const RECT* position, const RECT* clip) {
  if (position == nullptr || clip == nullptr) return E_POINTER;
  // Recorded even without a window. The window call needs sizes, not edges: left 10 and right 110
  // give a width of 100.
  rcPos = *position;
  if (controlWindow != 0) {
    SetWindowPos(controlWindow, 0, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}
