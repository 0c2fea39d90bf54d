// Tests of the log outputs' common part: pattern expansion, preparation, enablement, re-entrancy.
#include "kvapi/kvutils/base/JGenericLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kvapi/kvutils/base/JDebugOutput.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/LevelNames.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "platform/kernel/test_hooks.h"
#include "platform/win32.h"
#include "tests/support/LogCapture.h"

// At global scope, as the system's logging classes are.
class GenericLogContext {};

namespace {

std::string expand(const std::string& pattern, const char* message, int level = 8, bool singleLine = false) {
  return JGenericLog::formatLine(pattern, message, 42, "src/a.cpp", "class Ctx", level, singleLine, "Id");
}

// Specifiers work in either case, and an unknown one is copied as it stands. In "%%d%q%" the first
// two characters become one '%', "d" is plain text, and "%q" and the final lone '%' stay, which
// gives "%d%q%".
TEST(JGenericLog, FormatLineExpandsSpecifiers) {
  const struct {
    std::string pattern;
    const char* message;
    int level;
    // When false, CR LF is added unless the result already ends in LF; a final CR alone does not
    // count. When true, nothing is added and each CR or LF of the message becomes one space, so
    // "a\r\nb" gets two. Line feeds of the pattern itself are kept.
    bool singleLine;
    std::string expected;
  } cases[] = {
      {"%w|%m", "hello", 21, false, "TRACE_RPC     |hello\r\n"},
      {"%%d%q%", "m", 8, false, "%d%q%\r\n"},
      {"%f(%l) : %c\t%m", "msg", 8, false, "src/a.cpp(42) : class Ctx\tmsg\r\n"},
      {"%M|%C|%F|%L|%I|%W", "up", 9, false, "up|class Ctx|src/a.cpp|42|Id|WARNING       \r\n"},
      {"%i", "m", 8, false, "Id\r\n"},
      {"%m", "ends in LF\n", 8, false, "ends in LF\n"},
      {"%m", "ends in CR\r", 8, false, "ends in CR\r\r\n"},
      {"", "m", 8, false, "\r\n"},
      {"%m", "%m %c", 8, false, "%m %c\r\n"},  // inserted text is not scanned again
      {"%m", "a\r\nb", 8, true, "a  b"},
      {"[%m]\n", "a\nb", 8, true, "[a b]\n"},
      {"%x%", "m", 8, true, "%x%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.expected, expand(c.pattern, c.message, c.level, c.singleLine));
  }
}

// These values differ from run to run, so the expected text is built from the same system calls.
// Single-line mode keeps a line end out of the comparison, and the date is only checked for its
// shape.
TEST(JGenericLog, FormatLineProcessThreadPathAndDate) {
  char path[256];
  GetModuleFileNameA(0, path, sizeof path);
  char thread[16];
  std::snprintf(thread, sizeof thread, "0x%.8x", GetCurrentThreadId());
  EXPECT_EQ(std::to_string(GetCurrentProcessId()) + "|" + thread + "|" + path, expand("%p|%t|%u", "", 8, true));
  EXPECT_TRUE(std::regex_match(expand("%d", "", 8, true), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3})")))
      << expand("%d", "", 8, true);
}

// The padding lines up the columns that follow the level. TRACE_REGISTRY fills all 14 characters,
// so a longer name would break the width. Numbers outside 1 to 22 give UNKNOWN, and several levels
// share a name.
TEST(LevelNames, FourteenCharactersEach) {
  const struct {
    int level;
    const char* name;
  } cases[] = {
      {1, "DEBUG"},          {2, "ACTIVEX"},      {3, "DEBUG"},           {4, "TRACE"},          {7, "TRACE"},
      {8, "INFO"},           {9, "WARNING"},      {10, "EXCEPTION"},      {11, "ERROR"},         {12, "CRITICAL"},
      {13, "DEBUG"},         {14, "EXCEPTION"},   {15, "TRACE_INFO"},     {16, "TRACE_COMPORT"}, {17, "TRACE_FILE"},
      {18, "TRACE_NETWORK"}, {19, "TRACE_STATS"}, {20, "TRACE_REGISTRY"}, {21, "TRACE_RPC"},     {22, "TRACE_DRIVER"},
      {0, "UNKNOWN"},        {-1, "UNKNOWN"},     {23, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    std::string expected = c.name;
    expected.resize(14, ' ');
    EXPECT_EQ(expected, levelName(c.level));
  }
}

TEST(JGenericLog, PrepareResolvesEscapesOfTheConfiguredPattern) {
  const struct {
    std::string configured;
    std::string prepared;
  } cases[] = {
      {"%m\\n%c", "%m\r\n%c"}, {"a\\tb", "a\tb"}, {"\\x\\n", "x\r\n"}, {"\\\\n", "\r\n"},
      {"end\\", "end\\"},      {"\\", "\\"},      {"\\%m", "%m"},      {"\\\\", "\\"},
  };
  // A backslash before n or t becomes CR LF or a tab; before another character it is dropped and
  // that character is read afresh. In "\\\\n" the first backslash goes and the second still forms
  // a line break with n. A backslash at the very end stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    LogCapture output(0, c.configured, false);
    output.prepare();
    EXPECT_EQ(c.prepared, output.format);
  }
  LogCapture output(0, "%m\\n%c", false);
  output.prepare();
  // The first CR LF comes from the prepared pattern, the last one is the line end that formatLine
  // adds.
  EXPECT_EQ("msg\r\nctx\r\n", JGenericLog::formatLine(output.format, "msg", 1, "f", "ctx", 8, false, "System"));
}

// Empty pieces between semicolons are dropped, so ";KV_*;;*.log;" holds two patterns. A text must
// match an include pattern and no exclude pattern: KV_tmp fits KV_* but is refused by *tmp*.
TEST(JGenericLog, FiltersSplitAtSemicolons) {
  LogCapture output(0, "%m", false);
  output.filterInclude = ";KV_*;;*.log;";
  output.filterExclude = "*tmp*";
  output.prepare();
  const auto texts = [](const std::vector<WildcardPattern>& patterns) {
    std::vector<std::string> out;
    for (const auto& pattern : patterns) out.push_back(pattern.text());
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"KV_*", "*.log"}), texts(output.includePatterns));
  EXPECT_EQ((std::vector<std::string>{"*tmp*"}), texts(output.excludePatterns));
  EXPECT_TRUE(output.matchesFilters("KV_x"));
  EXPECT_TRUE(output.matchesFilters("a.log"));
  EXPECT_FALSE(output.matchesFilters("KV_tmp"));
  EXPECT_FALSE(output.matchesFilters("other"));
  output.filterInclude = ";;";
  // A second prepare has to replace the lists of the first, not extend them. With no include
  // pattern left, no text matches; an empty list does not mean "everything".
  output.prepare();
  EXPECT_TRUE(output.includePatterns.empty());
  EXPECT_FALSE(output.matchesFilters("anything"));
}

TEST(JGenericLog, DispatchDefaultsAndContextStar) {
  const GenericLogContext named;
  const std::string typeOfPointer = typeNameOf(&named);
  ASSERT_EQ("class GenericLogContext *", typeOfPointer);
  const struct {
    const char* file;
    const char* context;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, "???|_undef_"}, {"f.cpp", typeOfPointer.c_str(), "f.cpp|class GenericLogContext"},
      {"f.cpp", " *", "f.cpp|"},         {"f.cpp", "*", "f.cpp|*"},
      {"f.cpp", "a*", "f.cpp|a*"},       {"f.cpp", "", "f.cpp|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    LogCapture output(0xFFFFFFFFu, "%f|%c", true);
    output.prepare();
    output.dispatch(8, "m", c.file, 3, c.context, nullptr);
    const auto lines = output.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.expected, lines[0].line);
    // The replacement for a null file must also reach write as an argument, not just the expanded
    // pattern.
    EXPECT_EQ(c.file ? c.file : "???", lines[0].file);
    EXPECT_EQ(3, lines[0].sourceLine);
  }
}

// Levels 4, 8 and 9 are decided by the output's own mask, level 18 by the mask of the traceable
// object alone. So level 18 is written with an output mask of 0 if the object has bit 18, and
// refused with a full output mask if the object is null, has no mask or lacks the bit.
TEST(JGenericLog, EnablementByLevelMaskAndTraceMask) {
  uint32_t networkMask = 1u << 18;
  uint32_t otherMask = ~networkMask;
  const JTraceableObject network(&networkMask, "net");
  const JTraceableObject other(&otherMask, "other");
  const JTraceableObject noMask(nullptr, "none");
  const struct {
    uint32_t levelMask;
    int level;
    const JTraceableObject* traceable;
    bool written;
  } cases[] = {
      {levelBit(9), 9, nullptr, true},   {levelBit(9), 8, nullptr, false}, {0, 9, &network, false},
      {0xFFFFFFFFu, 18, nullptr, false}, {0, 18, &network, true},          {0xFFFFFFFFu, 18, &other, false},
      {0xFFFFFFFFu, 18, &noMask, false}, {0, 4, &network, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " mask " << c.levelMask);
    LogCapture output(c.levelMask, "%i", true);
    output.prepare();
    output.dispatch(c.level, "m", nullptr, 0, nullptr, c.traceable);
    const auto lines = output.lines();
    ASSERT_EQ(c.written ? 1u : 0u, lines.size());
    if (c.written) {
      // The identity printed by %i is the traceable object's name, or "System" for a line logged
      // without one.
      EXPECT_EQ(c.traceable ? c.traceable->getName() : "System", lines[0].line);
    }
  }
}

// Logs a line of its own from inside write.
class ReentrantOutput : public JGenericLog {
 public:
  // Enables every ordinary level, so that only the busy check can keep the nested line away.
  ReentrantOutput() : JGenericLog(true) { levelMask = 0xFFFFFFFFu; }
  void write(int, const char*, const char*, int) override {
    ++writes;
    // Goes through the whole log, not just this output. If the output were not skipped while busy,
    // this call would recurse without end.
    log(8, "nested", nullptr, 0, nullptr, nullptr);
  }
  int writes = 0;
};

// "outer" reaches the capture, then the reentrant output, whose write logs "nested". That line
// goes to the capture, which has finished its own writing, but is skipped by the output still
// inside write. Hence two captured lines and one write.
TEST(JGenericLog, BusyOutputSkipsTheLineItsOwnWritingLogs) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  auto* reentrant = new ReentrantOutput;
  // Added after the capture, which is why "outer" is captured before "nested"; the other way round
  // the nested line would arrive first.
  JLog::get()->addOutput(reentrant);
  log(8, "outer", nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(1, reentrant->writes);
  const auto lines = capture->lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("outer", lines[0].line);
  EXPECT_EQ("nested", lines[1].line);
  // Shows that the busy state ends with the write: a later line is written again.
  log(8, "again", nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(2, reentrant->writes);
}

// Blanks, tabs and line ends at the end of the text are removed before one LF is added, so an
// empty or blank line still gives a single LF. The tab inside "x\ty" is not touched.
TEST(JDebugOutput, EndsEachLineWithOneLineFeed) {
  kvtest::setDebugOutputEcho(false);
  const struct {
    const char* line;
    const char* written;
  } cases[] = {
      {"text\r\n ", "text\n"}, {"a \t\r\n\n", "a\n"}, {"", "\n"}, {" \t", "\n"}, {"x\ty", "x\ty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    kvtest::clearDebugOutput();
    JDebugOutput output(0, "%m");
    // Calls write directly, which passes by the level check; that is why a mask of 0 does no harm
    // here.
    output.write(8, c.line, "f", 1);
    EXPECT_EQ(c.written, kvtest::debugOutput());
  }
}

}  // namespace
