/*
 * Checks VariantChangeType, mostly through tables of cases that runCases converts one by one and
 * compares in the text form given by describe(). The tables cover numbers to text, text to values,
 * numbers to numbers, booleans, and empty, null and error values. The remaining tests handle what
 * a table row cannot show: references, conversion in place, a target left alone on failure,
 * objects, and text that must read back unchanged.
 */
#include "platform/com/automation/varconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/platform/com/automation/VariantValues.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

using namespace testvalues;
using VariantChangeTypeTest = ComTest;

// One conversion and its outcome. A row that expects a failure has no expected text, and a row
// that leaves out flags gets 0.
struct Case {
  VARIANT source;  // owned; cleared by the loop
  VARTYPE vt;
  HRESULT hr;
  const char* expected;  // describe() of the result when hr is S_OK
  USHORT flags = 0;
};

// Runs each case into a fresh empty target and clears the case's source, so a table can be run
// only once.
void runCases(Case* cases, size_t count) {
  for (Case* c = cases; c != cases + count; ++c) {
    SCOPED_TRACE(describe(c->source) + " to vt " + std::to_string(c->vt));
    Owned result;
    EXPECT_EQ(c->hr, VariantChangeType(&result.v, &c->source, c->flags, c->vt));
    // On failure expected is null and is not looked at; the target must still be the empty VARIANT
    // it started as.
    EXPECT_EQ(SUCCEEDED(c->hr) ? c->expected : "VT_EMPTY", describe(result.v));
    VariantClear(&c->source);
  }
}

// Dates count days from 30 December 1899, with the time of day as the fraction.
constexpr DATE k2003_01_02 = 37623;

// A double is written with up to 15 significant digits and a float with up to 7, so 16777216
// becomes 1.677722E+07. 1e14 still fits in 15 digits, while 1e15 needs the exponent form. A date
// leaves out the day when it is day 0, and the time when it is midnight. In a negative date the
// fraction still counts forward: -1.25 is day -1, 29 December, plus a quarter of a day, 6 AM.
TEST_F(VariantChangeTypeTest, WritesNumbersBooleansAndDatesAsText) {
  Case cases[] = {
      {i4(3), VT_BSTR, S_OK, "VT_BSTR '3'"},
      {i4(INT32_MIN), VT_BSTR, S_OK, "VT_BSTR '-2147483648'"},
      {i2(-5), VT_BSTR, S_OK, "VT_BSTR '-5'"},
      {ui1(255), VT_BSTR, S_OK, "VT_BSTR '255'"},
      {i8(INT64_MAX), VT_BSTR, S_OK, "VT_BSTR '9223372036854775807'"},
      {ui8(UINT64_MAX), VT_BSTR, S_OK, "VT_BSTR '18446744073709551615'"},
      {r8(0.1), VT_BSTR, S_OK, "VT_BSTR '0.1'"},
      {r8(-2.5), VT_BSTR, S_OK, "VT_BSTR '-2.5'"},
      {r8(1.0 / 3), VT_BSTR, S_OK, "VT_BSTR '0.333333333333333'"},
      {r8(100000000000000.0), VT_BSTR, S_OK, "VT_BSTR '100000000000000'"},
      {r8(1e15), VT_BSTR, S_OK, "VT_BSTR '1E+15'"},
      {r8(123456789012345678.0), VT_BSTR, S_OK, "VT_BSTR '1.23456789012346E+17'"},
      {r8(1e-5), VT_BSTR, S_OK, "VT_BSTR '1E-05'"},
      {r8(0.0001), VT_BSTR, S_OK, "VT_BSTR '0.0001'"},
      {r8(-0.0), VT_BSTR, S_OK, "VT_BSTR '0'"},
      {r4(0.1f), VT_BSTR, S_OK, "VT_BSTR '0.1'"},
      {r4(3.14159265f), VT_BSTR, S_OK, "VT_BSTR '3.141593'"},
      {r4(16777216.0f), VT_BSTR, S_OK, "VT_BSTR '1.677722E+07'"},
      {cy(125000), VT_BSTR, S_OK, "VT_BSTR '12.5'"},
      {cy(-1), VT_BSTR, S_OK, "VT_BSTR '-0.0001'"},
      {decimal(true, 3, 12345), VT_BSTR, S_OK, "VT_BSTR '-12.345'"},
      {decimal(false, 2, 100), VT_BSTR, S_OK, "VT_BSTR '1'"},
      {boolean(true), VT_BSTR, S_OK, "VT_BSTR '-1'"},
      {boolean(false), VT_BSTR, S_OK, "VT_BSTR '0'"},
      {boolean(true), VT_BSTR, S_OK, "VT_BSTR 'True'", VARIANT_ALPHABOOL},
      {boolean(false), VT_BSTR, S_OK, "VT_BSTR 'False'", VARIANT_LOCALBOOL},
      {empty(), VT_BSTR, S_OK, "VT_BSTR ''"},
      {date(0), VT_BSTR, S_OK, "VT_BSTR '12:00:00 AM'"},
      {date(0.75), VT_BSTR, S_OK, "VT_BSTR '6:00:00 PM'"},
      {date(k2003_01_02), VT_BSTR, S_OK, "VT_BSTR '1/2/2003'"},
      {date(k2003_01_02 + (16 * 3600 + 5 * 60 + 6) / 86400.0), VT_BSTR, S_OK, "VT_BSTR '1/2/2003 4:05:06 PM'"},
      {date(-1.25), VT_BSTR, S_OK, "VT_BSTR '12/29/1899 6:00:00 AM'"},
      {date(1e7), VT_BSTR, DISP_E_OVERFLOW, nullptr},
  };
  runCases(cases, std::size(cases));
}

// Malformed text gives a type mismatch, while a well-formed number outside the target's range
// overflows; one too small for a double, such as 1e-400, just becomes 0. Halves go to the even
// neighbour: 3.5 gives 4 but 2.5 gives 2, and 12.34565 as currency is 123456.5 units and gives
// 123456. Slashed dates are read month first, so 13/1/2003 is refused and not swapped, as is a
// year of two digits.
TEST_F(VariantChangeTypeTest, ReadsText) {
  Case cases[] = {
      {text(u" 42 "), VT_I4, S_OK, "VT_I4 42"},
      {text(u"1,234"), VT_I4, S_OK, "VT_I4 1234"},
      {text(u"+7"), VT_I2, S_OK, "VT_I2 7"},
      {text(u"3.5"), VT_I4, S_OK, "VT_I4 4"},
      {text(u"2.5"), VT_I4, S_OK, "VT_I4 2"},
      {text(u"-2.5"), VT_I4, S_OK, "VT_I4 -2"},
      {text(u"1e3"), VT_I4, S_OK, "VT_I4 1000"},
      {text(u"0.1"), VT_R8, S_OK, "VT_R8 0.10000000000000001"},
      {text(u"1.5E-1"), VT_R4, S_OK, "VT_R4 0.150000006"},
      {text(u"1e-400"), VT_R8, S_OK, "VT_R8 0"},
      {text(u"18446744073709551615"), VT_UI8, S_OK, "VT_UI8 18446744073709551615"},
      {text(u"12.34565"), VT_CY, S_OK, "VT_CY 123456"},
      {text(u"922337203685477.5807"), VT_CY, S_OK, "VT_CY 9223372036854775807"},
      {text(u"0.1"), VT_DECIMAL, S_OK, "VT_DECIMAL 0:1e-1"},
      {text(u"79228162514264337593543950335"), VT_DECIMAL, S_OK, "VT_DECIMAL 4294967295:18446744073709551615e-0"},
      {text(u"True"), VT_BOOL, S_OK, "VT_BOOL -1"},
      {text(u" false "), VT_BOOL, S_OK, "VT_BOOL 0"},
      {text(u"0"), VT_BOOL, S_OK, "VT_BOOL 0"},
      {text(u"2"), VT_BOOL, S_OK, "VT_BOOL -1"},
      {text(u"1/2/2003"), VT_DATE, S_OK, "VT_DATE 37623"},
      {text(u"2003-01-02"), VT_DATE, S_OK, "VT_DATE 37623"},
      {text(u"6:00"), VT_DATE, S_OK, "VT_DATE 0.25"},
      {text(u"18:00:00"), VT_DATE, S_OK, "VT_DATE 0.75"},
      {text(u"12:00 am"), VT_DATE, S_OK, "VT_DATE 0"},
      {text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {text(u""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"1,"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"12 3"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"99999"), VT_I2, DISP_E_OVERFLOW, nullptr},
      {text(u"-1"), VT_UI4, DISP_E_OVERFLOW, nullptr},
      {text(u"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, nullptr},
      {text(u"1e400"), VT_R8, DISP_E_OVERFLOW, nullptr},
      {text(u"922337203685477.5808"), VT_CY, DISP_E_OVERFLOW, nullptr},
      {text(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, nullptr},
      {text(u"13/1/2003"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"2/30/2003"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"1/2/03"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {text(u"13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
  };
  // Several rows sit on both sides of a limit: currency text ending in .5807 is the largest that
  // fits and .5808 overflows, and the largest decimal is followed by the same number plus one.
  runCases(cases, std::size(cases));
}

// Rounding comes before the range check: 2147483647.4 becomes the largest VT_I4, while
// 2147483647.5 rounds up to 2147483648 and overflows. Currency rounds halves to even in its own
// unit of 1/10000, so 0.00005 is half a unit and gives 0, and 0.00015 is one and a half and gives
// 2. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it loses its last unit without
// an error.
TEST_F(VariantChangeTypeTest, ConvertsBetweenNumbersWithinRange) {
  Case cases[] = {
      {i4(-32768), VT_I2, S_OK, "VT_I2 -32768"},
      {i4(255), VT_UI1, S_OK, "VT_UI1 255"},
      {r8(2.5), VT_I4, S_OK, "VT_I4 2"},
      {r8(3.5), VT_I4, S_OK, "VT_I4 4"},
      {r8(-0.5), VT_I4, S_OK, "VT_I4 0"},
      {r8(-1.5), VT_I2, S_OK, "VT_I2 -2"},
      {r8(2147483647.4), VT_I4, S_OK, "VT_I4 2147483647"},
      {r4(0.5f), VT_R8, S_OK, "VT_R8 0.5"},
      {r8(0.1), VT_CY, S_OK, "VT_CY 1000"},
      {r8(0.00005), VT_CY, S_OK, "VT_CY 0"},
      {r8(0.00015), VT_CY, S_OK, "VT_CY 2"},
      {cy(15000), VT_I4, S_OK, "VT_I4 2"},
      {cy(25000), VT_I4, S_OK, "VT_I4 2"},
      {cy(125000), VT_R8, S_OK, "VT_R8 12.5"},
      {i8(9007199254740993), VT_R8, S_OK, "VT_R8 9007199254740992"},
      {decimal(false, 1, 25), VT_I4, S_OK, "VT_I4 2"},
      {decimal(true, 0, 5), VT_R8, S_OK, "VT_R8 -5"},
      {r8(1.5), VT_DECIMAL, S_OK, "VT_DECIMAL 0:15e-1"},
      {i4(-7), VT_DECIMAL, S_OK, "VT_DECIMAL -0:7e-0"},
      {date(1.5), VT_I4, S_OK, "VT_I4 2"},
      {r8(37623.5), VT_DATE, S_OK, "VT_DATE 37623.5"},
      {i4(70000), VT_I2, DISP_E_OVERFLOW, nullptr},
      {i4(-1), VT_UI4, DISP_E_OVERFLOW, nullptr},
      {i4(256), VT_UI1, DISP_E_OVERFLOW, nullptr},
      {r8(2147483647.5), VT_I4, DISP_E_OVERFLOW, nullptr},
      {r8(1e10), VT_I4, DISP_E_OVERFLOW, nullptr},
      {r8(1e39), VT_R4, DISP_E_OVERFLOW, nullptr},
      {r8(1e15), VT_CY, DISP_E_OVERFLOW, nullptr},
      {ui8(UINT64_MAX), VT_I8, DISP_E_OVERFLOW, nullptr},
      {i8(-1), VT_UI8, DISP_E_OVERFLOW, nullptr},
      {r8(3e6), VT_DATE, DISP_E_OVERFLOW, nullptr},
  };
  runCases(cases, std::size(cases));
}

// True is -1, and unsigned targets take its bits: 255 for VT_UI1 and 4294967295 for VT_UI4. The
// number -1 overflows there instead. In the other direction a value other than zero is true, even
// 0.5 or the smallest currency amount, so nothing may be rounded before the test for zero.
TEST_F(VariantChangeTypeTest, TreatsBooleansAsAllBitsOrNone) {
  Case cases[] = {
      {boolean(true), VT_I2, S_OK, "VT_I2 -1"},    {boolean(true), VT_I4, S_OK, "VT_I4 -1"},
      {boolean(true), VT_UI1, S_OK, "VT_UI1 255"}, {boolean(true), VT_UI4, S_OK, "VT_UI4 4294967295"},
      {boolean(true), VT_R8, S_OK, "VT_R8 -1"},    {boolean(true), VT_DATE, S_OK, "VT_DATE -1"},
      {boolean(false), VT_I4, S_OK, "VT_I4 0"},    {i4(0), VT_BOOL, S_OK, "VT_BOOL 0"},
      {i4(2), VT_BOOL, S_OK, "VT_BOOL -1"},        {r8(0.5), VT_BOOL, S_OK, "VT_BOOL -1"},
      {cy(1), VT_BOOL, S_OK, "VT_BOOL -1"},
  };
  runCases(cases, std::size(cases));
}

// Empty converts like a zero, or to a null value or object, whereas null refuses to become a
// number or text. Two errors must stay apart: a type mismatch means the target type is valid but
// this value cannot become it, and a bad variable type means the target, such as a by-reference
// type, is never a valid one.
TEST_F(VariantChangeTypeTest, FollowsTheRulesOfEmptyNullAndErrorValues) {
  Case cases[] = {
      {empty(), VT_I4, S_OK, "VT_I4 0"},
      {empty(), VT_R8, S_OK, "VT_R8 0"},
      {empty(), VT_BOOL, S_OK, "VT_BOOL 0"},
      {empty(), VT_DATE, S_OK, "VT_DATE 0"},
      {empty(), VT_NULL, S_OK, "VT_NULL"},
      {empty(), VT_DISPATCH, S_OK, "VT_DISPATCH"},
      {null(), VT_EMPTY, S_OK, "VT_EMPTY"},
      {i4(3), VT_EMPTY, S_OK, "VT_EMPTY"},
      {null(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {null(), VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
      {i4(3), VT_NULL, DISP_E_TYPEMISMATCH, nullptr},
      {error(5), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {i4(5), VT_ERROR, DISP_E_TYPEMISMATCH, nullptr},
      {i4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr},
      {i4(1), VT_BYREF | VT_I4, DISP_E_BADVARTYPE, nullptr},
      {i4(1), VT_VARIANT, DISP_E_BADVARTYPE, nullptr},
      {i4(1), VT_VOID, DISP_E_BADVARTYPE, nullptr},
  };
  runCases(cases, std::size(cases));
}

TEST_F(VariantChangeTypeTest, ConvertsWhatAReferencePointsAt) {
  LONG number = 7;
  // It only borrows number and owns nothing, so it needs no Owned around it.
  VARIANT reference = testvalues::reference(VT_I4, &number);
  Owned result;
  ASSERT_EQ(S_OK, VariantChangeType(&result.v, &reference, 0, VT_BSTR));
  EXPECT_EQ("VT_BSTR '7'", describe(result.v));
  // Source and target are the same VARIANT. Afterwards it holds a VT_I2 of its own and no longer
  // points at number.
  ASSERT_EQ(S_OK, VariantChangeType(&reference, &reference, 0, VT_I2)) << "in place";
  EXPECT_EQ("VT_I2 7", describe(reference));
}

TEST_F(VariantChangeTypeTest, ConvertsInPlaceAndLeavesTheTargetOnFailure) {
  Owned value(text(u"12"));
  // The text has to be read before the target is cleared, since both are the same VARIANT.
  ASSERT_EQ(S_OK, VariantChangeType(&value.v, &value.v, 0, VT_I4));
  EXPECT_EQ("VT_I4 12", describe(value.v));
  Owned kept(text(u"kept"));
  Owned bad(text(u"x"));
  // The old content of the target may be cleared only once the conversion has succeeded.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&kept.v, &bad.v, 0, VT_I4));
  EXPECT_EQ("VT_BSTR 'kept'", describe(kept.v));
}

TEST_F(VariantChangeTypeTest, ObjectsGiveTheirDefaultValueOrAnotherInterface) {
  CountingObject* const object = new CountingObject;
  Owned answer(text(u"42"));
  object->setDefaultValue(answer.v);
  // The VARIANT takes over the reference from new without adding one, so clearing source at the
  // end of the test frees the object.
  Owned source(make(VT_DISPATCH, [object](VARIANT& v) { v.pdispVal = object; }));
  {
    Owned number;
    ASSERT_EQ(S_OK, VariantChangeType(&number.v, &source.v, 0, VT_I4));
    EXPECT_EQ("VT_I4 42", describe(number.v));
    // The flag forbids asking the object for its default value, and without that there is no way
    // to a number.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&number.v, &source.v, VARIANT_NOVALUEPROP, VT_I4));
    Owned unknown;
    ASSERT_EQ(S_OK, VariantChangeType(&unknown.v, &source.v, 0, VT_UNKNOWN));
    EXPECT_EQ(static_cast<IUnknown*>(object), unknown.v.punkVal);
    // source and unknown hold one reference each. The reading of the default value must not have
    // kept another.
    EXPECT_EQ(2u, object->references());
  }
  // The block has ended and cleared unknown, which leaves the reference in source.
  EXPECT_EQ(1u, object->references());

  // This object is expected to offer neither a dispatch interface nor a default value that could
  // become text.
  CountingObject* const plain = new CountingObject(false);
  Owned unknown(make(VT_UNKNOWN, [plain](VARIANT& v) { v.punkVal = plain; }));
  Owned result;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&result.v, &unknown.v, 0, VT_DISPATCH));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&result.v, &unknown.v, 0, VT_BSTR));
}

// The texts are in exactly the form that conversion to text produces; 2003-01-02 could be read but
// would come back as 1/2/2003. They include the years 100 and 9999, a leap day, a time without a
// day, and an afternoon in 1850, where the day number is negative and the time must still count
// forward.
TEST_F(VariantChangeTypeTest, DateTextReadsBackAsTheSameText) {
  for (const char16_t* written : {u"1/2/2003 4:05:06 PM", u"12/31/9999 11:59:59 PM", u"1/1/100", u"2/29/2000",
                                  u"12:00:01 AM", u"6/15/1850 12:30:00 PM"}) {
    SCOPED_TRACE(kvcom::toUtf8(written));
    Owned value(text(written));
    ASSERT_EQ(S_OK, VariantChangeType(&value.v, &value.v, 0, VT_DATE));
    ASSERT_EQ(S_OK, VariantChangeType(&value.v, &value.v, 0, VT_BSTR));
    EXPECT_EQ(std::u16string(written), value.v.bstrVal);
  }
}

// Exact equality holds because these values need no more than the 15 significant digits that are
// written. 1.0 / 3 would not come back the same, since its text stops at 0.333333333333333.
TEST_F(VariantChangeTypeTest, RealTextReadsBackAsTheSameValue) {
  for (const double value : {0.1, 2.5, 1e20, 1e-5, 123456.789, -7.25e-300, 987654321012345.0}) {
    SCOPED_TRACE(value);
    Owned number(r8(value));
    ASSERT_EQ(S_OK, VariantChangeType(&number.v, &number.v, 0, VT_BSTR));
    ASSERT_EQ(S_OK, VariantChangeType(&number.v, &number.v, 0, VT_R8));
    EXPECT_EQ(value, number.v.dblVal);
  }
}

}  // namespace
