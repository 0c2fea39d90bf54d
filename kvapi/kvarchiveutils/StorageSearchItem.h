// StorageSearchItem.h - one found stretch of recording: a span with its source, frame rate and
// file type.
//
// An item keeps the object name "TimeSpan" of its base, so item i of a result set travels under
// the prefix "TimeSpan_vec<i>__". It travels as "Type", "FPS", "SourceName", "StartDate" and
// "EndDate" (not as the base's "m_startDate"/"m_endDate"); all are required when read.
//
// Thread safety: a value owned by one thread.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvarchiveutils/TimeSpan.h"

class StorageSearchItem : public TimeSpan {
 public:
  StorageSearchItem();
  StorageSearchItem(const TimeSpan& span, const std::string& sourceName, int32_t fps, int32_t type);
  ~StorageSearchItem() override;

  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  std::string SourceName;
  int32_t FPS = 0;
  int32_t Type = 0;
};
