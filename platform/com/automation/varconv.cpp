// varconv.cpp - VariantChangeType: which conversion each pair of types takes.
#include "platform/com/automation/varconv.h"

#include <optional>
#include <string_view>

#include "platform/com/automation/DateText.h"
#include "platform/com/automation/NumericValue.h"
#include "platform/com/automation/ValueSlot.h"
#include "platform/com/automation/dispatch.h"

namespace {

using kvcom::Numeric;

// A null BSTR reads as empty text. The length is the BSTR's own count, so embedded zero characters
// stay in the view, which borrows the string and must not outlive it.
std::u16string_view textOf(BSTR text) { return std::u16string_view(text == nullptr ? u"" : text, SysStringLen(text)); }

// Blank text returns early, because substr would throw on a start of npos. For " true\t" the first
// kept index is 1 and the last is 4, so 4 characters remain.
std::u16string_view trimmed(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

// Only A to Z are folded, so the result does not depend on a locale. The length check keeps both
// indexes in range.
bool sameWord(std::u16string_view text, std::u16string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; };
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

// The type code is set only once the allocation has succeeded, so on failure `out` stays VT_EMPTY
// and clearing it frees nothing.
HRESULT storeText(std::u16string_view text, VARIANT* out) {
  out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (out->bstrVal == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

HRESULT toText(const VARIANT& source, USHORT flags, VARIANT* out) {
  switch (source.vt) {
    case VT_EMPTY: return storeText(u"", out);
    case VT_BOOL:
      // Either flag alone selects the words. Any value other than VARIANT_FALSE counts as true,
      // not just -1.
      if ((flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0)
        return storeText(source.boolVal != VARIANT_FALSE ? u"True" : u"False", out);
      return storeText(source.boolVal != VARIANT_FALSE ? u"-1" : u"0", out);
    case VT_DATE: {
      const std::optional<std::u16string> text = kvcom::formatDate(source.date);
      return text ? storeText(*text, out) : DISP_E_OVERFLOW;
    }
    default: {
      const std::optional<Numeric> number = kvcom::numericOf(source);
      return number ? storeText(kvcom::numericText(*number), out) : DISP_E_TYPEMISMATCH;
    }
  }
}

HRESULT fromText(BSTR source, VARTYPE vt, VARIANT* out) {
  const std::u16string_view text = textOf(source);
  if (vt == VT_DATE) {
    const std::optional<DATE> date = kvcom::parseDate(text);
    if (!date) return DISP_E_TYPEMISMATCH;
    out->vt = VT_DATE;
    out->date = *date;
    return S_OK;
  }
  // Text that is neither word falls through to the number parser below, so "0" and "5" can still
  // become a VT_BOOL.
  if (vt == VT_BOOL) {
    const std::u16string_view word = trimmed(text);
    if (sameWord(word, u"true") || sameWord(word, u"false")) {
      out->vt = VT_BOOL;
      out->boolVal = sameWord(word, u"true") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  const std::optional<kvcom::NumberText> number = kvcom::parseNumberText(text);
  if (!number) return DISP_E_TYPEMISMATCH;
  Numeric value;
  const HRESULT hr = kvcom::numericOfText(*number, vt, &value);
  return FAILED(hr) ? hr : kvcom::storeNumeric(value, vt, out);
}

HRESULT convert(VARIANT& source, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out);

// An object as another interface, or its default value converted.
HRESULT fromObject(const VARIANT& source, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  IUnknown* const object = source.vt == VT_DISPATCH ? source.pdispVal : source.punkVal;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    // The type is set before the null test, so a null object becomes a null pointer of the
    // requested interface type instead of failing.
    out->vt = vt;
    if (object == nullptr) return S_OK;
    // `byref` shares its storage with pdispVal and punkVal, so the pointer lands in the right
    // member, and `out` owns the reference that QueryInterface added. On failure `out` goes back
    // to VT_EMPTY.
    const HRESULT hr = object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &out->byref);
    if (FAILED(hr)) VariantInit(out);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  if (object == nullptr || (flags & VARIANT_NOVALUEPROP) != 0) return DISP_E_TYPEMISMATCH;
  void* answered = nullptr;
  if (FAILED(object->QueryInterface(IID_IDispatch, &answered))) return DISP_E_TYPEMISMATCH;
  IDispatch* const dispatch = static_cast<IDispatch*>(answered);
  DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr =
      dispatch->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &noArguments, &value, nullptr, nullptr);
  // The reference from QueryInterface is needed only for the call; `value` holds its result on its
  // own.
  dispatch->Release();
  // A default value that is itself an object is refused, so convert cannot come back here and the
  // recursion ends after one level. A by-reference result is refused because convert needs a value
  // it owns. A failed Invoke becomes DISP_E_TYPEMISMATCH, while an error from convert, such as
  // DISP_E_OVERFLOW, passes through unchanged.
  if (SUCCEEDED(hr) && value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN && kvcom::isVariantType(value.vt) &&
      (value.vt & VT_BYREF) == 0)
    hr = convert(value, lcid, flags, vt, out);
  else
    hr = DISP_E_TYPEMISMATCH;
  // Runs on success and failure alike. If convert moved the value out, it is VT_EMPTY by now and
  // nothing is freed twice.
  VariantClear(&value);
  return hr;
}

// `source` (owned, not by reference) converted into the empty `out`.
HRESULT convert(VARIANT& source, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  // The same type is a move: `out` takes over the string, reference or array, and `source` is
  // emptied so that the caller's VariantClear does not free it as well. This test comes first, so
  // arrays, VT_NULL and VT_ERROR still convert to themselves.
  if (source.vt == vt) {
    *out = source;
    VariantInit(&source);
    return S_OK;
  }
  // `out` is empty already, and the caller frees whatever `source` holds.
  if (vt == VT_EMPTY) return S_OK;
  // Or-ing the two type codes catches an array on either side. Of all pairs that reach this
  // branch, only VT_EMPTY to VT_NULL succeeds.
  if (vt == VT_NULL || source.vt == VT_NULL || source.vt == VT_ERROR || ((source.vt | vt) & VT_ARRAY) != 0) {
    if (vt != VT_NULL || source.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  // Objects are tested before the text cases, so an object converted to VT_BSTR goes through its
  // default member and not through toText.
  if (source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) return fromObject(source, lcid, flags, vt, out);
  if (source.vt == VT_BSTR) return fromText(source.bstrVal, vt, out);
  if (vt == VT_BSTR) return toText(source, flags, out);
  // Only the type code is set; the pointer is already null because `out` was zeroed by
  // VariantInit.
  if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && source.vt == VT_EMPTY) {
    out->vt = vt;
    return S_OK;
  }
  const std::optional<Numeric> number = kvcom::numericOf(source);
  return number ? kvcom::storeNumeric(*number, vt, out) : DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID lcid, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  // The source may be by reference, since VariantCopyInd resolves it, but the target may not.
  if (!kvcom::isVariantType(source->vt) || !kvcom::isVariantType(vt) || (vt & VT_BYREF) != 0) return DISP_E_BADVARTYPE;
  VARIANT value;
  VariantInit(&value);
  // Converting a private copy leaves `source` untouched even where convert moves the value, and
  // lets `dest` be the same VARIANT.
  HRESULT hr = VariantCopyInd(&value, source);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = convert(value, lcid, flags, vt, &result);
  VariantClear(&value);
  // `dest` is cleared only after the conversion has succeeded, so a failed one leaves it as it
  // was. If the clearing fails, for example on a locked array, the finished result is freed
  // instead.
  if (SUCCEEDED(hr)) hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

// The locale matters only to an object's default member, as the argument of Invoke.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, source, LOCALE_USER_DEFAULT, flags, vt);
}
