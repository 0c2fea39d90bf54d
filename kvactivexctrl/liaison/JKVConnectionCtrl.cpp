// JKVConnectionCtrl.cpp - the connection panel: binding by GetId handle, the set members, and the
// Update, Connect and Disconnect buttons.
#include "kvactivexctrl/liaison/JKVConnectionCtrl.h"

#include <string>

#include "kvactivexctrl/liaison/BoundMembers.h"
#include "platform/com/automation/varconv.h"
#include "platform/com/runtime/marshal.h"

namespace {

// The messages for Server, Port and TimeOut replace the text of the field concerned; the others go
// to the status field.
constexpr char16_t kNoIdSet[] = u"No Id Set!";
constexpr char16_t kNoServer[] = u"Control has no Server property!";
constexpr char16_t kNoPort[] = u"Control has no Port property!";
constexpr char16_t kNoTimeOut[] = u"Control has no TimeOut property!";
constexpr char16_t kNoBlocking[] = u"Control has no Blocking property!";
constexpr char16_t kNoStatus[] = u"Control has no Status property!";
constexpr char16_t kNoConnect[] = u"Control has no Connect method!";
constexpr char16_t kNoDisconnect[] = u"Control has no Disconnect method!";
constexpr char16_t kNoLinkEvents[] = u"Control has No Link Events!";
constexpr size_t kServerTextLimit = 99;

// The digits and the minus sign are ASCII, so widening them one char at a time is exact.
std::u16string decimal(LONG value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The field text as a signed decimal integer: optional blanks, an optional sign and digits with
// nothing after them; 0 for anything else and for a value beyond 32 bits.
LONG numberOf(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // An empty field, blanks alone or a lone sign end here as 0.
  if (i == text.size()) return 0;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    value = value * 10 + (text[i] - u'0');
    // The bound is one above the largest LONG so that the digits of -2147483648 get through.
    // Testing after each digit also keeps a long input from overflowing the long long.
    if (value > 0x80000000LL) return 0;
  }
  if (negative) value = -value;
  // Without a minus sign 2147483648 is still too large and gives 0, while "-2147483648" gives the
  // smallest LONG.
  return value > 0x7FFFFFFFLL ? 0 : static_cast<LONG>(value);
}

// The long value of `value`, or `fallback` when it does not convert.
LONG longOf(const VARIANT& value, LONG fallback) {
  VARIANT converted;
  VariantInit(&converted);
  LONG out = fallback;
  if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4))) out = converted.lVal;
  VariantClear(&converted);
  return out;
}

// A VT_I4 variant owns no memory, so callers can pass the result as a temporary without
// VariantClear.
VARIANT longValue(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

}  // namespace

// OLE extents are kept in HIMETRIC, so the pixel size is converted first. The natural size starts
// out equal to the current extent.
JKVConnectionCtrl::JKVConnectionCtrl() {
  windowOnly = true;
  const SIZE pixels = ConnectionDialog::pixelSize();
  const SIZEL size = {pixels.cx, pixels.cy};
  AtlPixelToHiMetric(&size, &sizeExtent);
  sizeNatural = sizeExtent;
}

// The sink is a member of this object, so the bound control's connection point has to let go of it
// before the object is destroyed. unadviseSelf is the counterpart of adviseSelf in FinalConstruct.
void JKVConnectionCtrl::FinalRelease() {
  unbind();
  unadviseSelf();
}

// Can be called in any state, also twice: each pointer is tested and then cleared. A cookie of 0
// stands for no advise, in which case the connection point is only released.
void JKVConnectionCtrl::unbind() {
  if (bound != nullptr) bound->Release();
  bound = nullptr;
  if (point != nullptr && cookie != 0) point->Unadvise(cookie);
  if (point != nullptr) point->Release();
  point = nullptr;
  cookie = 0;
}

void JKVConnectionCtrl::show(int id, const std::u16string& text) {
  if (dialog) dialog->setText(id, text);
}

BOOL JKVConnectionCtrl::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                             DWORD map) {
  // Both messages still go on to the base class below; only the dialog's lifetime is tied to them.
  if (message == WM_CREATE) dialog.emplace();
  if (message == WM_DESTROY) dialog.reset();
  // click changes the item's state, so it stands last, after the tests for a button click and an
  // existing dialog. The blocking check box takes the default branch: its toggle is already done,
  // and pressConnect reads it later.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && dialog && dialog->click(LOWORD(wParam))) {
    switch (LOWORD(wParam)) {
      case kUpdateButton: UpdateStatus(); break;
      case kConnectButton: pressConnect(); break;
      case kDisconnectButton: pressDisconnect(); break;
      default: break;
    }
    result = 0;
    return TRUE;
  }
  return CComControl<JKVConnectionCtrl>::ProcessWindowMessage(hwnd, message, wParam, lParam, result, map);
}

// The old binding ends first, so a handle that fails to unmarshal leaves the control unbound
// rather than bound to the previous one.
HRESULT JKVConnectionCtrl::SetId(LONG Id) {
  unbind();
  IStream* stream = kvcom::streamFromMarshalId(static_cast<DWORD>(Id));
  // CoGetInterfaceAndReleaseStream also releases the stream, so no Release follows here.
  if (stream == nullptr ||
      FAILED(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&bound))))
    bound = nullptr;
  if (bound == nullptr) return S_OK;

  // On this path the control stays bound and the buttons can drive it, but nothing is advised and
  // the fields are not filled.
  if (!sink.lookUpLinkEvents(bound)) {
    show(kStatusField, kNoLinkEvents);
    return S_OK;
  }
  IProvideClassInfo2* classInfo = nullptr;
  IConnectionPointContainer* container = nullptr;
  // The first failure ends the chain. GetGUID must fill eventIid before Advise, because the
  // connection point asks the sink for that interface and the sink answers by eventInterfaceId. A
  // point that was found stays in the member, and unbind releases it even if Advise failed.
  if (SUCCEEDED(bound->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo))) &&
      SUCCEEDED(bound->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      SUCCEEDED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &eventIid)) &&
      SUCCEEDED(container->FindConnectionPoint(eventIid, &point)) &&
      FAILED(point->Advise(static_cast<IDispatch*>(&sink), &cookie)))
    cookie = 0;
  if (classInfo != nullptr) classInfo->Release();
  if (container != nullptr) container->Release();

  readIntoField(u"Server", kServerField, kNoServer);
  readIntoField(u"Port", kPortField, kNoPort);
  readIntoField(u"TimeOut", kTimeOutField, kNoTimeOut);
  return S_OK;
}

// A BSTR is copied by its stored length, so embedded nulls survive, and a null BSTR shows as
// empty. Other types go through longOf, where a value that does not convert shows as 0.
void JKVConnectionCtrl::readIntoField(const OLECHAR* name, int id, const char16_t* missing) {
  VARIANT value;
  VariantInit(&value);
  if (!readBoundProperty(bound, name, &value))
    show(id, missing);
  else if (value.vt == VT_BSTR)
    show(id, value.bstrVal != nullptr ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) : u"");
  else
    show(id, decimal(longOf(value, 0)));
  VariantClear(&value);
}

// Serves the interface, the Update button and both link events, so the status text is always read
// afresh from the bound control and not taken from the event.
HRESULT JKVConnectionCtrl::UpdateStatus() {
  if (bound == nullptr) {
    show(kStatusField, kNoIdSet);
    return S_OK;
  }
  VARIANT value;
  VariantInit(&value);
  if (!readBoundProperty(bound, u"Status", &value)) {
    show(kStatusField, kNoStatus);
    return S_OK;
  }
  static constexpr const char16_t* kStates[] = {u"Not Connected", u"Connecting", u"Connected"};
  // The fallback -1 lies outside the three known states, so a value that does not convert leaves
  // the field as it was, like any other unknown state.
  const LONG state = longOf(value, -1);
  VariantClear(&value);
  if (state >= 0 && state <= 2) show(kStatusField, kStates[state]);
  return S_OK;
}

HRESULT JKVConnectionCtrl::SetServer(BSTR Server) {
  show(kServerField, Server != nullptr ? std::u16string(Server, SysStringLen(Server)) : u"");
  return S_OK;
}

HRESULT JKVConnectionCtrl::SetPort(LONG Port) {
  show(kPortField, decimal(Port));
  return S_OK;
}

HRESULT JKVConnectionCtrl::SetTimeout(LONG TimeOut) {
  show(kTimeOutField, decimal(TimeOut));
  return S_OK;
}

HRESULT JKVConnectionCtrl::SetConnectionMode(LONG Blocking) {
  if (dialog) dialog->setChecked(kBlockingBox, Blocking != 0);
  return S_OK;
}

// Clearing the check matters as well as disabling, since pressConnect reads the check and not the
// enabled state. Once disabled, the box no longer reacts to click.
HRESULT JKVConnectionCtrl::ForbidBlocking() {
  if (dialog) {
    dialog->setChecked(kBlockingBox, false);
    dialog->setEnabled(kBlockingBox, false);
  }
  return S_OK;
}

// Needs an existing dialog, which ProcessWindowMessage tests before the call. A property that
// cannot be written does not stop the sequence: the remaining ones are still written and Connect
// is still called.
void JKVConnectionCtrl::pressConnect() {
  if (bound == nullptr) {
    show(kStatusField, kNoIdSet);
    return;
  }
  VARIANT server;
  VariantInit(&server);
  server.vt = VT_BSTR;
  // The text is cut to 99 characters for the bound control only; the field keeps all of it.
  const std::u16string serverText = dialog->text(kServerField).substr(0, kServerTextLimit);
  server.bstrVal = SysAllocStringLen(serverText.data(), static_cast<UINT>(serverText.size()));
  if (!writeBoundProperty(bound, u"Server", server)) show(kServerField, kNoServer);
  VariantClear(&server);
  if (!writeBoundProperty(bound, u"Port", longValue(numberOf(dialog->text(kPortField))))) show(kPortField, kNoPort);
  if (!writeBoundProperty(bound, u"TimeOut", longValue(numberOf(dialog->text(kTimeOutField)))))
    show(kTimeOutField, kNoTimeOut);
  blocking = dialog->checked(kBlockingBox);
  if (!writeBoundProperty(bound, u"Blocking", longValue(blocking ? 1 : 0))) show(kStatusField, kNoBlocking);

  show(kStatusField, u"Connecting");
  // Any pending paint is done now, because a blocking Connect can hold this thread for a while.
  UpdateWindow(controlWindow);

  VARIANT result;
  VariantInit(&result);
  // Only 0 counts as success. A missing method or a result that does not convert leaves -1, which
  // reads as "Connection Failed" in blocking mode.
  LONG outcome = -1;
  if (callBoundMethod(bound, u"Connect", &result))
    outcome = longOf(result, -1);
  else
    show(kStatusField, kNoConnect);
  VariantClear(&result);
  // Without blocking the outcome is not final when Connect returns, so the text is left for
  // UpdateStatus to refresh.
  if (blocking) show(kStatusField, outcome != 0 ? u"Connection Failed" : u"Connected");
  // Fired after a failed attempt too; the argument tells the mode, not the outcome.
  Fire_Connect(blocking ? 1 : 0);
}

void JKVConnectionCtrl::pressDisconnect() {
  if (bound == nullptr) {
    show(kStatusField, kNoIdSet);
    return;
  }
  // Unlike in pressConnect, a failed call returns early, so the event is fired only after a
  // Disconnect that went through.
  if (!callBoundMethod(bound, u"Disconnect", nullptr)) {
    show(kStatusField, kNoDisconnect);
    return;
  }
  show(kStatusField, u"Not Connected");
  Fire_Disconnect();
}
