// MessagePump.h - waiting on a control's thread for work marshalled into it: the thread's
// messages are dispatched while the condition is polled.
//
// Thread safety: call on the thread whose messages are to be dispatched.
#pragma once

#include "platform/kernel/systime.h"
#include "platform/user/messages.h"

// Dispatches this thread's messages until `done()` holds or `boundMs` passes; whether it holds.
template <class Done>
bool pumpUntil(Done done, DWORD boundMs = 10000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > boundMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}
