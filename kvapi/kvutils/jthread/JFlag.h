// JFlag.h - an event object: manual or auto reset, optionally named.
//
// Thread safety: set, reset and wait may run on any thread.
#pragma once

#include "kvapi/kvutils/jthread/JWaitableObject.h"

class JFlag : public JWaitableObject {
 public:
  // Creates the event; `name` may be null. Raises JSysError "CreateEvent" on failure.
  JFlag(bool manualReset, bool initialState, const char* name = nullptr);

  // Signal and clear the event; return the system's result.
  BOOL set();
  BOOL reset();
};
