// cursor.h - the standard cursors.
//
// There is no pointer to draw here: a cursor is a handle that window classes record.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/user/usertypes.h"

// Standard cursor names, as resource numbers in a name pointer.
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32512));
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32514));

// The handle of a standard cursor (`instance` 0 and a name above): a fixed non-zero value per
// name. 0 with ERROR_RESOURCE_NAME_NOT_FOUND for anything else.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
