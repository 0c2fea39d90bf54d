// ReceiverQueueSetting.h - the queue size of a network receiver's stream, from the registry.
//
// Thread safety: reentrant; each call opens the key afresh.
#pragma once

#include <cstdint>

// The DWORD value `name` of HKLM "SOFTWARE\Korvane" (the key is created when missing) through
// `*value`, or `fallback` when there is no such value; `*fromRegistry` says which. A registry
// failure is logged ("Exception CATCH") and answered false: the receiver keeps its queue.
bool receiverQueue(const char* name, uint32_t fallback, uint32_t* value, bool* fromRegistry);
