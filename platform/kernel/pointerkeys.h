// pointerkeys.h - 32-bit keys that stand for in-process pointers handed out as numbers.
//
// Where the system hands an object's address to a host as a 32-bit number (a query handle that
// another control of the same process reads), the layer hands out a key into one process-wide
// table instead, and takes it back the same way. Keys are never 0 and are not reused until the
// key space wraps, so a revoked or made-up number finds nothing instead of a stale object.
//
// Thread safety: every function may run on any thread; one lock guards the table.
#pragma once

#include "platform/kernel/base/types.h"

namespace kvkernel {

// A new key for `pointer` (not null); 0 when the table is full.
DWORD keyFromPointer(void* pointer);
// The pointer of `key`; null for 0, for a key never handed out and for a revoked key.
void* pointerFromKey(DWORD key);
// Ends `key`; an unknown key does nothing.
void revokePointerKey(DWORD key);

}  // namespace kvkernel
