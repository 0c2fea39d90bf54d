// ProtectedLogRecord.h - one protection of an archive unit: the protected stretch of recording,
// the span during which the protection is valid, and a free text.
//
// Travels as "ProtectedStartDate", "ProtectedEndDate", "ValidityStartDate", "ValidityEndDate"
// (64-bit integers) and "Details"; all five are required when read.
//
// Thread safety: a value owned by one thread.
#pragma once

#include <string>

#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class ProtectedLogRecord : public JRPCObject {
 public:
  ProtectedLogRecord();
  ProtectedLogRecord(const TimeSpan& protectedSpan, const TimeSpan& validitySpan, const std::string& details);
  ProtectedLogRecord(const ProtectedLogRecord& other);
  ProtectedLogRecord& operator=(const ProtectedLogRecord&) = default;
  ~ProtectedLogRecord() override;

  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  TimeSpan getProtectedSpan() const { return protectedSpan; }
  TimeSpan getValiditySpan() const { return validitySpan; }
  std::string getDetails() const { return details; }
  void setDetails(const std::string& text) { details = text; }

  // ProtectedStartDate="..",ProtectedEndDate="..",ValidityStartDate="..",ValidityEndDate="..",
  // Details="..", the dates in the UTC text form.
  std::string toString() const;

 private:
  TimeSpan protectedSpan;
  TimeSpan validitySpan;
  std::string details;
};
