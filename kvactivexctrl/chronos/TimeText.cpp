// TimeText.cpp - the text conversions of the members.
#include "kvactivexctrl/chronos/TimeText.h"

#include "common/AnsiText.h"
#include "kvapi/kvutils/core/CodePageText.h"

std::string textOf(BSTR text) {
  // The length comes from the BSTR itself, so embedded null characters do not end the text early.
  return text == nullptr ? std::string() : ansiText(std::u16string(text, SysStringLen(text)));
}

BSTR newText(const std::string& text) {
  const std::u16string wide = widenString(text);
  // The caller owns the result and must release it with SysFreeString.
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

bool readUtcText(BSTR text, bool emptyIsZero, JTime& time) {
  const std::string utc = textOf(text);
  if (utc.empty() && emptyIsZero) {
    time = JTime();
    return true;
  }
  return JTime::parseUTC(utc, time);
}

BSTR newUtcText(const JTime& time) {
  std::string text;
  // For time 0 the text stays empty, so newText is asked for an empty BSTR and no null is returned
  // on purpose.
  if (time.value != 0) JTime::toUTCString(time, text);
  return newText(text);
}
