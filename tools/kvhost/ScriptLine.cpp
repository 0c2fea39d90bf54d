// ScriptLine.cpp - splitting a script line into words and string literals.
#include "tools/kvhost/ScriptLine.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line, std::string& error) {
  std::vector<ScriptWord> words;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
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
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word.text += line[i++];
          continue;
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
