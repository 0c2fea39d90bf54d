// MonitorRequestText.h - the version-1 control's view of the host's texts: their 8-bit form and
// the checks that keep them from breaking a command of the version-1 protocol.
#pragma once

#include <string>

#include "platform/com/automation/bstr.h"

// The text in the system's 8-bit code page; a null text gives "".
std::string narrowText(BSTR text);
// The text as a new automation string (widened from the system's 8-bit code page).
BSTR allocText(const std::string& text);
// True when `text` holds the command terminator '$'.
bool holdsTerminator(const std::string& text);
// True when `text` holds '$' or one of the field separators ':', ',' and '|'.
bool holdsSeparator(const std::string& text);
// The protocol code of a name compared without regard to case: "udp" 1, "ipm" 4, "svc" 2,
// "svu" 5; 0 for any other name ("pvc" included).
int requestProtocolCode(const std::string& name);
// True when `text` reads "invalid params" without regard to case.
bool isInvalidParamsText(const char* text);
