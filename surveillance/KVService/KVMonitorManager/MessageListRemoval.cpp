// MessageListRemoval.cpp - filtered erasure of owned messages.
#include "surveillance/KVService/KVMonitorManager/MessageListRemoval.h"

#include <algorithm>

#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"

namespace {

// Deletes each matching message inside the predicate; remove_if then unlinks its node without
// touching the message again. A message must be listed only once, or its second entry would be
// read after the delete.
template <class Match>
void eraseIf(MessageList& list, Match match) {
  list.remove_if([&match](SchedulerMessage* message) {
    if (!match(*message)) return false;
    delete message;
    return true;
  });
}

// The context of a link message; null for other messages.
const KVMMActivationContext* aboutOf(const SchedulerMessage& message) {
  // Only link messages carry a context in value, so the type has to be checked before the cast.
  if (message.type != SchedulerMessage::LINK_UP && message.type != SchedulerMessage::LINK_DOWN) return nullptr;
  return reinterpret_cast<const KVMMActivationContext*>(message.value);
}

}  // namespace

bool eraseMessage(MessageList& list, SchedulerMessage* message, bool destroy) {
  // Searches by address, not by content. Without destroy the message passes to the caller, who
  // must delete it.
  const auto found = std::find(list.begin(), list.end(), message);
  if (found == list.end()) return false;
  list.erase(found);
  if (destroy) delete message;
  return true;
}

void eraseOlderThan(MessageList& list, uint64_t sequence) {
  eraseIf(list, [sequence](const SchedulerMessage& message) { return message.sequence < sequence; });
}

void eraseAboutSource(MessageList& list, const KVMMSource* source, bool others) {
  eraseIf(list, [=](const SchedulerMessage& message) {
    const KVMMActivationContext* about = aboutOf(message);
    // The comparison with others flips the test. For a message about source itself, others false
    // gives true and deletes it, others true gives false and keeps it.
    return about != nullptr && (about->source == source) != others;
  });
}

void eraseAboutItem(MessageList& list, const KVMMCycle::cycleSource* item, bool others) {
  eraseIf(list, [=](const SchedulerMessage& message) {
    const KVMMActivationContext* about = aboutOf(message);
    return about != nullptr && (about->item == item) != others;
  });
}

void eraseAll(MessageList& list) {
  // The list holds plain pointers, so clear alone would leak the messages.
  for (SchedulerMessage* message : list) delete message;
  list.clear();
}
