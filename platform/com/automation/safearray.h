// safearray.h - SAFEARRAY: arrays of automation values with bounds per dimension.
//
// An array holds elements of one type (safearray.cpp checks it with isArrayElementType: the
// numbers, VT_CY, VT_DATE, VT_DECIMAL, VT_BSTR, VT_BOOL, VT_ERROR, VT_VARIANT, VT_DISPATCH,
// VT_UNKNOWN) and owns them: strings, references and VARIANTs are freed with the array.
// Dimensions are numbered from 1, the leftmost first; SafeArrayCreate takes their bounds in that
// order, and element indices are given in that order too. The record keeps the bounds in reverse
// (rgsabound[0] is the rightmost dimension), and the elements are stored with the rightmost
// index varying fastest.
//
// Layout on x86-64: 24 bytes and 8 per dimension (32 for one dimension; 16 + 8 per dimension on
// the 32-bit design). The element type is kept in the layer's own header before the record.
//
// Thread safety: none; one thread at a time.
#pragma once

#include "platform/com/automation/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;  // bytes per element
  ULONG cLocks;      // SafeArrayAccessData calls not yet undone
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries, the rightmost dimension first
};
using LPSAFEARRAY = SAFEARRAY*;

inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// A new array of `dims` dimensions (bounds leftmost first), every element zero (empty strings
// are null, VARIANTs VT_EMPTY). Null for an element type an array cannot hold, no dimensions,
// a null `bounds`, more bytes than 32 bits count, or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// A one-dimensional array of `count` elements from index `lowerBound`.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// Frees the array and its elements; null does nothing. DISP_E_ARRAYISLOCKED (nothing freed)
// while its data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A deep copy (new strings, added references, copied VARIANTs) into *copy (null for a null
// `array`). E_OUTOFMEMORY, *copy null, when memory runs out.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// The number of dimensions, 0 for null.
UINT SafeArrayGetDim(SAFEARRAY* array);
// The bounds of dimension `dim` (1 = leftmost). DISP_E_BADINDEX for a dimension out of range,
// E_INVALIDARG for a null argument.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);

// The element storage, locked against SafeArrayDestroy until SafeArrayUnaccessData (counted).
// SafeArrayUnaccessData gives E_UNEXPECTED when the data is not accessed.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

// Copy one element out: a new BSTR into *(BSTR*)value, an added reference into *(IUnknown**),
// VariantCopy into the (initialised) VARIANT at `value`, the bytes of any other type.
// DISP_E_BADINDEX for an index out of bounds, E_INVALIDARG for a null argument, E_OUTOFMEMORY.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Store one element, freeing the old one: `value` is the BSTR itself, the interface pointer
// itself (a reference is added), a VARIANT*, or a pointer to the bytes of any other type.
// Errors as SafeArrayGetElement.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
