// TimeText.h - the texts that cross the control's surface: 8-bit texts of BSTR arguments, and
// the date-time texts read and written by the members.
//
// Date-time texts read as UTC are month first, "MM/DD/YYYY hh:mm:ss.uuuuuu"; written UTC texts
// add the suffix "UTC". A time of 0 or outside the valid range writes the empty text.
//
// Thread safety: any thread.
#pragma once

#include <string>

#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/com/automation/bstr.h"

// The text of `text` in the system's code page; a null BSTR is empty.
std::string textOf(BSTR text);
// A new BSTR of the 8-bit `text`.
BSTR newText(const std::string& text);

// Reads a UTC date-time text; the empty text is time 0 when `emptyIsZero`. False for a text
// that does not parse or names a time outside the valid range.
bool readUtcText(BSTR text, bool emptyIsZero, JTime& time);
// A new BSTR of the UTC text of `time`; empty for 0 or an invalid time.
BSTR newUtcText(const JTime& time);
