// LogLineFields.h - the field rules shared by the text files "protection.log" and "alarm.log".
//
// A line is cut at every run of tabs, so empty fields vanish. A text written into a field is
// kept on its line: line breaks in it become blanks, so that no field can end its record early
// or add a record of its own.
//
// Thread safety: reentrant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class JTime;

// The non-empty fields of `line` between runs of tabs.
std::vector<std::string> splitLogLine(std::string_view line);
// `text` with every CR and LF replaced by a blank (and, with `tabs`, every tab too).
std::string logFieldText(std::string_view text, bool tabs);
// The UTC text form of `time` as the logs write it ("MM/DD/YYYY hh:mm:ss.uuuuuuUTC").
std::string logDateText(const JTime& time);
