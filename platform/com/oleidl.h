// oleidl.h - the interfaces of embedding and in-place activation: the client site and the OLE
// object, windows of in-place objects and their sites, views and data transfer, and the sizes
// they measure in HIMETRIC (hundredths of a millimetre).
#pragma once

#include "platform/com/base/unknown.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

// Menu and accelerator handles: 32-bit keys, as every handle of the layer (device, palette and
// region handles come from gditypes.h).
using HOLEMENU = uint32_t;
using HACCEL = uint32_t;

// These identifiers differ only in their first group. guidOf checks the shape at compile time, but
// a wrong digit still compiles and would make QueryInterface ask for another interface.
inline constexpr IID IID_IOleWindow = kvcom::guidOf("{00000114-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceObject = kvcom::guidOf("{00000113-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceActiveObject = kvcom::guidOf("{00000117-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceUIWindow = kvcom::guidOf("{00000115-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceFrame = kvcom::guidOf("{00000116-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleInPlaceSite = kvcom::guidOf("{00000119-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleClientSite = kvcom::guidOf("{00000118-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleObject = kvcom::guidOf("{00000112-0000-0000-C000-000000000046}");
inline constexpr IID IID_IViewObject = kvcom::guidOf("{0000010D-0000-0000-C000-000000000046}");
inline constexpr IID IID_IViewObject2 = kvcom::guidOf("{00000127-0000-0000-C000-000000000046}");
inline constexpr IID IID_IAdviseSink = kvcom::guidOf("{0000010F-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDataObject = kvcom::guidOf("{0000010E-0000-0000-C000-000000000046}");

// Used for extents in HIMETRIC, not pixels: one inch is 2540 units, so a control 96 pixels wide at
// 96 dots per inch has a cx of 2540.
struct SIZEL {
  LONG cx;
  LONG cy;
};
struct POINTL {
  LONG x;
  LONG y;
};
// Edges, not a position and a size: the width is right - left.
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Verbs of IOleObject::DoVerb.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
// The predefined verbs below zero leave the positive numbers to verbs that an object defines for
// itself.
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_OPEN = -2;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// Aspects of a view.
inline constexpr DWORD DVASPECT_CONTENT = 1;
// Aspects are single bits so that SetAdvise can take several at once: content and icon together
// are 1 | 4 = 5. Draw and GetExtent take one aspect per call.
inline constexpr DWORD DVASPECT_THUMBNAIL = 2;
inline constexpr DWORD DVASPECT_ICON = 4;
inline constexpr DWORD DVASPECT_DOCPRINT = 8;

// Close options.
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
// Close takes one of these values, not a mask; OLECLOSE_SAVEIFDIRTY is 0, so it has to be compared
// for and cannot be tested with &.
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

// Miscellaneous status bits (registry "MiscStatus").
inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
// Status bits combine: an inside-out control that activates when visible has 0x80 | 0x100 = 0x180
// among its bits.
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
// Tells the container to call SetClientSite before it loads or initialises the object's state, so
// that the object can consult its site while loading.
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

inline constexpr HRESULT OLE_E_NOCONNECTION = kvcom::hresult(0x80040004);
inline constexpr HRESULT OLE_E_NOTRUNNING = kvcom::hresult(0x80040005);
inline constexpr HRESULT OLE_E_INVALIDRECT = kvcom::hresult(0x8004000D);
inline constexpr HRESULT OLE_E_USEREG = kvcom::hresult(0x80040001);
// A success code, unlike OLEOBJ_E_NOVERBS, which has the same low bits but the sign bit set.
// FAILED does not catch it, so a caller of DoVerb that cares must compare for it.
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
inline constexpr HRESULT OLEOBJ_E_NOVERBS = kvcom::hresult(0x80040180);
inline constexpr HRESULT DV_E_DVASPECT = kvcom::hresult(0x8004006B);
inline constexpr HRESULT DV_E_FORMATETC = kvcom::hresult(0x80040064);
inline constexpr HRESULT E_NOTOOLSPACE = kvcom::hresult(0x800401A1);

// Declared by name only, since the interfaces below pass these types by pointer. IDataObject and
// IOleInPlaceActiveObject are defined further down but are needed earlier, by IOleObject and
// IOleInPlaceUIWindow; code that uses the members of the others needs their full definitions.
struct IMoniker;
struct IOleContainer;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IEnumFORMATETC;
struct IDataObject;
struct IOleInPlaceActiveObject;
struct LOGPALETTE;
struct DVTARGETDEVICE;

// Describes a request for data: the format, the device it is meant for, the aspect, the part of it
// and the acceptable storage. The tymed values are bits, so a request may name several kinds of
// storage.
struct FORMATETC {
  WORD cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

// Here tymed names the one kind of storage that `data` refers to, and must be read before `data`
// is used. A non-null pUnkForRelease means that the storage is given up by releasing that object
// instead of freeing it directly.
struct STGMEDIUM {
  DWORD tymed;
  void* data;
  IUnknown* pUnkForRelease;
};

// The notifications return nothing, so a sink cannot refuse one or report a failure to the sender.
struct IAdviseSink : IUnknown {
  virtual void STDMETHODCALLTYPE OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual void STDMETHODCALLTYPE OnViewChange(DWORD aspect, LONG index) = 0;
  virtual void STDMETHODCALLTYPE OnRename(IMoniker* moniker) = 0;
  virtual void STDMETHODCALLTYPE OnSave() = 0;
  virtual void STDMETHODCALLTYPE OnClose() = 0;
};

// The common base of the in-place interfaces. Its two methods follow the three of IUnknown, so
// GetWindow has slot 3 in each interface derived from it, counting from 0; a method inserted here
// would shift the slots of them all.
struct IOleWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  // Ends in-place activity altogether, while UIDeactivate only takes away the user interface, such
  // as menus and focus, and may leave the control active in place.
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
  // The control's place (`position`) and visible part (`clip`) in the container's window.
  virtual HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT* clip) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;
};

using BORDERWIDTHS = RECT;
// Six menu groups that alternate between the two parties: the container fills entries 0, 2 and 4,
// and the object fills 1, 3 and 5.
struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};

struct IOleInPlaceUIWindow : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE GetBorder(RECT* border) = 0;
  // Asks whether the space could be granted; SetBorderSpace then claims it. The RECT holds a width
  // for each side, not coordinates: {0, 30, 0, 0} asks for a strip 30 pixels high along the top.
  virtual HRESULT STDMETHODCALLTYPE RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;
};

// Extends the window interface, so a frame can be passed wherever an IOleInPlaceUIWindow is
// expected. The menu calls have an order: InsertMenus on an empty menu, SetMenu to show the
// combined one, and RemoveMenus before it is destroyed.
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  virtual HRESULT STDMETHODCALLTYPE InsertMenus(HMENU menu, OLEMENUGROUPWIDTHS* widths) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMenu(HMENU menu, HOLEMENU shared, HWND activeObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU menu) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, WORD id) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  // Offers the active object a keystroke before the container handles it. S_OK means that the
  // message was used up and S_FALSE that it was not; both pass SUCCEEDED, so the caller must
  // compare.
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
};

// The caller sets cb to the size of the structure before it calls GetWindowContext. The rest
// describes the container's accelerator table, with cAccelEntries giving the number of entries
// behind haccel.
struct OLEINPLACEFRAMEINFO {
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

struct IOleInPlaceSite : IOleWindow {
  // S_OK when the control may activate in place.
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  // Sent after CanInPlaceActivate has returned S_OK and before OnUIActivate. Going down, the order
  // is reversed: OnUIDeactivate comes before OnInPlaceDeactivate.
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
  // The frame and document windows (may be null) and the control's place and visible part.
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                     RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) = 0;
  // Takes a SIZE in pixels, not a SIZEL in HIMETRIC.
  virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
  virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
  // The control asks for a new place.
  virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) = 0;
};

// The container's side of an embedding, handed to the object through IOleObject::SetClientSite. A
// container that answers ambient properties does so through IDispatch on the same object, reached
// with QueryInterface.
struct IOleClientSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};

struct IOleObject : IUnknown {
  // The object keeps a reference to the site for as long as it uses it, and a null site makes it
  // let go. Container and object refer to each other, so without that last call neither count
  // might reach zero.
  virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR application, LPCOLESTR object) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  // `verb` may be one of the OLEIVERB values or a number of the object's own. `position` is in the
  // coordinates of `parent`, in pixels, unlike the extents below.
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* message, IOleClientSite* activeSite, LONG index, HWND parent,
                                           const RECT* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT STDMETHODCALLTYPE Update() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsUpToDate() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) = 0;
  // The string comes from the task allocator, and the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* userType) = 0;
  // The extent of `aspect` in HIMETRIC.
  virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) = 0;
  // Each successful call yields a connection number, which the caller keeps for Unadvise; the
  // object holds a reference to the sink until then.
  virtual HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) = 0;
};

using ContinueFunction = BOOL (*)(ULONG_PTR);

struct IViewObject : IUnknown {
  // Draws `aspect` into `target` within `bounds` (device units of `target`).
  virtual HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                         HDC targetInfo, HDC target, const RECTL* bounds, const RECTL* windowBounds,
                                         ContinueFunction keepGoing, ULONG_PTR keepGoingArgument) = 0;
  // The object allocates the palette, and the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                                HDC targetInfo, LOGPALETTE** colors) = 0;
  // The number written to *freeze is the key for Unfreeze; without it the view could not be
  // released from its frozen state.
  virtual HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) = 0;
  // There is one sink per view and no connection number, unlike IOleObject::Advise: a new sink
  // replaces the old one, a null sink ends the notices, and GetAdvise can hand back the current
  // one.
  virtual HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

// Adds its method after those of IViewObject, so a pointer to it works wherever the older
// interface is expected. GetExtent takes slot 9, counting from 0.
struct IViewObject2 : IViewObject {
  virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, SIZEL* size) = 0;
};

struct IDataObject : IUnknown {
  // The object supplies the storage and the receiver must release it; in GetDataHere the caller
  // brings the storage and remains its owner.
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) = 0;
  // With a nonzero `release` the data object takes over the medium and frees it; with zero the
  // caller still owns it after the call.
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  // Works as IOleObject::Advise does, but for a single format; the number in *connection goes to
  // DUnadvise and is not interchangeable with that of the other method.
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) = 0;
};
