// MessageListRemoval.h - taking owned scheduler messages out of a queue's list: one message, the
// older ones, the link messages about a source or a cycle item, or all of them.
//
// A link message (LINK_UP, LINK_DOWN) carries the KVMMActivationContext of its source as its
// value; the source and item filters look at link messages only.
//
// Thread safety: none; the queue calls these under its own lock.
#pragma once

#include <cstdint>
#include <list>

#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

using MessageList = std::list<SchedulerMessage*>;

// Takes `message` out of `list`, deleting it when `destroy`; false when it is not listed.
bool eraseMessage(MessageList& list, SchedulerMessage* message, bool destroy);
// Deletes every message whose sequence number is below `sequence`.
void eraseOlderThan(MessageList& list, uint64_t sequence);
// Deletes the link messages about `source`, or with `others` those about any other source.
void eraseAboutSource(MessageList& list, const KVMMSource* source, bool others);
// The same by the context's cycle item.
void eraseAboutItem(MessageList& list, const KVMMCycle::cycleSource* item, bool others);
// Deletes every message.
void eraseAll(MessageList& list);
