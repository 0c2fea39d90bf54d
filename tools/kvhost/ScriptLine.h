// ScriptLine.h - one line of a host script split into its words.
//
// Words are separated by blanks and tabs. A word that starts with a double quote is a string
// literal running to the next unescaped double quote; inside it \r, \n and \t stand for a carriage
// return, a line feed and a tab, \" for a quote and \\ for a backslash, and any other backslash
// stays as it is. A line whose first non-blank character is
// '#' is a comment and, like a blank line, has no words.
//
// Rejects (nothing returned, `error` set): a string literal without its closing quote, and a
// closing quote followed by anything but a blank or the end of the line.
//
// Thread safety: any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ScriptWord {
  std::string text;     // the string's characters without quotes and escapes
  bool quoted = false;  // a string literal
};

std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line, std::string& error);
