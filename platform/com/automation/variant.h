// variant.h - the automation value: a type code and a value of that type.
//
// A VARIANT owns what it holds: a BSTR, an interface reference, a SAFEARRAY. VariantClear frees
// it, VariantCopy copies it deeply (a new BSTR, a new array, an added reference). A by-reference
// value (VT_BYREF | t) points at storage its holder owns: clearing or copying such a VARIANT never
// touches the storage.
//
// Layout: 16 bytes on x86-64, as on the 32-bit design: the 2-byte type code, three reserved words
// and an 8-byte value; a DECIMAL fills all 16 bytes, its first word being the type code. The
// platform's x86-64 record is 24 bytes only because of the record form (VT_RECORD), which this
// layer does not offer. A VARIANT never crosses a wire or a file in this form.
//
// Thread safety: none; a VARIANT is used by one thread at a time.
#pragma once

#include "platform/com/automation/bstr.h"
#include "platform/com/base/comerror.h"
#include "platform/com/base/unknown.h"

using VARTYPE = USHORT;

// The type codes. Those from VT_VOID on (but for VT_INT_PTR/VT_UINT_PTR as names only) describe
// types in type information and property sets; a VARIANT never holds them.
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,  // only by reference, or as an array element
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_INT_PTR = 37,
  VT_UINT_PTR = 38,
  VT_FILETIME = 64,
  VT_BLOB = 65,
  VT_CF = 71,
  VT_CLSID = 72,
  VT_BSTR_BLOB = 0x0FFF,
  VT_TYPEMASK = 0x0FFF,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,  // with an element type: a SAFEARRAY of it
  VT_BYREF = 0x4000,  // with a type: a pointer to a value of it
};

// A currency amount: the value times 10 000, as a 64-bit integer.
union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  };
  LONGLONG int64;
};

// A decimal number: a 96-bit unsigned integer (Hi32:Lo64) divided by 10^scale (0 to 28), negated
// when `sign` is DECIMAL_NEG.
struct DECIMAL {
  USHORT wReserved;
  union {
    struct {
      BYTE scale;
      BYTE sign;
    };
    USHORT signscale;
  };
  ULONG Hi32;
  union {
    struct {
      ULONG Lo32;
      ULONG Mid32;
    };
    ULONGLONG Lo64;
  };
};
inline constexpr BYTE DECIMAL_NEG = 0x80;

struct IDispatch;
struct SAFEARRAY;

struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
      };
    };
    DECIMAL decVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

// Makes `value` VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* value);
// Frees what `value` owns and makes it VT_EMPTY. Leaves it unchanged on failure:
// DISP_E_BADVARTYPE for a type code a VARIANT cannot hold, DISP_E_ARRAYISLOCKED for an array
// whose data is accessed; E_INVALIDARG for null.
HRESULT VariantClear(VARIANTARG* value);
// Makes `dest` a deep copy of `source` (a by-reference value is copied as the same reference),
// after clearing what `dest` held. On failure `dest` is unchanged: DISP_E_BADVARTYPE for an
// invalid type, E_OUTOFMEMORY, or the failure of clearing `dest`. `dest` may be `source`
// (nothing happens).
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// As VariantCopy, but a by-reference `source` gives a copy of the value it points at. A
// VT_BYREF | VT_VARIANT pointing at another by-reference VARIANT gives E_INVALIDARG. `dest` may
// be `source` (the reference is replaced by its value).
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source);
