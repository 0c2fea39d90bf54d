// Tests of the text control's command parsing.
#include "kvapi/kvstream/base/VideoCtl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs one table of commands through the parser, which cuts a command into a name and an optional
// value inside the caller's work buffer. The table covers the split at the first '=' or a closing
// '?', the longest texts that fit, and the difference between another module's name and bad syntax
// after the right one.
TEST(VideoCtl, ParseSplitsGetsAndSets) {
  // Terminators decide these limits: a get of a 255-character name needs 256 bytes, and a set
  // needs two terminators, so 100 + 154 characters also fill 256.
  const std::string name255(255, 'n');
  const std::string name254(254, 'n');
  const struct {
    std::string command;
    int32_t result;
    std::string name;
    const char* value;  // null: a get
  } cases[] = {
      {"JStream.queue?", kVideoCtlHandled, "queue", nullptr},
      {"JStream.queue=8", kVideoCtlSet, "queue", "8"},
      {"JStream.=", kVideoCtlSet, "", ""},
      {"JStream.?", kVideoCtlHandled, "", nullptr},
      {"JStream.a=b=c?", kVideoCtlSet, "a", "b=c?"},
      {"JStream." + name255 + "?", kVideoCtlHandled, name255, nullptr},
      {"JStream." + name254 + "=", kVideoCtlSet, name254, ""},
      {"JStream." + name255 + "=", kVideoCtlSyntax, "", nullptr},
      {"JStream." + name254 + "=v", kVideoCtlSyntax, "", nullptr},
      {"JStream." + std::string(100, 'n') + "=" + std::string(154, 'v'), kVideoCtlSet, std::string(100, 'n'), nullptr},
      {"JStream." + std::string(100, 'n') + "=" + std::string(155, 'v'), kVideoCtlSyntax, "", nullptr},
      {"JStream." + std::string(256, 'n') + "?", kVideoCtlSyntax, "", nullptr},
      {"JStream.queue", kVideoCtlSyntax, "", nullptr},
      {"JStream.queue?x", kVideoCtlSyntax, "", nullptr},
      {"JStream queue?", kVideoCtlSyntax, "", nullptr},
      {"JStream", kVideoCtlSyntax, "", nullptr},
      {"JStreamX.queue?", kVideoCtlSyntax, "", nullptr},
      {"JStrea.queue?", kVideoCtlUnknown, "", nullptr},
      {"Camera.queue?", kVideoCtlUnknown, "", nullptr},
      {"", kVideoCtlUnknown, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 40) + " (" + std::to_string(c.command.size()) + " chars)");
    char work[VideoCtl::kWorkSize + 16];
    std::memset(work, 0x7F, sizeof work);
    // Starts non-null, so a null after a get shows that parse itself cleared it.
    char* value = work;
    const int32_t result = VideoCtl::parse(c.command.c_str(), "JStream", work, &value);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(0x7F, work[VideoCtl::kWorkSize]) << "written past the work buffer";
    if (result < 0) continue;
    EXPECT_EQ(c.name, work);
    if (result == kVideoCtlHandled) {
      EXPECT_EQ(nullptr, value);
    } else if (c.value != nullptr) {
      EXPECT_STREQ(c.value, value);
    } else {
      // A set row with a null value stands for the long value of 154 characters.
      EXPECT_EQ(std::string(154, 'v'), value);
    }
  }
}

}  // namespace
