// Tests of the event line parser: what it takes as name and data, and what it refuses.
#include "kvapi/kvevent/EventLine.h"

#include <gtest/gtest.h>

TEST(EventLine, CutsNameAndData) {
  const struct {
    const char* line;
    EventLineKind kind;
    const char* name;
    const char* data;
  } cases[] = {
      {"EVENT \"door\" DATA \"open\"", EventLineKind::kEvent, "door", "open"},
      {"EVENT \"pong\" DATA \"\"", EventLineKind::kEvent, "pong", ""},
      // The name ends at its first quote; the data runs to the last quote of the line.
      {"EVENT \"a\"b\" DATA \"x\"y\"", EventLineKind::kEvent, "a", "x\"y"},
      {"EVENT \"alarm\" DATA \"say \"hi\"\"", EventLineKind::kEvent, "alarm", "say \"hi\""},
      {"EVENT \"alarm\"", EventLineKind::kEvent, "alarm", ""},
      // The last quote opens the data: everything after it.
      {"EVENT \"alarm\" DATA \"tail", EventLineKind::kEvent, "alarm", "tail"},
      {"EVENT \"unterminated", EventLineKind::kIncomplete, "", ""},
      {"EVENT door DATA \"x\"", EventLineKind::kNotEvent, "", ""},
      {"event \"door\" DATA \"x\"", EventLineKind::kNotEvent, "", ""},
      {"", EventLineKind::kNotEvent, "", ""},
      {"PONG", EventLineKind::kNotEvent, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedEventLine parsed = parseEventLine(c.line);
    EXPECT_EQ(c.kind, parsed.kind);
    EXPECT_EQ(c.name, parsed.name);
    EXPECT_EQ(c.data, parsed.data);
  }
}
