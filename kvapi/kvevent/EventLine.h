// EventLine.h - the event lines an event server sends: EVENT "<name>" DATA "<data>".
//
// Lines carry no escapes. The name ends at the first double quote after the opening one; the
// data runs from the quote after "DATA " to the last double quote of the line, so it may hold
// double quotes itself. Rejected: a line that does not begin with `EVENT "` (kNotEvent); a line
// whose name has no closing quote (kIncomplete). A line without `DATA "` has empty data.
#pragma once

#include <string>
#include <string_view>

enum class EventLineKind { kEvent, kNotEvent, kIncomplete };

struct ParsedEventLine {
  EventLineKind kind;
  std::string name;  // kEvent only
  std::string data;  // kEvent only
};

ParsedEventLine parseEventLine(std::string_view line);
