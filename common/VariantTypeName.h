// VariantTypeName.h - the printable name of a VARIANT type code, as the framework's records show it.
//
// The whole 16-bit code is compared: a code carrying VT_BYREF, VT_ARRAY or VT_VECTOR, and every
// code outside the table (VT_EMPTY, VT_NULL, VT_DISPATCH and VT_ERROR among them), is "Unknown".
//
// Thread safety: any thread; the names are constants.
#pragma once

#include "platform/com/automation/variant.h"

const char* variantTypeName(VARTYPE typeCode);
