// desktop.h - window stations and the input desktop, simulated.
//
// There is one window station, "WinSta0", with one input desktop whose name and whose logged-on
// user the simulation sets (default: a user logged on, desktop "Default"); tests change them or
// make a call fail (sysinfo_test_hooks.h). Station and desktop handles are keys of their own
// table (not kernel handles): close them with CloseWindowStation and CloseDesktop.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

using HWINSTA = uint32_t;
using HDESK = uint32_t;
using ACCESS_MASK = DWORD;

inline constexpr ACCESS_MASK MAXIMUM_ALLOWED = 0x02000000;
inline constexpr int UOI_NAME = 2;
inline constexpr int UOI_USER_SID = 4;

// The process's window station; the handle is not to be closed. 0 with the last error set when
// none can be made.
HWINSTA GetProcessWindowStation();
// Opens the station `name` ("WinSta0"; other names give 0 with ERROR_FILE_NOT_FOUND).
// `inherit` and `access` are ignored.
HWINSTA OpenWindowStationA(LPCSTR name, BOOL inherit, ACCESS_MASK access);
// Makes `station` the process's window station. FALSE with ERROR_INVALID_HANDLE for a handle
// that is not an open station.
BOOL SetProcessWindowStation(HWINSTA station);
// Closes a station handle. FALSE with ERROR_BUSY for the process's current station and with
// ERROR_INVALID_HANDLE for one that is not open.
BOOL CloseWindowStation(HWINSTA station);

// Opens the desktop that receives input, as it is named at this moment. `flags`, `inherit` and
// `access` are ignored.
HDESK OpenInputDesktop(DWORD flags, BOOL inherit, ACCESS_MASK access);
BOOL CloseDesktop(HDESK desktop);

// UOI_NAME: the object's name as a terminated text. UOI_USER_SID (stations only): the
// logged-on user's identifier, or nothing (`*lengthNeeded` 0) when no user is logged on.
// `*lengthNeeded` (may be null) receives the bytes of the answer; when they exceed `length`,
// returns FALSE with ERROR_INSUFFICIENT_BUFFER. FALSE with ERROR_INVALID_HANDLE for a handle that
// is not an open station or desktop, and ERROR_INVALID_PARAMETER for another index.
BOOL GetUserObjectInformationA(HANDLE object, int index, LPVOID info, DWORD length, LPDWORD lengthNeeded);
