// ContainerSite.cpp - the site's window, its answers to the control and its ambient properties.
#include "platform/com/ContainerSite.h"

#include "platform/com/automation/varconv.h"
#include "platform/com/olectl.h"
#include "platform/user/window.h"

namespace {

// Plays the container's side of the OLE control protocol for one control, backed by a real window.
// The control reaches the other interfaces through QueryInterface, asks GetWindowContext for its
// frame and rectangles, and reads ambient properties through Invoke. setAmbient writes the same
// fields that Invoke reads, but does not notify the control; the caller does that with the DISPID
// it gets back. Notifications mostly just raise counters, and services the site does not offer
// answer with a fixed code. Lifetime is by reference count, and the last Release destroys the
// window too.
constexpr const OLECHAR* kWindowClass = u"KvContainerSite";

struct AmbientName {
  const char* name;
  DISPID dispid;
  VARTYPE type;
};
// The type column decides which VARIANT member setAmbient reads after converting, so it must agree
// with the switch there and with the type Invoke answers. Names must be lower case, because
// sameLetters folds only the caller's text.
constexpr AmbientName kAmbients[] = {
    {"backcolor", DISPID_AMBIENT_BACKCOLOR, VT_I4}, {"forecolor", DISPID_AMBIENT_FORECOLOR, VT_I4},
    {"font", DISPID_AMBIENT_FONT, VT_BSTR},         {"localeid", DISPID_AMBIENT_LOCALEID, VT_I4},
    {"usermode", DISPID_AMBIENT_USERMODE, VT_BOOL}, {"displayasdefault", DISPID_AMBIENT_DISPLAYASDEFAULT, VT_BOOL},
};

// Compares without regard to ASCII case. `text` need not end in a zero, so its length bounds the
// loop.
bool sameLetters(std::string_view text, const char* lower) {
  size_t i = 0;
  for (; i < text.size() && lower[i] != 0; ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  // Both strings must end together: "fontx" stops at i = 4 with text left over, and "fore" stops
  // with "color" still to match, so neither is accepted.
  return i == text.size() && lower[i] == 0;
}

// VARIANT_TRUE is -1, not 1, so the C++ bool is mapped explicitly instead of being cast.
void answerBool(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Keeps the bit pattern, so a system colour such as 0x80000005 comes out as a negative LONG;
// setAmbient's cast to OLE_COLOR reverses this.
void answerLong(VARIANT* result, DWORD bits) {
  result->vt = VT_I4;
  result->lVal = static_cast<LONG>(bits);
}

}  // namespace

// The new site starts with one reference, which belongs to the caller and is given up with
// Release, as the destructor is private.
ContainerSite* ContainerSite::create(int width, int height, const char16_t* title) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly once the class exists
  const HWND window = CreateWindowExW(0, kWindowClass, title, WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
  if (window == 0) return nullptr;
  ContainerSite* const site = new ContainerSite(window);
  // Run even though the window already has this size, because resize is what fills `position` from
  // the client area.
  site->resize(width, height);
  return site;
}

ContainerSite::ContainerSite(HWND window) : window(window) {}

ContainerSite::~ContainerSite() { DestroyWindow(window); }

void ContainerSite::resize(int width, int height) {
  // SWP_NOMOVE makes the two zero coordinates ignored, so the window stays where it is.
  SetWindowPos(window, 0, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  // Read after sizing, since the client area can be smaller than the window and always starts at
  // 0,0.
  GetClientRect(window, &position);
}

// Finds the name in kAmbients, converts a copy of the value to the listed type and stores it in
// the matching field. `value` itself is not changed.
HRESULT ContainerSite::setAmbient(std::string_view name, const VARIANT& value, DISPID& dispid) {
  for (const AmbientName& ambient : kAmbients) {
    if (!sameLetters(name, ambient.name)) continue;
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &value, 0, ambient.type);
    // Leaves before `dispid` or a field is written, so a value that does not convert keeps the old
    // setting.
    if (FAILED(hr)) return hr;
    dispid = ambient.dispid;
    switch (dispid) {
      case DISPID_AMBIENT_BACKCOLOR: backColor = static_cast<OLE_COLOR>(converted.lVal); break;
      case DISPID_AMBIENT_FORECOLOR: foreColor = static_cast<OLE_COLOR>(converted.lVal); break;
      case DISPID_AMBIENT_LOCALEID: localeId = static_cast<LCID>(converted.lVal); break;
      case DISPID_AMBIENT_USERMODE: userMode = converted.boolVal != VARIANT_FALSE; break;
      case DISPID_AMBIENT_DISPLAYASDEFAULT: displayAsDefault = converted.boolVal != VARIANT_FALSE; break;
      // Only Font gets here. A new table entry needs its own case, or its value would be read as a
      // BSTR pointer.
      default: fontName.assign(converted.bstrVal, SysStringLen(converted.bstrVal)); break;
    }
    // Frees the BSTR a Font conversion allocated; fontName has its own copy by now.
    VariantClear(&converted);
    return S_OK;
  }
  return DISP_E_UNKNOWNNAME;
}

// Each interface base has its own vtable pointer, so the cast chooses the address handed out.
// IUnknown always goes through IOleClientSite, because COM compares IUnknown pointers to decide
// object identity. IOleWindow is inherited by both the in-place site and the frame, and the
// in-place site is the one used.
HRESULT ContainerSite::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleControlSite)
    *object = static_cast<IOleControlSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == IID_IDispatch)
    *object = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  // Reached only when an interface was found; the caller owns this reference.
  AddRef();
  return S_OK;
}

ULONG ContainerSite::AddRef() { return ++references; }

ULONG ContainerSite::Release() {
  // The count is kept in a local because `references` is gone once the object deletes itself.
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT ContainerSite::SaveObject() {
  ++saves;
  return S_OK;
}
HRESULT ContainerSite::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
HRESULT ContainerSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
HRESULT ContainerSite::ShowObject() {
  ++shows;
  return S_OK;
}
HRESULT ContainerSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT ContainerSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT ContainerSite::GetWindow(HWND* hwnd) {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = window;
  return S_OK;
}
HRESULT ContainerSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// S_FALSE is a success code, so a refusal passes a SUCCEEDED test; a control has to compare with
// S_OK.
HRESULT ContainerSite::CanInPlaceActivate() { return allowInPlace ? S_OK : S_FALSE; }
HRESULT ContainerSite::OnInPlaceActivate() {
  ++inPlaceActivations;
  return S_OK;
}
HRESULT ContainerSite::OnUIActivate() {
  ++uiActivations;
  return S_OK;
}
HRESULT ContainerSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* place,
                                        RECT* clip, OLEINPLACEFRAMEINFO* info) {
  // All five outputs are checked before the first is written, so a failure neither fills some of
  // them nor adds a reference.
  if (frame == nullptr || document == nullptr || place == nullptr || clip == nullptr || info == nullptr)
    return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // Counts the frame pointer just handed out, which the control must release like one from
  // QueryInterface.
  AddRef();
  *document = nullptr;
  *place = position;
  *clip = position;
  // Describes a single-document frame without accelerators, so the control has no container
  // shortcuts to look for.
  info->fMDIApp = FALSE;
  info->hwndFrame = window;
  info->haccel = 0;
  info->cAccelEntries = 0;
  return S_OK;
}
HRESULT ContainerSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT ContainerSite::OnUIDeactivate(BOOL) {
  ++uiDeactivations;
  return S_OK;
}
HRESULT ContainerSite::OnInPlaceDeactivate() {
  ++inPlaceDeactivations;
  return S_OK;
}
HRESULT ContainerSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT ContainerSite::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT ContainerSite::OnPosRectChange(const RECT*) { return S_OK; }

HRESULT ContainerSite::OnControlInfoChanged() { return S_OK; }
HRESULT ContainerSite::LockInPlaceActive(BOOL) { return S_OK; }
HRESULT ContainerSite::GetExtendedControl(IDispatch**) { return E_NOTIMPL; }
HRESULT ContainerSite::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }
// S_FALSE says the site did not use the keystroke, leaving it to the control. The frame's overload
// below, told apart by its WORD parameter, answers the same.
HRESULT ContainerSite::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
HRESULT ContainerSite::OnFocus(BOOL) {
  ++focusChanges;
  return S_OK;
}
HRESULT ContainerSite::ShowPropertyFrame() { return E_NOTIMPL; }

// The frame offers no room for toolbars, so both border queries fail with E_NOTOOLSPACE.
HRESULT ContainerSite::GetBorder(RECT*) { return E_NOTOOLSPACE; }
HRESULT ContainerSite::RequestBorderSpace(const BORDERWIDTHS*) { return E_NOTOOLSPACE; }
HRESULT ContainerSite::SetBorderSpace(const BORDERWIDTHS*) { return OLE_E_INVALIDRECT; }
HRESULT ContainerSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT ContainerSite::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) { return E_NOTIMPL; }
HRESULT ContainerSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT ContainerSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT ContainerSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT ContainerSite::EnableModeless(BOOL) { return S_OK; }
HRESULT ContainerSite::TranslateAccelerator(MSG*, WORD) { return S_FALSE; }

// Zero type infos agrees with GetTypeInfo and GetIDsOfNames being unimplemented: callers must
// already know the DISPIDs.
HRESULT ContainerSite::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT ContainerSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT ContainerSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT ContainerSite::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  // Flags are tested as a bit, so a get combined with DISPATCH_METHOD is still answered.
  if (!answersAmbient || (flags & DISPATCH_PROPERTYGET) == 0 || result == nullptr) return DISP_E_MEMBERNOTFOUND;
  switch (member) {
    case DISPID_AMBIENT_USERMODE: answerBool(result, userMode); return S_OK;
    case DISPID_AMBIENT_DISPLAYASDEFAULT: answerBool(result, displayAsDefault); return S_OK;
    case DISPID_AMBIENT_BACKCOLOR: answerLong(result, backColor); return S_OK;
    case DISPID_AMBIENT_FORECOLOR: answerLong(result, foreColor); return S_OK;
    case DISPID_AMBIENT_LOCALEID: answerLong(result, localeId); return S_OK;
    case DISPID_AMBIENT_FONT:
      result->bstrVal = SysAllocStringLen(fontName.data(), static_cast<UINT>(fontName.size()));
      if (result->bstrVal == nullptr) return E_OUTOFMEMORY;
      // The type is set only once the string exists, so running out of memory never leaves a
      // VT_BSTR tag on a null string.
      result->vt = VT_BSTR;
      return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
