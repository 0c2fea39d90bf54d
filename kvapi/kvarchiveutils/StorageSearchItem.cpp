// StorageSearchItem.cpp - the item's wire form.
#include "kvapi/kvarchiveutils/StorageSearchItem.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

// Adds source, frame rate and type to a time span and replaces the base's wire form with its own,
// so the base versions of serialise and deserialise are not called.
StorageSearchItem::StorageSearchItem() = default;

// The base is built from the two times alone, which gives it the fixed object name whatever name
// `span` carries.
StorageSearchItem::StorageSearchItem(const TimeSpan& span, const std::string& sourceName, int32_t fps, int32_t type)
    : TimeSpan(span.m_startDate, span.m_endDate), SourceName(sourceName), FPS(fps), Type(type) {}

StorageSearchItem::~StorageSearchItem() = default;

void StorageSearchItem::serialise(JRPCSerialisation& s) const {
  s.writeInt32("Type", Type);
  s.writeInt32("FPS", FPS);
  s.writeStdString("SourceName", SourceName);
  s.writeInt64("StartDate", static_cast<int64_t>(m_startDate.value));
  s.writeInt64("EndDate", static_cast<int64_t>(m_endDate.value));
}

void StorageSearchItem::deserialise(JRPCDeserialisation& d, bool) {
  int64_t start = 0;
  int64_t end = 0;
  d.readInt32("Type", Type, true);
  d.readInt32("FPS", FPS, true);
  d.readStdString("SourceName", SourceName, true);
  d.readInt64("StartDate", start, true);
  d.readInt64("EndDate", end, true);
  // Both dates are stored only after every read has succeeded.
  m_startDate = JTime(static_cast<uint64_t>(start));
  m_endDate = JTime(static_cast<uint64_t>(end));
}
