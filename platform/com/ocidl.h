// ocidl.h - the interfaces between a control and its container: property-change notification,
// persistence to streams and property bags, the control's keyboard and ambient link, quick
// activation and property pages.
#pragma once

#include "platform/com/automation/dispatch.h"
#include "platform/com/oleidl.h"
#include "platform/com/runtime/objidl.h"

inline constexpr IID IID_IPropertyNotifySink = kvcom::guidOf("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
inline constexpr IID IID_IPersistStreamInit = kvcom::guidOf("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
inline constexpr IID IID_IPersistPropertyBag = kvcom::guidOf("{37D84F60-42CB-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IPropertyBag = kvcom::guidOf("{55272A00-42CB-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IErrorLog = kvcom::guidOf("{3127CA40-446E-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IOleControl = kvcom::guidOf("{B196B288-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IOleControlSite = kvcom::guidOf("{B196B289-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_ISpecifyPropertyPages = kvcom::guidOf("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IQuickActivate = kvcom::guidOf("{CF51ED10-62FE-11CF-BF86-00A0C9034836}");
inline constexpr IID IID_IOleInPlaceObjectWindowless = kvcom::guidOf("{1C2056CC-5EF4-101B-8BC8-00AA003E3B29}");
inline constexpr IID IID_IViewObjectEx = kvcom::guidOf("{3AF24292-0C96-11CE-A0CF-00AA00600AB8}");

// What a container hears about a control's properties.
struct IPropertyNotifySink : IUnknown {
  // The property `dispid` has changed (DISPID_UNKNOWN: several may have).
  virtual HRESULT STDMETHODCALLTYPE OnChanged(DISPID dispid) = 0;
  // May the property change? S_OK yes, S_FALSE no.
  virtual HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID dispid) = 0;
};

struct IPersistStreamInit : IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};

struct IErrorLog : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddError(LPCOLESTR property, EXCEPINFO* error) = 0;
};

// Named values that a container keeps for a control (in a page, a file of its own).
struct IPropertyBag : IUnknown {
  // A value whose type *value names on entry (VT_EMPTY: any) into *value. E_INVALIDARG when the
  // bag has no such property.
  virtual HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) = 0;
};

struct IPersistPropertyBag : IPersist {
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;
};

struct CONTROLINFO {
  ULONG cb;
  HACCEL hAccel;
  USHORT cAccel;
  DWORD dwFlags;
};

struct IOleControl : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID dispid) = 0;
  // Nonzero stops the control's events until as many calls with zero.
  virtual HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) = 0;
};

struct POINTF {
  float x;
  float y;
};

struct IOleControlSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnControlInfoChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) = 0;
  virtual HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, DWORD modifiers) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPropertyFrame() = 0;
};

// A counted array of GUIDs allocated with CoTaskMemAlloc; the receiver frees pElems.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) = 0;
};

using OLE_COLOR = DWORD;

struct QACONTAINER {
  ULONG cbSize;
  IOleClientSite* pClientSite;
  IAdviseSink* pAdviseSink;
  IPropertyNotifySink* pPropertyNotifySink;
  IUnknown* pUnkEventSink;
  DWORD dwAmbientFlags;
  OLE_COLOR colorFore;
  OLE_COLOR colorBack;
  IUnknown* pFont;
  IUnknown* pUndoMgr;
  DWORD dwAppearance;
  LONG lcid;
  HPALETTE hpal;
  IUnknown* pBindHost;
  IOleControlSite* pOleControlSite;
  IUnknown* pServiceProvider;
};

struct QACONTROL {
  ULONG cbSize;
  DWORD dwMiscStatus;
  DWORD dwViewStatus;
  DWORD dwEventCookie;
  DWORD dwPropNotifyCookie;
  DWORD dwPointerActivationPolicy;
};

struct IQuickActivate : IUnknown {
  // Sites the control, advises the container's sinks and reports the control's status.
  virtual HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetContentExtent(SIZEL* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContentExtent(SIZEL* size) = 0;
};

struct IDropTarget;

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  virtual HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** target) = 0;
};

inline constexpr DWORD VIEWSTATUS_OPAQUE = 0x1;
inline constexpr DWORD VIEWSTATUS_SOLIDBKGND = 0x2;

struct DVEXTENTINFO {
  ULONG cb;
  DWORD dwExtentMode;
  SIZEL sizelProposed;
};

struct IViewObjectEx : IViewObject2 {
  virtual HRESULT STDMETHODCALLTYPE GetRect(DWORD aspect, RECTL* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG closeHint,
                                                  DWORD* hitResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG closeHint,
                                                 DWORD* hitResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, HDC info,
                                                     DVEXTENTINFO* extentInfo, SIZEL* size) = 0;
};
