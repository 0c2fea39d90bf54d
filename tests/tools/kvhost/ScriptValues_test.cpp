/*
 * Covers the values a script works with: comparing them, storing them in variables, expanding
 * variables in text and defining them from assignments. Words become VARIANTs through valueOf(),
 * and whoever receives one owns it and clears it if it holds a string. Failures come back as false
 * with an error text, so the tests check both.
 */
#include "tools/kvhost/ScriptValues.h"

#include <gtest/gtest.h>

#include "platform/com/base/Utf8.h"

namespace {

// The value of a script word, "$NAME" read from `variables`.
VARIANT valueOf(const ScriptVariables& variables, const std::string& text, bool quoted = false) {
  // The value is initialised first, so it is valid to return and clear even when the lookup fails.
  VARIANT value;
  VariantInit(&value);
  std::string error;
  EXPECT_TRUE(variables.value(ScriptWord{text, quoted}, value, error)) << text << ": " << error;
  return value;
}

TEST(ScriptValues, ComparesNumbersAcrossTypesAndTextAsText) {
  ScriptVariables variables;
  // A quoted "4" still equals the number 4, and true compares as -1. Text that is no number, such
  // as "x" against 0, is simply unequal and no error. For ~= the tolerance bounds the difference:
  // 0.4 is within 0.5, 0.6 is not.
  const struct {
    const char* left;
    bool leftQuoted;
    const char* op;
    const char* right;
    bool rightQuoted;
    double tolerance;
    bool holds;
  } cases[] = {
      {"4", false, "==", "4.0", false, 0, true},      {"4", false, "==", "4", true, 0, true},
      {"true", false, "==", "-1", false, 0, true},    {"abc", true, "==", "abc", true, 0, true},
      {"abc", true, "!=", "abd", true, 0, true},      {"3", false, "<", "4", false, 0, true},
      {"4", false, "<=", "4", false, 0, true},        {"4", false, ">", "4", false, 0, false},
      {"5", false, ">=", "4.5", false, 0, true},      {"25.4", false, "~=", "25", false, 0.5, true},
      {"25.6", false, "~=", "25", false, 0.5, false}, {"x", true, "==", "0", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.op + " " + c.right);
    VARIANT left = valueOf(variables, c.left, c.leftQuoted);
    VARIANT right = valueOf(variables, c.right, c.rightQuoted);
    // Starts as the opposite of the expected answer, so a comparison that never wrote its result
    // would fail.
    bool holds = !c.holds;
    std::string error;
    EXPECT_TRUE(compareValues(left, c.op, right, c.tolerance, holds, error)) << error;
    EXPECT_EQ(c.holds, holds);
    VariantClear(&left);
    VariantClear(&right);
  }
}

TEST(ScriptValues, RejectsOrderingsOfTextAndUnknownOperators) {
  ScriptVariables variables;
  VARIANT text = valueOf(variables, "a", true);
  VARIANT number = valueOf(variables, "1");
  const struct {
    const VARIANT* left;
    // Text has no order and no distance, so these operators fail for it even with a number on the
    // right; "=" and "<>" fail for numbers because they are not operators.
    const char* op;
  } cases[] = {{&text, "<"}, {&text, ">="}, {&text, "~="}, {&number, "="}, {&number, "<>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    bool holds = false;
    std::string error;
    EXPECT_FALSE(compareValues(*c.left, c.op, number, 1, holds, error));
    EXPECT_FALSE(error.empty());
  }
  // Only the string owns memory; `number` is a plain integer and needs no clearing.
  VariantClear(&text);
}

TEST(ScriptValues, VariablesHoldCopiesAndExpandInText) {
  ScriptVariables variables;
  VARIANT value = valueOf(variables, "42");
  variables.set("n", value);
  value.lVal = 7;  // the variable keeps its own copy
  VARIANT name = valueOf(variables, "cam 1", true);
  variables.set("name_1", name);
  // Frees the original string, so the later expansion to "cam 1" works only from the variable's
  // own copy.
  VariantClear(&name);

  VARIANT read = valueOf(variables, "$n");
  EXPECT_EQ(VT_I4, read.vt);
  EXPECT_EQ(42, read.lVal);
  VARIANT literal = valueOf(variables, "$n", true);
  EXPECT_EQ(VT_BSTR, literal.vt) << "a quoted \"$n\" is a string";
  VariantClear(&literal);

  std::string expanded;
  std::string error;
  // A name runs over letters, digits and underscores, so the comma ends $n. A $ with no name after
  // it stays as it is, which turns $$n into a plain $ followed by 42.
  ASSERT_TRUE(variables.expand("n=$n, $name_1; $ and $$n", expanded, error)) << error;
  EXPECT_EQ("n=42, cam 1; $ and $42", expanded);
  EXPECT_FALSE(variables.expand("$missing", expanded, error));
  EXPECT_NE(std::string::npos, error.find("missing"));
  VARIANT none;
  VariantInit(&none);
  EXPECT_FALSE(variables.value(ScriptWord{"$missing", false}, none, error));
}

TEST(ScriptValues, CommandLineDefinitionsReadAsLiteralsElseAsText) {
  ScriptVariables variables;
  const struct {
    // The first = ends the name and the rest is the value, so out=a=b c defines `out` as "a=b c".
    // An integer too large for 32 bits becomes text here instead of an error.
    const char* assignment;
    VARTYPE type;
    const char* text;
  } cases[] = {{"port=4000", VT_I4, "4000"},
               {"rate=49.5", VT_R8, "49.5"},
               {"on=true", VT_BOOL, "-1"},
               {"url=udp://127.0.0.1:5", VT_BSTR, "udp://127.0.0.1:5"},
               {"out=a=b c", VT_BSTR, "a=b c"},
               {"empty=", VT_BSTR, ""},
               {"big=99999999999", VT_BSTR, "99999999999"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    std::string error;
    ASSERT_TRUE(variables.define(c.assignment, error)) << error;
    const std::string assignment = c.assignment;
    // The pointer refers to the value held by `variables`, so it is not cleared here.
    const VARIANT* const found = variables.find(assignment.substr(0, assignment.find('=')));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(c.type, found->vt);
    std::string expanded;
    ASSERT_TRUE(variables.expand("$" + assignment.substr(0, assignment.find('=')), expanded, error));
    EXPECT_EQ(c.text, expanded);
  }
  // Refused in turn for having no =, an empty name, a space in the name and a hyphen in the name.
  for (const char* refused : {"port", "=5", "my port=5", "a-b=1"}) {
    SCOPED_TRACE(refused);
    std::string error;
    EXPECT_FALSE(variables.define(refused, error));
    EXPECT_NE(std::string::npos, error.find(refused));
  }
}

}  // namespace
