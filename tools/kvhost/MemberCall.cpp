// MemberCall.cpp - GetIDsOfNames, then Invoke with the argument block of a script call.
#include "tools/kvhost/MemberCall.h"

#include "kvapi/kvutils/core/TextFormat.h"
#include "platform/com/base/Utf8.h"

namespace {

// Resolves the member name to a DISPID, builds a reversed argument block for Invoke and turns a
// failed call into text. The caller keeps its arguments; the strings the callee leaves in
// EXCEPINFO belong to this side, so takeText converts and frees each one whether or not the call
// failed.
std::string takeText(BSTR& text) {
  std::string out = text == nullptr ? std::string() : kvcom::toUtf8(std::u16string_view(text, SysStringLen(text)));
  SysFreeString(text);
  text = nullptr;
  return out;
}

}  // namespace

HRESULT callMember(IDispatch* object, const std::string& member, CallKind kind, std::vector<VARIANT>& arguments,
                   VARIANT& result, CallFailure& failure) {
  VariantClear(&result);
  // Held in a mutable string because GetIDsOfNames takes non-const name pointers.
  std::u16string name = kvcom::fromUtf8(member);
  LPOLESTR names[] = {name.data()};
  DISPID dispid = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
  if (FAILED(hr)) {
    failure = {hr, "no member named " + member};
    return hr;
  }

  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());  // shallow: the block only borrows
  DISPID putName = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  WORD flags = DISPATCH_METHOD;
  if (kind == CallKind::PropertyGet) flags = DISPATCH_PROPERTYGET;
  if (kind == CallKind::PropertyPut) {
    flags = DISPATCH_PROPERTYPUT;
    params.rgdispidNamedArgs = &putName;
    params.cNamedArgs = 1;
  }

  EXCEPINFO exception = {};
  UINT argErr = 0;
  hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                      kind == CallKind::PropertyPut ? nullptr : &result, &exception, &argErr);
  std::string description = takeText(exception.bstrDescription);
  std::string source = takeText(exception.bstrSource);
  takeText(exception.bstrHelpFile);
  if (FAILED(hr)) {
    if (!source.empty()) description = source + ": " + description;
    // argErr indexes the reversed block: with three arguments, 0 means argument 3 and 2 means
    // argument 1. The bound also rules out a call without arguments.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && argErr < reversed.size())
      description = "argument " + std::to_string(reversed.size() - argErr) + " does not convert";
    // The HRESULT only says that an exception was raised; a failing scode carries the more
    // specific reason.
    if (hr == DISP_E_EXCEPTION && FAILED(exception.scode) && exception.scode != hr) {
      std::string code;
      description += formatString(code, " (scode 0x%.8X)", static_cast<unsigned>(exception.scode));
    }
    failure = {hr, description};
  }
  return hr;
}
