// Pictor.h - the extra steps of the display control library's entry: the setting read once per
// load and the process-wide state built from it.
//
// At attach the library reads the DWORD "NumberOfRejectedChannels" under HKEY_LOCAL_MACHINE
// "Software\Korvane\ActiveXControl\Pictor" (full access, not quiet). A missing key or value, or
// a refused access, is logged as an "Exception CATCH" record (file kvactivexctrl\pictor\Pictor,
// line 50) and the count is 0; the load never fails. Attach then builds the process's board output
// list with that count (KVBoardListInstance.h) and raises the multimedia timer resolution to its
// finest period; detach gives both back.
//
// Thread safety: the entry runs under the loader's lock; the count is read-only afterwards.
#pragma once

#include <cstdint>

// The number of board channels the display control does not offer as outputs, as read at attach.
uint32_t rejectedChannelCount();

void pictorAttached();
void pictorDetaching();
