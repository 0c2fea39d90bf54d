// JFlag.cpp - the event wrapper.
#include "kvapi/kvutils/jthread/JFlag.h"

#include "kvapi/kvutils/base/JError.h"

// Wraps a system event: a failed creation throws before handle is assigned, while set and reset
// leave failures to the caller.
JFlag::JFlag(bool manualReset, bool initialState, const char* name) {
  const HANDLE event = CreateEventA(nullptr, manualReset, initialState, name);
  if (event == 0) throw new JSysError(GetLastError(), "CreateEvent", __FILE__, __LINE__);
  handle = event;
}

BOOL JFlag::set() { return SetEvent(handle); }

BOOL JFlag::reset() { return ResetEvent(handle); }
