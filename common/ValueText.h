// ValueText.h - the text of an automation value as the framework's records print it.
//
// The value is copied and the copy converted to VT_BSTR with no flags (VariantChangeType), so
// numbers read in the invariant notation, VT_BOOL as "-1" or "0", a by-reference value as the
// value it points at, and an object as its default member. A value that cannot be copied or
// converted (an array, an error value, an object without a default member) prints as the empty
// text: its bytes are never read as text.
//
// Thread safety: any thread; an object value is called on the calling thread.
#pragma once

#include <string>

#include "platform/com/automation/variant.h"

std::u16string valueText(const VARIANT& value);
