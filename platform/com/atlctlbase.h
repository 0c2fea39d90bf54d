// atlctlbase.h - CComControlBase: the state every control shares with its container (client
// site, in-place site, ambient properties, extent, activation, dirty flag, frozen events) and
// the steps of siting, in-place activation and sizing that the OLE bases (atlole.h) run.
//
// Extents are in HIMETRIC (atlextent.h). A control with `autoSize` set refuses the container's
// SetExtent. Only windowed activation is offered: the control window is made by the derived
// CComControl (atlctl.h) as a child of the in-place site's window at the site's position.
// Ambient properties are read from the client site's IDispatch; without a client site (or when
// the container does not answer) the Get... calls fail and leave their output unchanged.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include "platform/com/atlunkarray.h"
#include "platform/com/ocidl.h"
#include "platform/com/olectl.h"

inline constexpr DISPID DISPID_AUTOSIZE = -500;
inline constexpr DISPID DISPID_PICTURE = -523;

class CComControlBase {
 public:
  // The control window's styles; a control class may hide this with its own.
  static constexpr DWORD controlWindowStyle = 0x56000000;  // child, visible, clip siblings and children
  // What IViewObjectEx::GetViewStatus reports; a control class may hide this with its own.
  static constexpr DWORD viewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;

  CComControlBase() = default;
  virtual ~CComControlBase();
  CComControlBase(const CComControlBase&) = delete;
  CComControlBase& operator=(const CComControlBase&) = delete;

  // The container's ambient property `dispid` into *value (VT_EMPTY first); E_FAIL without a
  // client site that answers IDispatch, else the container's failure.
  HRESULT GetAmbientProperty(DISPID dispid, VARIANT* value);
  HRESULT GetAmbientUserMode(BOOL& userMode);
  HRESULT GetAmbientBackColor(OLE_COLOR& color);

  void SetDirty(bool dirty) { requiresSave = dirty; }
  bool GetDirty() const { return requiresSave; }
  // Tells the view's advise sink that the picture changed.
  void FireViewChange();

  // The steps of the OLE bases.
  HRESULT IOleObject_SetClientSite(IOleClientSite* site);
  HRESULT IOleObject_GetClientSite(IOleClientSite** site);
  // Deactivates; with OLECLOSE_SAVEIFDIRTY a dirty control asks its site to save it. Releases
  // the in-place site and the advise sinks.
  HRESULT IOleObject_Close(DWORD saveOption);
  // DV_E_DVASPECT for an aspect other than DVASPECT_CONTENT; E_FAIL when auto-sized.
  HRESULT IOleObject_SetExtent(DWORD aspect, SIZEL* size);
  HRESULT IOleObject_GetExtent(DWORD aspect, SIZEL* size);
  // OLEIVERB_PRIMARY, _SHOW and _UIACTIVATE activate in place and in the user interface,
  // _INPLACEACTIVATE in place only, _HIDE deactivates the user interface and hides the window,
  // _OPEN does nothing. A positive unknown verb gives OLEOBJ_S_INVALIDVERB, a negative one
  // E_NOTIMPL.
  HRESULT IOleObject_DoVerb(LONG verb);
  // Registered statuses of class `clsid`: HKEY_CLASSES_ROOT\CLSID\{clsid}\MiscStatus\<aspect>,
  // else its default value, as a decimal number; 0 when neither is registered.
  static HRESULT IOleObject_GetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* status);

  // In-place activation: the site must answer IOleInPlaceSite and agree (else E_FAIL); the
  // window is made at the site's position (E_FAIL when it cannot be). Without a client site
  // nothing happens.
  HRESULT InPlaceActivate(LONG verb);
  HRESULT IOleInPlaceObject_InPlaceDeactivate();
  HRESULT IOleInPlaceObject_UIDeactivate();
  HRESULT IOleInPlaceObject_SetObjectRects(const RECT* position, const RECT* clip);

  IOleClientSite* clientSite = nullptr;
  IDispatch* ambientDispatch = nullptr;
  IOleInPlaceSite* inPlaceSite = nullptr;
  IAdviseSink* viewAdviseSink = nullptr;
  CComDynamicUnkArray oleAdviseSinks;  // IAdviseSink references of IOleObject::Advise

  SIZEL sizeExtent = {};
  SIZEL sizeNatural = {};
  RECT rcPos = {};
  HWND controlWindow = 0;
  bool windowOnly = false;
  bool autoSize = false;
  bool requiresSave = false;
  bool inPlaceActive = false;
  bool uiActive = false;
  LONG freezeEvents = 0;

 protected:
  // Makes the control window (child of `parent` at `position`); 0 when it cannot.
  virtual HWND createControlWindow(HWND parent, const RECT& position) = 0;
  // The control's IUnknown, without a reference added.
  virtual IUnknown* controlIdentity() = 0;

 private:
  void releaseSites();
};
