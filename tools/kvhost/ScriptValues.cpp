// ScriptValues.cpp - variables, their expansion and value comparisons.
#include "tools/kvhost/ScriptValues.h"

#include <algorithm>
#include <cmath>

#include "common/ValueText.h"
#include "common/VariantTypeName.h"
#include "platform/com/automation/varconv.h"
#include "platform/com/base/Utf8.h"
#include "tools/kvhost/ScriptLiteral.h"

namespace {

// Stores script variables as owned VARIANT copies and turns words, assignments and printed text
// into values through them. A lookup goes through find, and words that name no variable go to
// scriptLiteral. Comparison tries both operands as doubles first and falls back to their texts for
// equality. The map owns what it holds, so set clears a slot before refilling it and the
// destructor clears the rest.
bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The value as a number; false for a value without one (a string that does not read as one).
bool number(const VARIANT& value, double& out) {
  VARIANT converted;
  VariantInit(&converted);
  // The converted value is a plain double that owns no memory, so it needs no VariantClear.
  if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8))) return false;
  out = converted.dblVal;
  return true;
}

std::string text(const VARIANT& value) { return kvcom::toUtf8(valueText(value)); }

}  // namespace

std::string shownValue(const VARIANT& value) { return "'" + text(value) + "' (" + variantTypeName(value.vt) + ")"; }

void clearValues(std::vector<VARIANT>& values) {
  for (VARIANT& value : values) VariantClear(&value);
}

ScriptVariables::~ScriptVariables() {
  for (auto& [name, value] : variables) VariantClear(&value);
}

void ScriptVariables::set(const std::string& name, const VARIANT& value) {
  // A new name gets a zeroed VARIANT, which is VT_EMPTY, so the clear below works for first use
  // and for overwriting alike.
  VARIANT& slot = variables[name];
  VariantClear(&slot);
  VariantCopyInd(&slot, &value);
}

const VARIANT* ScriptVariables::find(const std::string& name) const {
  const auto found = variables.find(name);
  return found == variables.end() ? nullptr : &found->second;
}

bool ScriptVariables::define(const std::string& assignment, std::string& error) {
  const size_t equals = assignment.find('=');
  // Only the first '=' splits: "A=b=c" sets A to "b=c". Without any '=' the name is the whole
  // text, and the npos test below rejects it.
  const std::string name = assignment.substr(0, equals);
  if (equals == std::string::npos || name.empty() ||
      std::find_if_not(name.begin(), name.end(), isNameCharacter) != name.end()) {
    error = "not NAME=VALUE: " + assignment;
    return false;
  }
  const std::string text = assignment.substr(equals + 1);
  VARIANT read;
  VariantInit(&read);
  std::string notLiteral;
  // The unquoted reading comes first so that numbers keep their type; its error is dropped because
  // the quoted reading decides whether the text is accepted.
  if (!scriptLiteral(ScriptWord{text, false}, read, notLiteral) && !scriptLiteral(ScriptWord{text, true}, read, error))
    return false;
  set(name, read);
  // The variable holds its own copy, so this one is released here.
  VariantClear(&read);
  return true;
}

bool ScriptVariables::value(const ScriptWord& word, VARIANT& value, std::string& error) const {
  // A quoted word is never looked up, and a lone "$" is too short to name a variable; both are
  // read as literals.
  if (word.quoted || word.text.size() < 2 || word.text[0] != '$') return scriptLiteral(word, value, error);
  const VARIANT* const found = find(word.text.substr(1));
  if (found == nullptr) {
    error = "no variable named " + word.text.substr(1);
    return false;
  }
  if (SUCCEEDED(VariantCopy(&value, found))) return true;
  error = "cannot copy " + word.text;
  return false;
}

bool ScriptVariables::expand(const std::string& input, std::string& expanded, std::string& error) const {
  expanded.clear();
  for (size_t i = 0; i < input.size();) {
    // end stops after the longest run of name characters. For "$a1-$" the name is "a1"; the "-"
    // and the final "$", which has no name after it, are copied as they are.
    size_t end = i + 1;
    while (input[i] == '$' && end < input.size() && isNameCharacter(input[end])) ++end;
    if (input[i] != '$' || end == i + 1) {
      expanded += input[i++];
      continue;
    }
    const std::string name = input.substr(i + 1, end - i - 1);
    const VARIANT* const found = find(name);
    if (found == nullptr) {
      error = "no variable named " + name;
      return false;
    }
    expanded += text(*found);
    // Scanning resumes after the name in the input, so a "$" inside the inserted text is not
    // expanded again.
    i = end;
  }
  return true;
}

bool compareValues(const VARIANT& left, const std::string& op, const VARIANT& right, double tolerance, bool& holds,
                   std::string& error) {
  double a = 0;
  double b = 0;
  const bool numeric = number(left, a) && number(right, b);
  if (op == "~=") {
    if (!numeric) {
      error = "~= compares numbers";
      return false;
    }
    holds = std::fabs(a - b) <= tolerance;
    return true;
  }
  if (op == "==" || op == "!=") {
    // One operand that is not a number is enough to make this a comparison of texts.
    const bool equal = numeric ? a == b : text(left) == text(right);
    // For "!=" the left side is false, so the result is the opposite of equal.
    holds = (op == "==") == equal;
    return true;
  }
  // The operator is checked here as well, so an unknown one falls through to its own message even
  // when the operands are texts.
  if (!numeric && (op == "<" || op == "<=" || op == ">" || op == ">=")) {
    error = op + " compares numbers";
    return false;
  }
  if (op == "<")
    holds = a < b;
  else if (op == "<=")
    holds = a <= b;
  else if (op == ">")
    holds = a > b;
  else if (op == ">=")
    holds = a >= b;
  else {
    error = "unknown operator " + op;
    return false;
  }
  return true;
}
