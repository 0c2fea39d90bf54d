// TableDispatch.cpp - member lookup, argument checks and conversion, and the call.
#include "platform/com/typeinfo/TableDispatch.h"

#include <cstring>
#include <vector>

#include "platform/com/automation/errorinfo.h"
#include "platform/com/automation/varconv.h"
#include "platform/com/base/Utf8.h"

namespace kvcom {

namespace {

// Answers name lookups and calls from an interface's member table. tableGetIDsOfNames yields the
// ids that tableInvoke takes; tableInvoke then selects the member, checks the argument list,
// builds converted arguments in declared order and calls through callMember. A failed HRESULT and
// a std::exception both pass through reportFailure, which fills the EXCEPINFO. The converted
// arguments belong to tableInvoke, which clears them after the call or when a conversion fails.
char16_t folded(char16_t c) {
  // Upper and lower case lie 0x20 apart in both ranges, so 0xC9 becomes 0xE9. 0xD7 is the
  // multiplication sign, not a letter, and has to stay as it is.
  const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  return upper ? static_cast<char16_t>(c + 0x20) : c;
}

const MemberEntry* memberNamed(const InterfaceEntry& table, const OLECHAR* name) {
  for (const MemberEntry& member : table.members)
    if (sameName(member.name, name)) return &member;
  return nullptr;
}

DISPID parameterNamed(const InterfaceEntry& table, DISPID dispid, const OLECHAR* name) {
  for (const MemberEntry& member : table.members) {
    // Entries can share a DISPID, as the get and put of one property do, so the search goes on
    // when one of them lacks the name.
    if (member.dispid != dispid) continue;
    for (size_t i = 0; i < member.params.size(); ++i)
      if (sameName(member.params[i].name, name)) return static_cast<DISPID>(i);
  }
  return DISPID_UNKNOWN;
}

// The member of `dispid` of a kind `flags` asks for, methods before property gets.
const MemberEntry* memberFor(const InterfaceEntry& table, DISPID dispid, WORD flags) {
  constexpr struct {
    WORD flag;
    MemberKind kind;
  } kOrder[] = {{DISPATCH_METHOD, MemberKind::Method},
                {DISPATCH_PROPERTYGET, MemberKind::PropertyGet},
                {DISPATCH_PROPERTYPUT, MemberKind::PropertyPut},
                {DISPATCH_PROPERTYPUTREF, MemberKind::PropertyPutRef}};
  // The kinds form the outer loop so that their order beats table order: with method and get both
  // asked for, a method wins even if the get stands earlier in the table.
  for (const auto& step : kOrder) {
    if ((flags & step.flag) == 0) continue;
    for (const MemberEntry& member : table.members)
      if (member.dispid == dispid && member.kind == step.kind) return &member;
  }
  return nullptr;
}

HRESULT checkNamedArguments(const MemberEntry& member, const DISPPARAMS& params) {
  const bool put = member.kind == MemberKind::PropertyPut || member.kind == MemberKind::PropertyPutRef;
  if (!put) return params.cNamedArgs == 0 ? S_OK : DISP_E_NONAMEDARGS;
  // The named argument also counts in cArgs, so the declared parameters of a put must include the
  // new value.
  const bool named = params.cNamedArgs == 1 && params.rgdispidNamedArgs != nullptr &&
                     params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  return named ? S_OK : DISP_E_PARAMNOTFOUND;
}

// `given` as a value of `declared` into the empty `arg`.
HRESULT convertArgument(const VARIANT& given, VARTYPE declared, VARIANT& arg) {
  if (declared == VT_VARIANT) return VariantCopy(&arg, &given);
  if ((declared & VT_BYREF) != 0) {
    // No conversion is possible here, because the member writes straight into the caller's
    // storage. The plain copy shares that pointer, and a later VariantClear does not free what a
    // by-reference VARIANT points to.
    if (given.vt != declared) return DISP_E_TYPEMISMATCH;
    arg = given;
    return S_OK;
  }
  return VariantChangeType(&arg, &given, 0, declared);
}

void clearAll(std::vector<VARIANT>& values) {
  for (VARIANT& value : values) VariantClear(&value);
}

BSTR newString(const std::u16string& text) {
  // A null BSTR stands for the empty string, so empty texts need no allocation.
  return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// DISP_E_EXCEPTION for a member that failed with `scode`; the texts are taken from the thread's
// error information unless `thrown` gives them.
HRESULT reportFailure(HRESULT scode, const ComError* thrown, EXCEPINFO* info) {
  IErrorInfo* errorInfo = nullptr;
  // GetErrorInfo removes the object from the thread, so it is called even when info is null;
  // otherwise the stale texts could be attached to a later failure.
  if (thrown == nullptr && GetErrorInfo(0, &errorInfo) != S_OK) errorInfo = nullptr;
  if (info != nullptr) {
    // Old contents are overwritten without being freed, and texts that nobody supplies stay null.
    std::memset(info, 0, sizeof *info);
    info->scode = scode;
    if (thrown != nullptr) {
      info->bstrDescription = newString(thrown->description());
      info->bstrSource = newString(thrown->source());
    } else if (errorInfo != nullptr) {
      errorInfo->GetSource(&info->bstrSource);
      errorInfo->GetDescription(&info->bstrDescription);
      errorInfo->GetHelpFile(&info->bstrHelpFile);
      errorInfo->GetHelpContext(&info->dwHelpContext);
    }
  }
  if (errorInfo != nullptr) errorInfo->Release();
  return DISP_E_EXCEPTION;
}

HRESULT callMember(const MemberEntry& member, void* self, std::vector<VARIANT>& args, VARIANT& value, EXCEPINFO* info) {
  HRESULT hr;
  try {
    hr = member.thunk(self, args.data(), static_cast<UINT>(args.size()), &value);
  } catch (const ComError& error) {
    return reportFailure(error.code(), &error, info);
  } catch (const std::exception& error) {
    const ComError described(E_FAIL, fromUtf8(error.what()));
    return reportFailure(E_FAIL, &described, info);
  }
  // Success codes other than S_OK, such as S_FALSE, reach the caller unchanged.
  return FAILED(hr) ? reportFailure(hr, nullptr, info) : hr;
}

}  // namespace

// The UTF-8 copy is made from the member text, since description has been moved from by then. This
// relies on text being declared before narrow in the class.
ComError::ComError(HRESULT code, std::u16string description, std::u16string source)
    : scode(code), text(std::move(description)), origin(std::move(source)), narrow(toUtf8(text)) {}

bool sameName(const OLECHAR* a, const OLECHAR* b) {
  // Two nulls are equal, but null and an empty name are not.
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    if (folded(*a) != folded(*b)) return false;
    if (*a == u'\0') return true;
  }
}

const MemberEntry* findMember(const InterfaceEntry& table, DISPID dispid) {
  for (const MemberEntry& member : table.members)
    if (member.dispid == dispid) return &member;
  return nullptr;
}

HRESULT tableGetIDsOfNames(const InterfaceEntry& table, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_INVALIDARG;
  const MemberEntry* const member = memberNamed(table, names[0]);
  HRESULT hr = member != nullptr ? S_OK : DISP_E_UNKNOWNNAME;
  ids[0] = member != nullptr ? member->dispid : DISPID_UNKNOWN;
  for (UINT k = 1; k < count; ++k) {
    // The loop does not stop at an unknown name, so every id is filled: a known member with one
    // known and one unknown parameter gives its DISPID, the index and DISPID_UNKNOWN.
    ids[k] = member != nullptr ? parameterNamed(table, member->dispid, names[k]) : DISPID_UNKNOWN;
    if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT tableInvoke(const InterfaceEntry& table, void* self, DISPID dispid, REFIID iid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr || (params->cArgs != 0 && params->rgvarg == nullptr)) return E_INVALIDARG;
  const MemberEntry* const member = memberFor(table, dispid, flags);
  if (member == nullptr || member->thunk == nullptr) return DISP_E_MEMBERNOTFOUND;
  HRESULT hr = checkNamedArguments(*member, *params);
  if (FAILED(hr)) return hr;
  if (params->cArgs != member->params.size()) return DISP_E_BADPARAMCOUNT;

  std::vector<VARIANT> args(params->cArgs);
  // All are made empty before the first conversion, because a failure partway clears the whole
  // vector, including entries not yet filled.
  for (VARIANT& arg : args) VariantInit(&arg);
  for (UINT k = 0; k < params->cArgs; ++k) {
    // With three arguments, k = 0 reads index 2 and k = 2 reads index 0.
    const UINT given = params->cArgs - 1 - k;  // rgvarg holds the last argument first
    hr = convertArgument(params->rgvarg[given], member->params[k].type, args[k]);
    if (FAILED(hr)) {
      if (argErr != nullptr) *argErr = given;
      clearAll(args);
      return hr;
    }
  }
  VARIANT value;
  VariantInit(&value);
  hr = callMember(*member, self, args, value, excepInfo);
  // This comes before the result is used, so a result must own its string or reference and not
  // borrow an argument's.
  clearAll(args);
  const VARTYPE declared = member->result;
  // A thunk stores a VARIANT_BOOL as VT_I2, for example, so a member declared VT_BOOL has its -1
  // converted to VARIANT_TRUE here.
  if (SUCCEEDED(hr) && declared != VT_VOID && declared != VT_VARIANT && value.vt != declared)
    hr = VariantChangeType(&value, &value, 0, declared);
  // On failure *result is left untouched. On success the plain copy below hands ownership to the
  // caller, so value is not cleared.
  if (FAILED(hr) || result == nullptr) {
    VariantClear(&value);
    return hr;
  }
  *result = value;
  return hr;
}

}  // namespace kvcom
