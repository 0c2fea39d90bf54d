// Tests of the control text helpers: case and code-page conversion, debugger output, protocol
// names and video-format codes.
#include <gtest/gtest.h>

#include <string>

#include "kvapi/kvutils/core/CodePageText.h"
#include "kvapi/kvutils/core/DebuggerText.h"
#include "kvapi/kvutils/core/ProtocolName.h"
#include "kvapi/kvutils/core/TaggedValue.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/core/VideoFormatCode.h"
#include "platform/kernel/test_hooks.h"

namespace {

TEST(TextCase, ConvertsCopiesOneCharacterAtATime) {
  // Case pairs in Windows-1252 have no fixed distance: 0xC9 and 0xE9 are 0x20 apart, 0x8A and 0x9A
  // only 0x10, and 0xFF goes down to 0x9F. Adding or clearing one bit would fail here.
  const struct {
    std::string text;
    std::string lower;
    std::string upper;
  } cases[] = {{"", "", ""},
               {"MiXeD Case 42!", "mixed case 42!", "MIXED CASE 42!"},
               {"\xC9t\xE9", "\xE9t\xE9", "\xC9T\xC9"},  // Windows-1252 e acute
               {"\x8A\x9A", "\x9A\x9A", "\x8A\x8A"},     // S caron
               {"\xFF", "\xFF", "\x9F"},                 // y diaeresis
               {"\xDF\xF7", "\xDF\xF7", "\xDF\xF7"}};    // sharp s, division sign: no other case
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string argument = c.text;
    EXPECT_EQ(c.lower, toLowerString(argument));
    EXPECT_EQ(c.upper, toUpperString(argument));
    // Both conversions must return a copy and leave the argument as it was.
    EXPECT_EQ(c.text, argument);
  }
  EXPECT_EQ(u"\u0434\u00e9abc", toLowerWString(u"\u0414\u00c9aBC"));
  EXPECT_EQ(u"\u0414\u00c9ABC\u4e2d", toUpperWString(u"\u0434\u00e9aBc\u4e2d"));
}

TEST(TextCase, ComparesFoldingOnlyAsciiLetters) {
  // "[" and "{" differ by 0x20 just as "A" and "a" do, so folding must first check for a letter.
  // Accented letters stay different here, although toLowerString would make them equal.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"Time out!", "time OUT!", true}, {"udp", "UDP", true}, {"", "", true},
               {"udp", "udp ", false},           {"[", "{", false},    {"\xC9t\xE9", "\xE9t\xE9", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(c.equal, equalsIgnoringCase(c.a, c.b));
  }
}

TEST(CodePageText, WidensAndNarrowsInTheThreadCodePage) {
  // The second argument of narrowString replaces a character the code page lacks, and 0 stands for
  // the default "?". Byte 0x80 is the euro sign, so it must not pass through as U+0080.
  EXPECT_EQ(u"", widenString(""));
  EXPECT_EQ(u"caf\u00e9 \u20ac", widenString("caf\xE9 \x80"));
  EXPECT_EQ("caf\xE9 \x80", narrowString(u"caf\u00e9 \u20ac", 0));
  EXPECT_EQ("a#b", narrowString(u"a\u4e2db", '#'));
  EXPECT_EQ("a?b", narrowString(u"a\u4e2db", 0));
}

TEST(DebuggerText, ReachesTheDebugger) {
  // The recorded output accumulates, so it is cleared first and both calls are then read as one
  // text. The wide text arrives in it as UTF-8.
  kvtest::clearDebugOutput();
  debugOutput(std::string("narrow "));
  debugOutput(std::u16string(u"wide \u00e9"));
  EXPECT_EQ("narrow wide \xC3\xA9", kvtest::debugOutput());
}

TEST(ProtocolName, NamesTheFourProtocols) {
  // Codes outside 1 to 4, negative ones included, give an empty name; the flag only picks the
  // letter case.
  const struct {
    int code;
    bool lower;
    const char* name;
  } cases[] = {{1, true, "udp"},  {2, false, "SVC"}, {3, false, "PVC"}, {4, true, "ipm"},
               {4, false, "IPM"}, {0, true, ""},     {5, false, ""},    {-1, true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.name, protocolName(c.code, c.lower));
  }
}

TEST(VideoFormatCode, MapsBoardIndexesAndKeepsTheRest) {
  // Adding 64 to a mapped index gives BW_50 or BW_60: 17 + 64 = 81 becomes BW_50 and 9 + 64 = 73
  // becomes BW_60. Gaps such as 13 and 24 come back unchanged, with or without the 64, and so do
  // values that are already codes, such as PAL_BGHI.
  const struct {
    int32_t value;
    int32_t code;
  } cases[] = {
      {9, NTSC_M},      {10, NTSC_N},    {12, NTSC_JP},      {17, PAL_BGHI},       {21, PAL_D},      {25, SECAM_L},
      {17 + 64, BW_50}, {9 + 64, BW_60}, {19 + 64, BW_60},   {25 + 64, BW_50},     {13, 13},         {24, 24},
      {8, 8},           {26, 26},        {13 + 64, 13 + 64}, {PAL_BGHI, PAL_BGHI}, {NTSC_M, NTSC_M}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.code, mapVideoFormatCode(c.value));
  }
  // Pins entries to their positions, so inserting or reordering names ahead of entry 11 shows up
  // here.
  EXPECT_STREQ("NTSC_M", kVideoFormatNames[0].name);
  EXPECT_EQ(4876, kVideoFormatNames[11].code);
}

TEST(TaggedValue, TagsWhatIsSet) {
  // The tag tells which content is held: 0 for none, 1 for a string, 2 for a record.
  EXPECT_EQ(0, TaggedValue().getTag());
  EXPECT_EQ(1, TaggedValue(std::string("text")).getTag());
  NamedValue record("name", 7, "value");
  // Changed before wrapping, so the tagged record must show the new value while its number stays
  // 7.
  record.setValue("changed");
  const TaggedValue tagged(record);
  EXPECT_EQ(2, tagged.getTag());
  EXPECT_EQ("changed", tagged.getRecord().getValue());
  EXPECT_EQ(7, tagged.getRecord().getNumber());
}

}  // namespace
