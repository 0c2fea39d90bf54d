// cursor.cpp - handles of the standard cursors.
#include "platform/user/cursor.h"

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

// Turns the name of either standard cursor into its handle by reusing the name's own pointer
// value, loading nothing.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance == 0 && (name == IDC_ARROW || name == IDC_WAIT))
    return static_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}
