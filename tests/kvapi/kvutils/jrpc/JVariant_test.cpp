// Tests of JVariant: the conversion table, copies and chains.
#include "kvapi/kvutils/jrpc/JVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCError.h"

namespace {

// Checks how JVariant converts its value, copies itself and links to other variants. The
// conversion test is a table: convert runs one conversion and turns the result, or the type
// mismatch it throws, into a string, so that successes and failures are compared in the same way.
// The remaining tests compare addresses as well as contents, because a copy must have its own name
// and text but share the next link.
enum class Conversion { kBool, kInt32, kInt64, kDouble, kText, kBinary };

// The conversion's result as text, or "mismatch <wanted> <actual>".
std::string convert(const JVariant& v, Conversion conversion) {
  try {
    switch (conversion) {
      case Conversion::kBool: return v.toBool() ? "true" : "false";
      case Conversion::kInt32: return std::to_string(v.toInt32());
      case Conversion::kInt64: return std::to_string(v.toInt64());
      case Conversion::kDouble: {
        char text[64];
        // Seventeen significant digits tell any two doubles apart, and %g drops trailing zeros, so
        // 12.5 prints as "12.5".
        std::snprintf(text, sizeof text, "%.17g", v.toDouble());
        return text;
      }
      case Conversion::kText: {
        // toText hands over a new array that the caller frees. toStdString must give the same
        // text, so every text case checks both.
        std::unique_ptr<char[]> text(v.toText());
        std::string std;
        v.toStdString(std);
        EXPECT_EQ(std, text.get());
        return std;
      }
      case Conversion::kBinary: {
        // A start value no case expects: if toBinary left the length unset for the empty blob, the
        // result would not be an empty string.
        uint32_t length = 99;
        std::unique_ptr<uint8_t[]> bytes(v.toBinary(&length));
        // Built with an explicit length, since the bytes may contain a zero.
        return std::string(reinterpret_cast<const char*>(bytes.get()), length);
      }
    }
  } catch (JRPCTypeMismatchError* error) {
    // The error is thrown as a pointer, so the catcher has to delete it.
    std::unique_ptr<JRPCTypeMismatchError> owned(error);
    EXPECT_EQ(v.getName() ? v.getName() : "", error->name);
    return "mismatch " + std::to_string(error->wanted) + " " + std::to_string(error->actual);
  }
  // Each listed conversion returns above; this covers a value outside the enum.
  return "";
}

// The zero in the middle shows up code that treats a blob as a C string, which would stop after
// 'a'.
const uint8_t kBytes[] = {'a', 0, 'b'};

TEST(JVariant, ConvertsAsTheTableSays) {
  using C = Conversion;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Integers and doubles differ when they are out of range. 5000000000 as an int32 keeps its low
  // 32 bits, 5000000000 - 4294967296 = 705032704, while the double 1e20 is clamped to 2147483647
  // and NaN becomes 0. Text is read as far as it is numeric: "12abc" gives 12, "0x10" gives 0, and
  // "abc" is a mismatch.
  const struct {
    JVariant value;
    Conversion conversion;
    // In a mismatch the first number is the wanted type and the second the actual one: 0 none, 1
    // binary, 2 bool, 3 integer, 4 double, 5 string. Both integer widths are reported as 3.
    std::string expected;
  } cases[] = {
      {JVariant::fromBool("v", true), C::kInt32, "1"},
      {JVariant::fromBool("v", true), C::kInt64, "1"},
      {JVariant::fromBool("v", false), C::kDouble, "0"},
      {JVariant::fromBool("v", true), C::kDouble, "1"},
      {JVariant::fromBool("v", true), C::kText, "true"},
      {JVariant::fromBool("v", false), C::kText, "false"},
      {JVariant::fromBool("v", true), C::kBinary, "mismatch 1 2"},
      {JVariant::fromInt64("v", 5000000000), C::kInt32, "705032704"},
      {JVariant::fromInt64("v", 5000000000), C::kInt64, "5000000000"},
      {JVariant::fromInt64("v", 5000000000), C::kDouble, "5000000000"},
      {JVariant::fromInt64("v", -42), C::kText, "-42"},
      {JVariant::fromInt64("v", 0), C::kBool, "false"},
      {JVariant::fromInt64("v", -1), C::kBool, "true"},
      {JVariant::fromInt32("v", INT32_MIN), C::kInt64, "-2147483648"},
      {JVariant::fromDouble("v", 2.9), C::kInt32, "2"},
      {JVariant::fromDouble("v", -2.9), C::kInt64, "-2"},
      {JVariant::fromDouble("v", 1e20), C::kInt32, "2147483647"},
      {JVariant::fromDouble("v", -1e20), C::kInt32, "-2147483648"},
      {JVariant::fromDouble("v", 1e20), C::kInt64, "9223372036854775807"},
      {JVariant::fromDouble("v", nan), C::kInt64, "0"},
      {JVariant::fromDouble("v", 0.0), C::kBool, "false"},
      {JVariant::fromDouble("v", 0.1), C::kBool, "true"},
      {JVariant::fromDouble("v", 1234567.0), C::kText, "1.23457e+06"},
      {JVariant::fromDouble("v", 0.5), C::kText, "0.5"},
      {JVariant::fromString("v", "1"), C::kBool, "true"},
      {JVariant::fromString("v", "on"), C::kBool, "true"},
      {JVariant::fromString("v", "TRUE"), C::kBool, "true"},
      {JVariant::fromString("v", "Off"), C::kBool, "false"},
      {JVariant::fromString("v", "0"), C::kBool, "false"},
      {JVariant::fromString("v", "yes"), C::kBool, "mismatch 2 5"},
      {JVariant::fromString("v", "2"), C::kBool, "mismatch 2 5"},
      {JVariant::fromString("v", ""), C::kBool, "mismatch 2 5"},
      {JVariant::fromString("v", "tRUE"), C::kBool, "mismatch 2 5"},
      {JVariant::fromString("v", " 12.5kg"), C::kDouble, "12.5"},
      {JVariant::fromString("v", "kg"), C::kDouble, "mismatch 4 5"},
      {JVariant::fromString("v", "12abc"), C::kInt32, "12"},
      {JVariant::fromString("v", "\t-7"), C::kInt64, "-7"},
      {JVariant::fromString("v", "0x10"), C::kInt64, "0"},
      {JVariant::fromString("v", "abc"), C::kInt32, "mismatch 3 5"},
      {JVariant::fromString("v", "5000000000"), C::kInt32, "705032704"},
      {JVariant::fromString("v", "99999999999999999999"), C::kInt64, "9223372036854775807"},
      {JVariant::fromString("v", "x"), C::kText, "x"},
      {JVariant::fromString("v", "x"), C::kBinary, "mismatch 1 5"},
      {JVariant::fromBinary("v", kBytes, 3), C::kBinary, std::string("a\0b", 3)},
      {JVariant::fromBinary("v", kBytes, 0), C::kBinary, ""},
      {JVariant::fromBinary("v", kBytes, 3), C::kBool, "mismatch 2 1"},
      {JVariant::fromBinary("v", kBytes, 3), C::kInt32, "mismatch 3 1"},
      {JVariant::fromBinary("v", kBytes, 3), C::kInt64, "mismatch 3 1"},
      {JVariant::fromBinary("v", kBytes, 3), C::kDouble, "mismatch 4 1"},
      {JVariant::fromBinary("v", kBytes, 3), C::kText, "mismatch 5 1"},
      {JVariant(), C::kInt32, "mismatch 3 0"},
      {JVariant(), C::kText, "mismatch 5 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.value.getType() << " conversion " << static_cast<int>(c.conversion)
                                    << " expected " << c.expected);
    EXPECT_EQ(c.expected, convert(c.value, c.conversion));
  }
}

TEST(JVariant, CopiesAreDeepAndKeepTheNextLink) {
  JVariant tail = JVariant::fromInt64("t", 1);
  const JVariant original = JVariant::fromString("s", "text", &tail);
  JVariant copy(original);
  EXPECT_STREQ("s", copy.getName());
  // Compares the pointers, not the characters: the copy must own its name, or deleting one variant
  // would leave the other with a dangling one.
  EXPECT_NE(original.getName(), copy.getName());
  EXPECT_EQ("text", copy.textValue());
  EXPECT_NE(original.textValue().data(), copy.textValue().data());
  // The link is copied as a plain pointer, so the variant behind it is shared and not duplicated.
  EXPECT_EQ(&tail, copy.getNext());

  // Starts as a blob with another name, so the assignment has to replace type, value and name
  // together.
  JVariant assigned = JVariant::fromBinary("b", kBytes, 3);
  assigned = original;
  EXPECT_EQ(JVariant::kString, assigned.getType());
  EXPECT_EQ(&tail, assigned.getNext());

  JVariant nameless;
  // link sets the argument's next link, so nameless now points at tail. The copies below must
  // still come out without a link, as a variant with no name is copied as an empty one.
  tail.link(nameless);  // a nameless JVariant with a next link
  const JVariant emptyCopy(nameless);
  assigned = nameless;
  // The cast gives both list elements the same type, without which the list's type could not be
  // deduced.
  for (const JVariant* v : {&emptyCopy, static_cast<const JVariant*>(&assigned)}) {
    EXPECT_EQ(nullptr, v->getName());
    EXPECT_EQ(JVariant::kNone, v->getType());
    EXPECT_EQ(nullptr, v->getNext());
  }
}

TEST(JVariant, LinkBuildsAChainFromItsTail) {
  JVariant a = JVariant::fromInt64("a", 1);
  JVariant b = JVariant::fromInt64("b", 2);
  JVariant c = JVariant::fromInt64("c", 3);
  // x.link(y) puts y in front of x and returns y, so this reads from the tail: b points at c, then
  // a points at b, and the result is a.
  JVariant& head = c.link(b).link(a);
  EXPECT_EQ(&a, &head);
  EXPECT_EQ(&b, a.getNext());
  EXPECT_EQ(&c, b.getNext());
  EXPECT_EQ(nullptr, c.getNext());
  a.reset();
  EXPECT_EQ(nullptr, a.getName());
  EXPECT_EQ(JVariant::kNone, a.getType());
  EXPECT_EQ(nullptr, a.getNext());
  EXPECT_EQ(&c, b.getNext());  // reset leaves the rest of the chain alone
}

TEST(JVariant, ATextEndsAtItsFirstZeroByte) {
  // The explicit length gets the zero byte and "cd" into the string; a bare literal would already
  // end at "ab".
  const JVariant v = JVariant::fromString("s", std::string("ab\0cd", 5));
  EXPECT_EQ("ab", v.textValue());
}

}  // namespace
