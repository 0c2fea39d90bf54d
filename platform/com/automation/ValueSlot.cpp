// ValueSlot.cpp - type codes, value sizes, and copying and freeing owned values.
#include "platform/com/automation/ValueSlot.h"

#include "platform/com/automation/dispatch.h"
#include "platform/com/automation/safearray.h"

namespace kvcom {

namespace {

// Codes from VT_EMPTY to VT_UINT that a VARIANT may hold by value.
bool isValueType(VARTYPE vt) { return vt <= VT_UINT && vt != VT_VARIANT && vt != 15; }

// VT_BYREF is not examined here, so isVariantType strips it before asking.
bool isArrayForm(VARTYPE vt) { return (vt & VT_ARRAY) != 0 && (vt & VT_VECTOR) == 0; }

template <class Interface>
HRESULT releaseSlot(Interface** slot) {
  // A null pointer has nothing to release. The slot is null afterwards, so clearing it again does
  // nothing.
  if (*slot != nullptr) (*slot)->Release();
  *slot = nullptr;
  return S_OK;
}

}  // namespace

// isValueType leaves out VT_VARIANT, so it is admitted separately; the comparison with VT_NULL
// drops the two codes that carry no value.
bool isArrayElementType(VARTYPE vt) { return vt == VT_VARIANT || (isValueType(vt) && vt > VT_NULL); }

bool isVariantType(VARTYPE vt) {
  const bool byRef = (vt & VT_BYREF) != 0;
  const VARTYPE base = vt & ~VT_BYREF;
  // Once the array flag is removed, nothing but type bits may remain. VT_BYREF | VT_ARRAY | VT_I4
  // arrives here as VT_ARRAY | VT_I4 and passes; an array code with a further flag fails.
  if (isArrayForm(base)) return isArrayElementType(base & VT_TYPEMASK) && (base & ~VT_ARRAY) == (base & VT_TYPEMASK);
  // VT_VARIANT passes here but fails the last test: a VARIANT may refer to another VARIANT, not
  // hold one directly.
  if (byRef) return isArrayElementType(base);
  return isValueType(base);
}

// SafeArrayCreate takes its element size from here, so each result must equal the width of the
// stored value; elements are spaced and copied by it.
size_t valueSize(VARTYPE vt) {
  if (isArrayForm(vt)) return sizeof(SAFEARRAY*);  // NOLINT(bugprone-sizeof-expression): the slot holds a pointer
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown*);  // NOLINT(bugprone-sizeof-expression): the slot holds a pointer
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

void* valueOf(VARIANT& value) {
  return value.vt == VT_DECIMAL ? static_cast<void*>(&value.decVal) : static_cast<void*>(&value.llVal);
}

const void* valueOf(const VARIANT& value) { return valueOf(const_cast<VARIANT&>(value)); }

HRESULT retainSlot(VARTYPE vt, void* slot) {
  if (isArrayForm(vt)) {
    SAFEARRAY** const array = static_cast<SAFEARRAY**>(slot);
    // The slot is source and target at once. That works because the source pointer is passed by
    // value before SafeArrayCopy sets the slot to null, and null is also what a failure leaves.
    return SafeArrayCopy(*array, array);
  }
  switch (vt) {
    case VT_BSTR: {
      // Copying by byte length keeps embedded zeros and an odd last byte.
      BSTR* const text = static_cast<BSTR*>(slot);
      if (*text == nullptr) return S_OK;
      *text = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(*text), SysStringByteLen(*text));
      return *text == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    case VT_DISPATCH:
      if (IDispatch* const object = *static_cast<IDispatch**>(slot)) object->AddRef();
      return S_OK;
    case VT_UNKNOWN:
      if (IUnknown* const object = *static_cast<IUnknown**>(slot)) object->AddRef();
      return S_OK;
    case VT_VARIANT: {
      VARIANT* const value = static_cast<VARIANT*>(slot);
      const VARIANT original = *value;
      // VariantInit resets the slot without freeing, because its bits still belong to the source;
      // clearing it would free the source's value. For the same reason `original` is never
      // cleared.
      VariantInit(value);
      return VariantCopy(value, &original);
    }
    default: return S_OK;
  }
}

HRESULT clearSlot(VARTYPE vt, void* slot) {
  if (isArrayForm(vt)) {
    SAFEARRAY** const array = static_cast<SAFEARRAY**>(slot);
    const HRESULT hr = SafeArrayDestroy(*array);
    // A locked array stays in the slot, so its owner can clear it again after unlocking.
    if (SUCCEEDED(hr)) *array = nullptr;
    return hr;
  }
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*static_cast<BSTR*>(slot));
      *static_cast<BSTR*>(slot) = nullptr;
      return S_OK;
    case VT_DISPATCH: return releaseSlot(static_cast<IDispatch**>(slot));
    case VT_UNKNOWN: return releaseSlot(static_cast<IUnknown**>(slot));
    case VT_VARIANT: return VariantClear(static_cast<VARIANT*>(slot));
    default: return S_OK;
  }
}

}  // namespace kvcom
