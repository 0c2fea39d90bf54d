// VariantValues.h - building VARIANTs in one expression and describing them in test messages.
//
// The builders hand out VARIANTs that own what they hold; Owned clears one at the end of a scope.
#pragma once

#include <cstdio>
#include <string>

#include "platform/com/automation/variant.h"
#include "platform/com/base/Utf8.h"

namespace testvalues {

inline VARIANT empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}
// A VARIANT of type `vt` whose value `set` stores.
template <class Set>
VARIANT make(VARTYPE vt, Set set) {
  VARIANT v = empty();
  set(v);
  v.vt = vt;  // after the value: a DECIMAL covers the type code
  return v;
}

inline VARIANT null() {
  return make(VT_NULL, [](VARIANT&) {});
}
inline VARIANT i1(CHAR x) {
  return make(VT_I1, [x](VARIANT& v) { v.cVal = x; });
}
inline VARIANT ui1(BYTE x) {
  return make(VT_UI1, [x](VARIANT& v) { v.bVal = x; });
}
inline VARIANT i2(SHORT x) {
  return make(VT_I2, [x](VARIANT& v) { v.iVal = x; });
}
inline VARIANT ui2(USHORT x) {
  return make(VT_UI2, [x](VARIANT& v) { v.uiVal = x; });
}
inline VARIANT i4(LONG x) {
  return make(VT_I4, [x](VARIANT& v) { v.lVal = x; });
}
inline VARIANT ui4(ULONG x) {
  return make(VT_UI4, [x](VARIANT& v) { v.ulVal = x; });
}
inline VARIANT i8(LONGLONG x) {
  return make(VT_I8, [x](VARIANT& v) { v.llVal = x; });
}
inline VARIANT ui8(ULONGLONG x) {
  return make(VT_UI8, [x](VARIANT& v) { v.ullVal = x; });
}
inline VARIANT r4(float x) {
  return make(VT_R4, [x](VARIANT& v) { v.fltVal = x; });
}
inline VARIANT r8(double x) {
  return make(VT_R8, [x](VARIANT& v) { v.dblVal = x; });
}
inline VARIANT date(DATE x) {
  return make(VT_DATE, [x](VARIANT& v) { v.date = x; });
}
inline VARIANT boolean(bool x) {
  return make(VT_BOOL, [x](VARIANT& v) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; });
}
inline VARIANT error(SCODE x) {
  return make(VT_ERROR, [x](VARIANT& v) { v.scode = x; });
}
// A currency amount given times 10 000.
inline VARIANT cy(LONGLONG x) {
  return make(VT_CY, [x](VARIANT& v) { v.cyVal.int64 = x; });
}
// (negative ? -1 : 1) * low / 10^scale.
inline VARIANT decimal(bool negative, BYTE scale, ULONGLONG low) {
  return make(VT_DECIMAL, [=](VARIANT& v) {
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
    v.decVal.Lo64 = low;
  });
}
inline VARIANT text(std::u16string_view x) {
  return make(VT_BSTR, [x](VARIANT& v) { v.bstrVal = SysAllocStringLen(x.data(), static_cast<UINT>(x.size())); });
}
// A by-reference VARIANT of type `vt` pointing at `storage`.
inline VARIANT reference(VARTYPE vt, void* storage) {
  return make(VT_BYREF | vt, [storage](VARIANT& v) { v.byref = storage; });
}

// The type and value of `v` as a test reads them: "VT_I4 3", "VT_BSTR 'abc'", "VT_R8 0.1".
inline std::string describe(const VARIANT& v) {
  char number[64];
  switch (v.vt) {
    case VT_EMPTY: return "VT_EMPTY";
    case VT_NULL: return "VT_NULL";
    case VT_I1: return "VT_I1 " + std::to_string(v.cVal);
    case VT_UI1: return "VT_UI1 " + std::to_string(v.bVal);
    case VT_I2: return "VT_I2 " + std::to_string(v.iVal);
    case VT_UI2: return "VT_UI2 " + std::to_string(v.uiVal);
    case VT_I4: return "VT_I4 " + std::to_string(v.lVal);
    case VT_UI4: return "VT_UI4 " + std::to_string(v.ulVal);
    case VT_INT: return "VT_INT " + std::to_string(v.intVal);
    case VT_I8: return "VT_I8 " + std::to_string(v.llVal);
    case VT_UI8: return "VT_UI8 " + std::to_string(v.ullVal);
    case VT_BOOL: return "VT_BOOL " + std::to_string(v.boolVal);
    case VT_ERROR: return "VT_ERROR " + std::to_string(v.scode);
    case VT_CY: return "VT_CY " + std::to_string(v.cyVal.int64);
    case VT_R4: std::snprintf(number, sizeof number, "%.9g", v.fltVal); return std::string("VT_R4 ") + number;
    case VT_R8:
    case VT_DATE:
      std::snprintf(number, sizeof number, "%.17g", v.dblVal);
      return std::string(v.vt == VT_R8 ? "VT_R8 " : "VT_DATE ") + number;
    case VT_DECIMAL:
      return std::string("VT_DECIMAL ") + (v.decVal.sign == DECIMAL_NEG ? "-" : "") + std::to_string(v.decVal.Hi32) +
             ":" + std::to_string(v.decVal.Lo64) + "e-" + std::to_string(v.decVal.scale);
    case VT_BSTR: return "VT_BSTR '" + kvcom::toUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal))) + "'";
    case VT_DISPATCH: return "VT_DISPATCH";
    case VT_UNKNOWN: return "VT_UNKNOWN";
    default: return "vt " + std::to_string(v.vt);
  }
}

// Clears its VARIANT at the end of the scope.
struct Owned {
  explicit Owned(VARIANT value = empty()) : v(value) {}
  ~Owned() { VariantClear(&v); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  VARIANT v;
};

}  // namespace testvalues
