// JWaitableObject.cpp - the handle owner and its unlimited wait.
#include "kvapi/kvutils/jthread/JWaitableObject.h"

#include "kvapi/kvutils/base/JError.h"

JWaitableObject::~JWaitableObject() {
  // A derived constructor that throws before storing its handle leaves INVALID_HANDLE_VALUE, so
  // nothing is closed.
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

void JWaitableObject::wait() { checkWaitResult(WaitForSingleObject(handle, INFINITE), "WaitForSingleObject"); }

// Errors are thrown as pointers, so handlers must catch `JSysError*` or `JTimeoutError*`.
DWORD checkWaitResult(DWORD result, const char* function) {
  if (result == WAIT_FAILED) throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
  if (result == WAIT_TIMEOUT) throw new JTimeoutError(__FILE__, __LINE__);
  return result;
}
