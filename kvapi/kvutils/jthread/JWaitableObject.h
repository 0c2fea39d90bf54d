// JWaitableObject.h - the base of the kernel objects a thread can wait on.
//
// Owns one kernel handle; INVALID_HANDLE_VALUE means none. The destructor closes an open handle.
//
// Thread safety: wait may run on any number of threads at once; the handle is set by the
// owner before it is shared.
#pragma once

#include "platform/win32.h"

class JWaitableObject {
 public:
  JWaitableObject() = default;
  virtual ~JWaitableObject();
  JWaitableObject(const JWaitableObject&) = delete;
  JWaitableObject& operator=(const JWaitableObject&) = delete;

  // Waits on `handle` without limit. An abandoned wait returns normally.
  // Raises JSysError "WaitForSingleObject" when the wait fails, JTimeoutError on a time-out result.
  void wait();

  HANDLE handle = INVALID_HANDLE_VALUE;
};

// Returns `result` of a wait; raises JSysError `function` with the last error for WAIT_FAILED and
// JTimeoutError for WAIT_TIMEOUT.
DWORD checkWaitResult(DWORD result, const char* function);
