// ValueSlot.h - what each type code means for the storage of one value: which codes are valid,
// how large a value is, and how an owning value (string, interface, array, VARIANT) is copied and
// freed. VARIANTs, by-reference values and SAFEARRAY elements all keep their values this way.
#pragma once

#include <cstddef>

#include "platform/com/automation/variant.h"

namespace kvcom {

// Whether a VARIANT may hold `vt`: a value type (VT_EMPTY to VT_UINT, not VT_VARIANT), a
// by-reference form of one (VT_VARIANT included, VT_EMPTY and VT_NULL excluded), an array of an
// element type, or a reference to such an array.
bool isVariantType(VARTYPE vt);
// Whether a SAFEARRAY may hold elements of `vt`: the value types but VT_EMPTY and VT_NULL, and
// VT_VARIANT.
bool isArrayElementType(VARTYPE vt);

// The bytes of one value of `vt` (an array form: the pointer), 0 for VT_EMPTY and VT_NULL.
// REQUIRES: vt is not a by-reference form.
size_t valueSize(VARTYPE vt);

// Where a VARIANT keeps its value: the whole record for VT_DECIMAL, the 8-byte field otherwise.
void* valueOf(VARIANT& value);
const void* valueOf(const VARIANT& value);

// `slot` holds a bitwise copy of a value of `vt`; gives it its own string, reference, array or
// VARIANT copy. On failure (E_OUTOFMEMORY) the slot holds nothing that needs freeing.
HRESULT retainSlot(VARTYPE vt, void* slot);
// Frees what the value of `vt` in `slot` owns; DISP_E_ARRAYISLOCKED for a locked array.
HRESULT clearSlot(VARTYPE vt, void* slot);

}  // namespace kvcom
