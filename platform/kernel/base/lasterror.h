// lasterror.h - the per-thread last error and the one errno -> Windows numbering table.
//
// Thread safety: each thread has its own slot; GetLastError and WSAGetLastError read the same slot.
#pragma once

#include "platform/kernel/base/types.h"

DWORD GetLastError();
void SetLastError(DWORD code);
int WSAGetLastError();
void WSASetLastError(int code);

// The Win32 code for `err` (ENOENT -> ERROR_FILE_NOT_FOUND, ...); an errno without a row gives
// ERROR_INVALID_FUNCTION.
DWORD Win32ErrorFromErrno(int err);
// The Windows Sockets number for `err` (ECONNREFUSED -> WSAECONNREFUSED, EINPROGRESS -> WSAEWOULDBLOCK);
// an errno without a row gives WSASYSCALLFAILURE.
int WinsockErrorFromErrno(int err);
// The Windows Sockets number for a getaddrinfo result (EAI_NONAME -> WSAHOST_NOT_FOUND, ...);
// EAI_SYSTEM maps the current errno, a result without a row gives WSANO_RECOVERY.
int WinsockErrorFromGai(int gaiError);

// Store the mapped code as the thread's last error.
void SetLastErrorFromErrno(int err);
void SetLastSocketErrorFromErrno(int err);
