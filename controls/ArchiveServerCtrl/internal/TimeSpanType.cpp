/*
 * Writes and reads the alarm names and two flags of a time span as named RPC values. Both
 * directions must use the same names.
 */
#include "controls/ArchiveServerCtrl/internal/TimeSpanType.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/jrpc_vector.h"

TimeSpanType::TimeSpanType() : JRPCObject("TimeSpanType") {}

TimeSpanType::~TimeSpanType() = default;

void TimeSpanType::serialise(JRPCSerialisation& s) const {
  s.writeObject("m_vecAlarmNames", jrpc_vector<std::string>(m_vecAlarmNames));
  s.writeBool("m_bProtected", m_bProtected);
  s.writeBool("m_bHighlighted", m_bHighlighted);
}

void TimeSpanType::deserialise(JRPCDeserialisation& d, bool) {
  // Names are read into a temporary, so the member keeps its old names if readObject throws.
  jrpc_vector<std::string> names;
  d.readObject("m_vecAlarmNames", names, true);
  // The cast to the base vector lets the strings be moved instead of copied.
  m_vecAlarmNames = std::move(static_cast<std::vector<std::string>&>(names));
  d.readBool("m_bProtected", m_bProtected, true);
  d.readBool("m_bHighlighted", m_bHighlighted, true);
}
