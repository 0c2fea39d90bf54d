// SvcSelector.h - the ATM selectors that the stream clients of this process listen on, in turn.
//
// Selectors 11 to 254 are handed out round robin by one process-wide counter: after 254 comes 11.
//
// Thread safety: the counter has its own lock; bindNextSvcSelector holds it while it takes and
// binds one selector.
#pragma once

#include <cstdint>

class JSVCSocket;
class JTraceableObject;

// The next selector (advances the counter).
uint8_t takeSvcSelector();
// Binds `socket` to the first selector of this computer's ATM device 0 that is free, trying at
// most 244 in turn (each try is traced with `traceBit` on behalf of `tracer`). Returns it; throws JTextError* "Couldn't
// listen" when none could be bound.
uint8_t bindNextSvcSelector(JSVCSocket& socket, const JTraceableObject* tracer, uint32_t traceBit);
