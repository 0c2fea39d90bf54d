// ContainerSite.h - the site a container gives one control: client site, in-place site, control
// site, in-place frame and ambient properties, with a top-level window of its own that an
// in-place control becomes a child of.
//
// The window is made width x height; the control's place (`position`, its visible part too) is
// the whole client area until a caller changes it. GetWindowContext hands out the site itself as
// the frame and no document window. The site's IDispatch answers property gets of the ambient
// properties by DISPID (olectl.h): UserMode and DisplayAsDefault as VT_BOOL, BackColor and
// ForeColor as VT_I4 holding the OLE_COLOR's bits, LocaleID as VT_I4 and Font as the face name in
// a VT_BSTR (the layer has no font object); anything else is DISP_E_MEMBERNOTFOUND, as is every
// member while `answersAmbient` is false. The site counts what the control told it.
//
// Thread safety: the container's apartment thread only.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/com/ocidl.h"
#include "platform/com/olecolor.h"

class ContainerSite final : public IOleClientSite,
                            public IOleInPlaceSite,
                            public IOleControlSite,
                            public IOleInPlaceFrame,
                            public IDispatch {
 public:
  static constexpr int kDefaultWidth = 360;
  static constexpr int kDefaultHeight = 288;

  // A site with one reference and a visible window of width x height titled `title`; null when
  // the window cannot be made.
  static ContainerSite* create(int width = kDefaultWidth, int height = kDefaultHeight,
                               const char16_t* title = u"container");

  HWND containerWindow() const { return window; }
  // Sizes the window to width x height and makes its whole client area the control's place.
  void resize(int width, int height);
  // Sets the ambient property `name` (BackColor, ForeColor, Font, LocaleID, UserMode,
  // DisplayAsDefault; any case) from `value` converted to its type and gives its DISPID.
  // DISP_E_UNKNOWNNAME for another name, the conversion's failure for a value that does not
  // convert.
  HRESULT setAmbient(std::string_view name, const VARIANT& value, DISPID& dispid);

  // What the site answers.
  bool answersAmbient = true;
  bool allowInPlace = true;
  bool userMode = true;
  bool displayAsDefault = false;
  OLE_COLOR backColor = 0x00C8D0D4;
  OLE_COLOR foreColor = 0x00000000;
  LCID localeId = 0x0409;
  std::u16string fontName = u"Sans Serif";
  RECT position = {};

  // What the control did.
  int inPlaceActivations = 0;
  int inPlaceDeactivations = 0;
  int uiActivations = 0;
  int uiDeactivations = 0;
  int saves = 0;
  int shows = 0;
  int focusChanges = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override;
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  // IOleWindow, for the in-place site and the frame
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* place,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* place) override;

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override;
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) override;
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, DWORD modifiers) override;
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) override;
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override;

  // IOleInPlaceUIWindow, IOleInPlaceFrame: no borders, menus or status line.
  HRESULT STDMETHODCALLTYPE GetBorder(RECT* border) override;
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const BORDERWIDTHS* widths) override;
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const BORDERWIDTHS* widths) override;
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU menu, OLEMENUGROUPWIDTHS* widths) override;
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU menu, HOLEMENU shared, HWND activeObject) override;
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU menu) override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, WORD id) override;

  // IDispatch: the ambient properties
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

 private:
  explicit ContainerSite(HWND window);
  ~ContainerSite();

  std::atomic<ULONG> references{1};
  const HWND window;
};
