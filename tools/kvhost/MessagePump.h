// MessagePump.h - the host thread's message loop: dispatches what is queued for the thread
// (window messages, and the calls that other apartments marshal into this one) while a script
// command waits.
//
// Thread safety: acts on the calling thread's queue only.
#pragma once

#include <functional>

#include "platform/kernel/base/types.h"

// Dispatches every message already queued, then returns.
void pumpPending();
// Dispatches messages until `done` answers true (asked once at the start and once after each
// message) or `timeoutMs` has passed. Returns whether `done` answered true.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
