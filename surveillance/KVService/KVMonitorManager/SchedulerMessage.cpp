// SchedulerMessage.cpp - message construction, numbering, names and ordering.
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

#include "kvapi/kvutils/core/JMutex.h"

namespace {

// Builds scheduler messages and decides their order. The constructors delegate to one another down
// to the default one, which draws exactly one number here, so a message's number reflects when it
// was built, not when it was queued. The comparisons combine that number with the priority of the
// message's cycle.
uint64_t nextSequence() {
  static JMutex lock;
  static uint64_t counter = 0;
  JAutoLock guard(lock);
  return counter++;
}

}  // namespace

SchedulerMessage::SchedulerMessage()
    : sequence(nextSequence()), cycle(KVMMCycle::noCycle()), osd(KVMMOsd::emptyOsd()) {}

SchedulerMessage::SchedulerMessage(int32_t messageType, uintptr_t word) : SchedulerMessage() {
  type = messageType;
  value = word;
}

// Replacing the no-cycle value gives the message the priority of its cycle; messages built without
// one keep the highest.
SchedulerMessage::SchedulerMessage(int32_t messageType, const KVMMCycle& cycleArgument, uintptr_t word)
    : SchedulerMessage(messageType, word) {
  cycle.assign(cycleArgument);
}

SchedulerMessage::SchedulerMessage(int32_t messageType, const KVMMOsd& osdArgument) : SchedulerMessage() {
  type = messageType;
  osd = osdArgument;
}

SchedulerMessage::SchedulerMessage(int32_t messageType, int32_t itemIndex, bool onMain) : SchedulerMessage() {
  type = messageType;
  index = itemIndex;
  flag = onMain;
}

SchedulerMessage::SchedulerMessage(int32_t messageType, int32_t itemIndex, bool onMain, const KVMMOsd& osdArgument)
    : SchedulerMessage(messageType, itemIndex, onMain) {
  osd = osdArgument;
}

const char* SchedulerMessage::typeName(int32_t messageType) {
  static constexpr const char* kNames[] = {
      "NULL_TYPE",      "LOAD_CYCLE",      "ADD_SOURCE",    "RESET_CARD",       "SAVE_CYCLE",     "LINK_UP",
      "LINK_DOWN",      "REHASH",          "SET_OSD",       "PAUSE_CYCLE",      "RESUME_CYCLE",   "GET_STATUS",
      "DELETE_MESSAGE", "RESTORE_DEFAULT", "SWITCH_SOURCE", "CLEAR_SOURCE_OSD", "ADD_SOURCE_OSD", "SET_OSD_FORMAT"};
  if (messageType < NULL_TYPE || messageType > SET_OSD_FORMAT) return "UNKNOWN";
  // The names start at type -1, hence the shift by one: type 7 reads entry 8, "SET_OSD". A new
  // type needs its name at the same place and a new upper bound above.
  return kNames[messageType + 1];
}

bool SchedulerMessage::equals(const SchedulerMessage& a, const SchedulerMessage& b) {
  return a.cycle.getPriority() == b.cycle.getPriority() && a.sequence == b.sequence;
}

bool SchedulerMessage::before(const SchedulerMessage& a, const SchedulerMessage& b) {
  const uint32_t pa = a.cycle.getPriority();
  const uint32_t pb = b.cycle.getPriority();
  // With equal priorities, number 12 sorts behind number 10, so older messages are served first.
  return pa < pb || (pa == pb && a.sequence > b.sequence);
}
