// SchedulerMessage.h - one message of a monitor's scheduler (KVMMChannelManager::SchedulerMessage):
// a type code, a creation number, and the arguments of its type.
//
// Types: -1 "NULL_TYPE", 0 "LOAD_CYCLE", 1 "ADD_SOURCE", 2 "RESET_CARD", 3 "SAVE_CYCLE",
// 4 "LINK_UP", 5 "LINK_DOWN", 6 "REHASH", 7 "SET_OSD", 8 "PAUSE_CYCLE", 9 "RESUME_CYCLE",
// 10 "GET_STATUS", 11 "DELETE_MESSAGE", 12 "RESTORE_DEFAULT", 13 "SWITCH_SOURCE",
// 14 "CLEAR_SOURCE_OSD", 15 "ADD_SOURCE_OSD", 16 "SET_OSD_FORMAT"; any other "UNKNOWN".
//
// Ordering: a message's priority is its cycle's (unsigned; the no-cycle priority -1 is the
// highest). `before(a, b)` - a sorts behind b - when a's priority is lower, or equal and a is
// newer. Every construction takes the next number of one process-wide counter, from 0; copies
// keep the number.
//
// Thread safety: messages are values used by one thread at a time; any thread may construct
// them (the counter has its own lock).
#pragma once

#include <cstdint>

#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

class SchedulerMessage {
 public:
  enum Type : int32_t {
    NULL_TYPE = -1,
    LOAD_CYCLE = 0,
    ADD_SOURCE = 1,
    RESET_CARD = 2,
    SAVE_CYCLE = 3,
    LINK_UP = 4,
    LINK_DOWN = 5,
    REHASH = 6,
    SET_OSD = 7,
    PAUSE_CYCLE = 8,
    RESUME_CYCLE = 9,
    GET_STATUS = 10,
    DELETE_MESSAGE = 11,
    RESTORE_DEFAULT = 12,
    SWITCH_SOURCE = 13,
    CLEAR_SOURCE_OSD = 14,
    ADD_SOURCE_OSD = 15,
    SET_OSD_FORMAT = 16,
  };

  SchedulerMessage();
  // `word`: the integer argument or user data (a source, a requester's flag, a message).
  SchedulerMessage(int32_t messageType, uintptr_t word);
  SchedulerMessage(int32_t messageType, const KVMMCycle& cycleArgument, uintptr_t word);
  SchedulerMessage(int32_t messageType, const KVMMOsd& osdArgument);
  SchedulerMessage(int32_t messageType, int32_t itemIndex, bool onMain);
  SchedulerMessage(int32_t messageType, int32_t itemIndex, bool onMain, const KVMMOsd& osdArgument);
  SchedulerMessage(const SchedulerMessage& other) = default;
  SchedulerMessage& operator=(const SchedulerMessage& other) = default;

  static const char* typeName(int32_t messageType);
  const char* typeName() const { return typeName(type); }

  // Same cycle priority and same number.
  static bool equals(const SchedulerMessage& a, const SchedulerMessage& b);
  static bool before(const SchedulerMessage& a, const SchedulerMessage& b);
  static bool after(const SchedulerMessage& a, const SchedulerMessage& b) { return before(b, a); }
  static bool beforeOrEqual(const SchedulerMessage& a, const SchedulerMessage& b) {
    return before(a, b) || equals(a, b);
  }
  static bool afterOrEqual(const SchedulerMessage& a, const SchedulerMessage& b) { return after(a, b) || equals(a, b); }

  int32_t type = NULL_TYPE;
  uint64_t sequence;
  KVMMCycle cycle;
  uintptr_t value = 0;
  KVMMOsd osd;
  int32_t index = -1;
  bool flag = true;
};
