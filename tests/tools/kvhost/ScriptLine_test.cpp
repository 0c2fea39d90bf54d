/*
 * Splits script lines into words and compares them with a table of expected results. The helper
 * folds words, quoting and errors into one list of strings, so accepted and rejected lines share
 * the same comparison.
 */
#include "tools/kvhost/ScriptLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words of `line` as "text" or "\"text\"" for a string literal; "!" + error when rejected.
std::vector<std::string> split(const std::string& line) {
  std::string error;
  const auto words = splitScriptLine(line, error);
  if (!words) return {"!" + error};
  std::vector<std::string> out;
  for (const ScriptWord& word : *words) out.push_back(word.quoted ? "\"" + word.text + "\"" : word.text);
  return out;
}

TEST(ScriptLine, SplitsWordsAndStringLiterals) {
  // An unknown escape such as \q keeps its backslash. A # opens a comment only where a word would
  // start, so a#b stays one word and a quote inside a comment is never reported as open.
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"call c Add 40 2", {"call", "c", "Add", "40", "2"}},
      {"  set\tc  Name \"two words\"  ", {"set", "c", "Name", "\"two words\""}},
      {"call c Say \"a \\\"b\\\" \\\\ \\n\"", {"call", "c", "Say", "\"a \"b\" \\ \n\""}},
      {"call c Say \"\\r\\n\\t\\q\"", {"call", "c", "Say", "\"\r\n\t\\q\""}},
      {"call c Say \"\"", {"call", "c", "Say", "\"\""}},
      {"", {}},
      {"   ", {}},
      {"# a comment \"", {}},
      {"  # indented comment", {}},
      {"get c a#b", {"get", "c", "a#b"}},
      {"call c Say \"open", {"!a string without its closing quote"}},
      {"call c Say \"ab\"cd", {"!text right after a closing quote"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.words, split(c.line));
  }
}

}  // namespace
