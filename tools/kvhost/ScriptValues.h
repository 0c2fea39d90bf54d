// ScriptValues.h - the values a host script works with: its variables, the value of an argument
// word, text with variables in it, and the comparisons of expect and wait.
//
// An unquoted word "$NAME" is the value of variable NAME; any other word is a typed literal
// (ScriptLiteral.h). In printed text every "$NAME" (NAME: letters, digits, '_') is replaced by the
// text of the variable's value. Two values compare as numbers when both convert to VT_R8 and
// neither is a string that does not read as a number, else as their texts (ValueText.h); "~="
// holds when the numbers differ by at most the tolerance.
// Rejects (false, `error` set): a variable never set, an unknown operator, a tolerance or an
// ordering of values that are not numbers.
//
// Thread safety: one thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com/automation/variant.h"
#include "tools/kvhost/ScriptLine.h"

class ScriptVariables {
 public:
  ScriptVariables() = default;
  ~ScriptVariables();
  ScriptVariables(const ScriptVariables&) = delete;
  ScriptVariables& operator=(const ScriptVariables&) = delete;

  // Keeps a copy of `value` (a reference as the value it points at) under `name`.
  void set(const std::string& name, const VARIANT& value);
  // Null for a variable never set.
  const VARIANT* find(const std::string& name) const;

  // Sets a variable from a command-line "NAME=VALUE": VALUE is the typed literal it reads as
  // (integer, double, true/false), else a string. Rejects a NAME that is empty or holds other
  // characters than letters, digits and '_'.
  bool define(const std::string& assignment, std::string& error);
  // The value of `word` into the empty `value`.
  bool value(const ScriptWord& word, VARIANT& value, std::string& error) const;
  // `text` with each "$NAME" replaced.
  bool expand(const std::string& text, std::string& expanded, std::string& error) const;

 private:
  std::map<std::string, VARIANT> variables;
};

// Whether `left op right` holds; `tolerance` is used by "~=" only.
bool compareValues(const VARIANT& left, const std::string& op, const VARIANT& right, double tolerance, bool& holds,
                   std::string& error);

// Clears every value of `values` (they stay in the list, empty).
void clearValues(std::vector<VARIANT>& values);

// '<text>' (<type>) of a value, as the host prints values.
std::string shownValue(const VARIANT& value);
