// TimeSpanType.h - the attributes of one recorded time span as an archive server sends them, and
// the span map that carries them.
//
// A TimeSpanType travels as the object "TimeSpanType": "m_vecAlarmNames" (a nested jrpc_vector of
// strings), "m_bProtected" and "m_bHighlighted" (booleans), all three required when read. The span
// map is keyed by TimeSpan, whose ordering makes overlapping spans equivalent, so its keys never
// overlap.
//
// Thread safety: a value owned by one thread.
#pragma once

#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"

class TimeSpanType : public JRPCObject {
 public:
  TimeSpanType();
  TimeSpanType(const TimeSpanType& other) = default;
  TimeSpanType& operator=(const TimeSpanType& other) = default;
  ~TimeSpanType() override;

  void serialise(JRPCSerialisation& s) const override;
  // Raises JRPCMissingParameterError or JRPCTypeMismatchError when a member is missing or has
  // another type.
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  std::vector<std::string> m_vecAlarmNames;
  bool m_bProtected = false;
  bool m_bHighlighted = false;  // the span lies inside a span that the host added
};

using TimeSpanMap = jrpc_map<TimeSpan, TimeSpanType>;
