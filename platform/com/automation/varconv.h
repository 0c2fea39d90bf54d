// varconv.h - converting a VARIANT to another type, as automation coerces arguments and results.
//
// The conversions:
// - between the numeric types (VT_I1 to VT_UINT, VT_R4, VT_R8, VT_CY, VT_DECIMAL) and VT_DATE
//   (its day number): integers exactly, reals rounded half to even where the target has fewer
//   decimals; a value out of the target's range is DISP_E_OVERFLOW;
// - VT_BOOL: from a number, true when not zero (VARIANT_TRUE, -1); to a number, -1 or 0 (an
//   unsigned type gets every bit set for true); to text "-1" or "0", or "True" or "False" with
//   VARIANT_ALPHABOOL or VARIANT_LOCALBOOL; from text "True" or "False" (any case) or a number;
// - to and from VT_BSTR in the invariant English notation (NumberText.h, DateText.h): integers in
//   decimal, VT_R4 and VT_R8 with up to 7 and 15 significant digits ("0.1", "1E+20"), VT_CY and
//   VT_DECIMAL in plain decimals; text that does not read as the target is DISP_E_TYPEMISMATCH;
// - VT_EMPTY reads as 0, false, the empty text, day 0, or a null interface; to VT_EMPTY always
//   succeeds; VT_NULL converts only to VT_NULL and VT_EMPTY, and only VT_EMPTY converts to it;
// - VT_DISPATCH and VT_UNKNOWN convert to each other through QueryInterface; to any other type
//   an object converts its default member (DISPID_VALUE, property get) unless
//   VARIANT_NOVALUEPROP is given;
// - a by-reference source converts the value it points at; VT_ERROR, arrays and the remaining
//   pairs are DISP_E_TYPEMISMATCH.
// Every locale reads and writes the invariant English notation.
#pragma once

#include "platform/com/automation/variant.h"

inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Stores `source` converted to `vt` into `dest`, after clearing `dest`; `dest` may be `source`.
// On failure `dest` is unchanged: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE (a
// source or target type a VARIANT cannot hold, or a by-reference target), E_OUTOFMEMORY.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID lcid, USHORT flags, VARTYPE vt);
