// BoundMembers.h - the bound control's members reached by name through its IDispatch.
//
// Each operation first looks the one name up (GetIDsOfNames, IID_NULL, LOCALE_SYSTEM_DEFAULT)
// and returns false when the control lacks it; otherwise it invokes the member with the same
// locale and returns true whatever the call's own result.
//
// Thread safety: the caller's apartment thread.
#pragma once

#include "platform/com/automation/dispatch.h"

// A property read into *result (cleared first).
bool readBoundProperty(IDispatch* bound, const OLECHAR* name, VARIANT* result);
// A property write of `value` (the caller keeps it), as the argument named DISPID_PROPERTYPUT.
bool writeBoundProperty(IDispatch* bound, const OLECHAR* name, VARIANT value);
// A method call without arguments; its result into *result when that is not null.
bool callBoundMethod(IDispatch* bound, const OLECHAR* name, VARIANT* result);
