// EventCallLog.cpp - the event record.
#include "common/EventCallLog.h"

#include "common/AnsiText.h"
#include "common/DispatchCallText.h"
#include "common/FrameworkLog.h"
#include "kvapi/kvutils/core/TextFormat.h"

namespace {
// Turns one fired event into one log record: the member and argument texts are built, converted to
// the ANSI code page and written under this fixed line number, whichever event it is.
constexpr int kEventRecordLine = 140;
}

void logFiredEvent(const std::string& controlTypeName, ITypeInfo* eventTypeInfo, DISPID dispIdMember,
                   const DISPPARAMS* pDispParams) {
  std::u16string argumentText;
  std::u16string memberText;
  // The argument text is passed before the member text, the reverse of the record's order; both
  // have the same type, so a swap would still compile.
  dispatchCallText(dispIdMember, pDispParams, argumentText, memberText, eventTypeInfo);
  std::string record;
  formatString(record, "EventDispatchLog<%s>: Firing event %s (%s)", controlTypeName.c_str(),
               ansiText(memberText).c_str(), ansiText(argumentText).c_str());
  writeFrameworkRecord(kEventRecordLine, record);
}
