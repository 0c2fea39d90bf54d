/*
 * Checks the conversion between GUIDs and their brace text in both directions, using one sample
 * value, at compile time through guidOf and at run time through the COM functions.
 */
#include "platform/com/base/guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr GUID kSample = {0x7230A7E1, 0xE0FF, 0x11D2, {0xAB, 0x0D, 0x00, 0x60, 0x08, 0x72, 0xC2, 0xCE}};

static_assert(kvcom::guidOf("{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}") == kSample);

TEST(GuidText, RoundTripsInTheBraceForm) {
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters; the terminator is the 39th
  // and is included in the returned count.
  OLECHAR text[39];
  ASSERT_EQ(39, StringFromGUID2(kSample, text, 39));
  EXPECT_EQ(std::u16string(u"{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}"), text);

  // Parsing accepts both letter cases, while StringFromGUID2 writes upper case.
  for (const char16_t* written :
       {u"{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}", u"{7230a7e1-e0ff-11d2-ab0d-00600872c2ce}"}) {
    CLSID clsid = GUID_NULL;
    IID iid = GUID_NULL;
    EXPECT_EQ(S_OK, CLSIDFromString(written, &clsid));
    EXPECT_EQ(S_OK, IIDFromString(written, &iid));
    EXPECT_TRUE(IsEqualCLSID(kSample, clsid));
    EXPECT_TRUE(IsEqualIID(kSample, iid));
  }
}

TEST(GuidText, RejectsMalformedTexts) {
  const char16_t* const bad[] = {
      u"",
      u"7230A7E1-E0FF-11D2-AB0D-00600872C2CE",     // no braces
      u"{7230A7E1-E0FF-11D2-AB0D-00600872C2CE",    // no closing brace
      u"{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}x",  // too long
      u"{7230A7E1-E0FF-11D2-AB0D-00600872C2C}",    // too short
      u"{7230A7E1_E0FF-11D2-AB0D-00600872C2CE}",   // wrong separator
      u"{7230A7E1-E0FF-11D2AB0D--00600872C2CE}",   // separator misplaced
      u"{7230A7G1-E0FF-11D2-AB0D-00600872C2CE}",   // not a hexadecimal digit
      u"{ 230A7E1-E0FF-11D2-AB0D-00600872C2CE}",
  };
  for (const char16_t* text : bad) {
    SCOPED_TRACE(testing::Message() << "length " << std::u16string(text).size());
    CLSID clsid = kSample;
    // The same malformed text gives a different error code from each function, so callers can't
    // test for one code in both cases.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(text, &clsid));
    EXPECT_EQ(E_INVALIDARG, IIDFromString(text, &clsid));
    EXPECT_EQ(kSample, clsid) << "left unchanged";
  }
  CLSID clsid;
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(nullptr, &clsid));
}

TEST(GuidText, NeedsRoomForTheTerminator) {
  // The marker shows that a buffer one character short gets a return of 0 and no truncated text at
  // its start.
  OLECHAR text[39] = {u'x'};
  EXPECT_EQ(0, StringFromGUID2(kSample, text, 38));
  EXPECT_EQ(u'x', text[0]);
}

}  // namespace
