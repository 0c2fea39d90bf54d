// variant.cpp - VARIANT initialisation, clearing and copying.
#include "platform/com/automation/variant.h"

#include <cstring>

#include "platform/com/automation/ValueSlot.h"

void VariantInit(VARIANTARG* value) {
  // All 16 bytes are zeroed, so a caller that then sets only `vt` gets a zero number or a null
  // pointer.
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!kvcom::isVariantType(value->vt)) return DISP_E_BADVARTYPE;
  if ((value->vt & VT_BYREF) == 0) {
    // A failure returns before the reset, so `value` keeps its type and still owns its contents.
    const HRESULT hr = kvcom::clearSlot(value->vt, kvcom::valueOf(*value));
    if (FAILED(hr)) return hr;
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (dest == source) return S_OK;
  if (!kvcom::isVariantType(source->vt)) return DISP_E_BADVARTYPE;
  // This copy shares the source's pointers until retainSlot gives it its own string, array or
  // reference. That happens before `dest` is cleared, so running out of memory leaves `dest`
  // intact.
  VARIANT copy = *source;
  if ((copy.vt & VT_BYREF) == 0) {
    const HRESULT hr = kvcom::retainSlot(copy.vt, kvcom::valueOf(copy));
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if ((source->vt & VT_BYREF) == 0) return VariantCopy(dest, source);
  if (!kvcom::isVariantType(source->vt)) return DISP_E_BADVARTYPE;
  if (source->byref == nullptr) return E_INVALIDARG;
  const VARTYPE base = source->vt & ~VT_BYREF;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr;
  if (base == VT_VARIANT) {
    // Only one level of reference is followed.
    if ((source->pvarVal->vt & VT_BYREF) != 0) return E_INVALIDARG;
    hr = VariantCopy(&value, source->pvarVal);
  } else {
    value.vt = base;
    std::memcpy(kvcom::valueOf(value), source->byref, kvcom::valueSize(base));
    value.vt = base;  // a DECIMAL copy overwrote the type code with its reserved word
    hr = kvcom::retainSlot(base, kvcom::valueOf(value));
    // The bits still point at what the source's storage owns, so they are dropped with
    // VariantInit; VariantClear would free them.
    if (FAILED(hr)) VariantInit(&value);
  }
  if (FAILED(hr)) return hr;
  // From here `source` is no longer read, which is why it may be `dest`.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  *dest = value;
  return S_OK;
}
