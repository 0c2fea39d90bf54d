// GlobalInterfaceTable.h - the process's global interface table object (git.h), for the table of
// built-in classes.
//
// Thread safety: any thread; one lock guards the cookies and is never held while an interface is
// released or handed out.
#pragma once

#include "platform/com/base/unknown.h"

namespace kvcom {

// The table object asked for `iid` (IUnknown or IGlobalInterfaceTable). It lives as long as the
// process: its references are not counted.
HRESULT createGlobalInterfaceTable(REFIID iid, void** object);

}  // namespace kvcom
