// JWaitableTimer.h - an unnamed waitable timer: a due time, then a period.
//
// Thread safety: wait may run on any thread; set, cancel and fire are called by the owner.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jthread/JWaitableObject.h"
#include "kvapi/kvutils/jtime/JTime.h"

class JWaitableTimer : public JWaitableObject {
 public:
  // Raises JSysError "CreateWaitableTimer" on failure.
  explicit JWaitableTimer(bool manualReset);

  // The period used by the next set, in milliseconds (0 = fire once).
  void setPeriod(int32_t milliseconds);
  void setPeriod(JTime duration);
  JTime getPeriod() const;

  // Signals after `due` and then every period. Raises JSysError "SetWaitableTimer".
  void set(JTime due);
  void cancel();
  // Cancels, then signals at once (due 0, no period). Raises JSysError "SetWaitableTimer".
  void fire();
  // Cancels, then polls with a zero wait (consuming a pending signal of an auto-reset timer);
  // returns the wait's result.
  DWORD cancelAndPoll();

  int32_t period = 0;

 private:
  void arm(LONGLONG due100ns, int32_t periodMs);
};
