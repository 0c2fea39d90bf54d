// MonitorRequestText.cpp - conversions and checks of the version-1 control's texts.
#include "kvactivexctrl/kvmonitorcontroller/MonitorRequestText.h"

#include <string_view>

#include "kvapi/kvutils/core/CodePageText.h"
#include "kvapi/kvutils/core/TextCase.h"

// Converts the host's texts to and from 8-bit form and tests the narrowed form for characters that
// would break a command. The length comes from SysStringLen, so an embedded null character does
// not cut a text short.
std::string narrowText(BSTR text) {
  if (text == nullptr) return "";
  return narrowString(std::u16string(text, SysStringLen(text)), 0);
}

// The length is passed explicitly, so embedded nulls survive; the caller owns the result and
// releases it with SysFreeString.
BSTR allocText(const std::string& text) {
  const std::u16string wide = widenString(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

bool holdsTerminator(const std::string& text) { return text.find('$') != std::string::npos; }

bool holdsSeparator(const std::string& text) { return text.find_first_of("$:,|") != std::string::npos; }

// 0 lies outside the 1 to 5 that MonitorController::setSource accepts.
int requestProtocolCode(const std::string& name) {
  const std::string lower = toLowerString(name);
  if (lower == "udp") return 1;
  if (lower == "ipm") return 4;
  if (lower == "svc") return 2;
  if (lower == "svu") return 5;
  return 0;
}

bool isInvalidParamsText(const char* text) { return text != nullptr && toLowerString(text) == "invalid params"; }
