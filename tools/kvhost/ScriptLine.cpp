// ScriptLine.cpp - splitting a script line into words and string literals.
#include "tools/kvhost/ScriptLine.h"

namespace {

// Cuts a script line into words in one left-to-right pass, where i stands at the next unread
// character. A word is either a run of non-blanks or a quoted string with its escapes resolved. No
// words is a valid result, for blank and comment lines; nullopt means a malformed string,
// described in error.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The character that `c` after a backslash stands for; 0 when the pair is no escape.
char unescaped(char c) {
  switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case 't': return '\t';
    case '"': return '"';
    case '\\': return '\\';
    default: return 0;
  }
}

}  // namespace

std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line, std::string& error) {
  std::vector<ScriptWord> words;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  // Only a # that opens the line starts a comment; later ones belong to their word.
  if (i < line.size() && line[i] == '#') return words;
  while (i < line.size()) {
    ScriptWord word;
    if (line[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          // An unknown pair keeps its backslash: \d yields both characters, while \n becomes a
          // line feed.
          if (const char escaped = unescaped(line[i]); escaped != 0) {
            word.text += escaped;
            ++i;
            continue;
          }
        }
        word.text += c;
      }
      if (!closed) {
        error = "a string without its closing quote";
        return std::nullopt;
      }
      if (i < line.size() && !isBlank(line[i])) {
        error = "text right after a closing quote";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && !isBlank(line[i])) word.text += line[i++];
    }
    words.push_back(std::move(word));
    while (i < line.size() && isBlank(line[i])) ++i;
  }
  return words;
}
