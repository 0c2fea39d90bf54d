// lasterror.cpp - the per-thread last error slot.
#include "platform/kernel/base/lasterror.h"

namespace {

// Win32 and Winsock codes share this slot, so whichever setter runs last on a thread decides what
// both getters return.
thread_local DWORD tLastError = 0;

}  // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD code) { tLastError = code; }

int WSAGetLastError() { return static_cast<int>(tLastError); }

void WSASetLastError(int code) { tLastError = static_cast<DWORD>(code); }

// An `err` of 0 stores ERROR_SUCCESS, which clears the earlier error.
void SetLastErrorFromErrno(int err) { tLastError = Win32ErrorFromErrno(err); }

void SetLastSocketErrorFromErrno(int err) { tLastError = static_cast<DWORD>(WinsockErrorFromErrno(err)); }
