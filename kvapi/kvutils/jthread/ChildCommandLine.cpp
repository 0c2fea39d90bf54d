// ChildCommandLine.cpp - quoting the program and its arguments.
#include "kvapi/kvutils/jthread/ChildCommandLine.h"

#include <string_view>

#include "kvapi/kvutils/base/JError.h"
#include "platform/kernel/base/winerror.h"

namespace {

// Builds the single command line string a child is started with, quoting only where needed. For
// program "my app" and arguments {"x", "a b", "", "c"} the result is "my app" "a b" "" c.
void appendQuoted(std::string& line, std::string_view text) {
  if (text.find('"') != std::string_view::npos)
    throw new JSysError(ERROR_INVALID_PARAMETER, "CreateProcess", __FILE__, __LINE__);
  const bool quote = text.empty() || text.find_first_of(" \t") != std::string_view::npos;
  if (quote) line += '"';
  line += text;
  if (quote) line += '"';
}

}  // namespace

std::string buildCommandLine(const char* program, const char* const* arguments) {
  std::string line;
  appendQuoted(line, program != nullptr ? program : "");
  // An empty array ends at element 0, so the loop, which begins at element 1, would read past its
  // terminator.
  if (arguments == nullptr || arguments[0] == nullptr) return line;
  for (const char* const* argument = arguments + 1; *argument != nullptr; ++argument) {
    line += ' ';
    appendQuoted(line, *argument);
  }
  return line;
}
