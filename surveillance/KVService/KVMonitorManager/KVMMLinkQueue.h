// KVMMLinkQueue.h - the link queue of a channel manager: the LINK_UP and LINK_DOWN messages
// (SchedulerMessage.h) of the sources it opened, in posting order.
//
// A scheduler queue (SchedulerQueue.h) that keeps posting order: it owns what it holds, releases
// its semaphore (0 to 100) once per queued message, and destroys a message it could not queue
// in five tries 10 ms apart. A pop after the semaphore may find the queue emptied by a removal
// (null). A link message's value is the KVMMActivationContext of the source it is about.
//
// Thread safety: as SchedulerQueue; one consumer waits, pops and removes.
#pragma once

#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

class KVMMLinkQueue : public SchedulerQueue {
 public:
  KVMMLinkQueue() : SchedulerQueue(Order::kPosting) {}
};
