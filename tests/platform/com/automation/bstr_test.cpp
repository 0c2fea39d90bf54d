/*
 * Checks the layout of a BSTR: 16-bit text with its byte count in the four bytes before it and a
 * zero behind it. Lengths come from that count, so embedded zeros and odd byte counts survive.
 */
#include "platform/com/automation/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t prefixOf(BSTR text) {
  uint32_t bytes;
  // Copying the bytes avoids reading them through a pointer of another type. The text must not be
  // null.
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - 4, 4);
  return bytes;
}

std::u16string contentOf(BSTR text) { return std::u16string(text, SysStringLen(text)); }

TEST(Bstr, CarriesItsByteLengthBeforeAndAZeroAfter) {
  const BSTR text = SysAllocString(u"abc");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(3u, SysStringLen(text));
  EXPECT_EQ(6u, SysStringByteLen(text));
  EXPECT_EQ(6u, prefixOf(text));
  EXPECT_EQ(u'\0', text[3]);
  SysFreeString(text);
}

TEST(Bstr, KeepsEmbeddedZerosAndOddByteLengths) {
  const BSTR zeros = SysAllocStringLen(u"a\0b\0", 4);
  EXPECT_EQ(4u, SysStringLen(zeros));
  EXPECT_EQ(std::u16string(u"a\0b\0", 4), contentOf(zeros));
  EXPECT_EQ(u'\0', zeros[4]);

  const BSTR odd = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(3u, SysStringByteLen(odd));
  // Three bytes hold one whole 16-bit unit; the odd byte is not counted.
  EXPECT_EQ(1u, SysStringLen(odd));
  EXPECT_EQ(0, std::memcmp("xyz\0\0", odd, 5)) << "a 16-bit zero follows the last byte";

  const BSTR blank = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(std::u16string(2, u'\0'), contentOf(blank));
  for (BSTR text : {zeros, odd, blank}) SysFreeString(text);
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_EQ(0u, SysStringByteLen(nullptr));
  SysFreeString(nullptr);
  // Empty text, unlike null, gets an allocation of its own that has to be freed.
  const BSTR empty = SysAllocString(u"");
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0u, SysStringLen(empty));
  SysFreeString(empty);
}

TEST(Bstr, ReallocatesFromAPartOfItself) {
  BSTR text = SysAllocString(u"hello");
  // The new text lies inside the old string, so the old one may be freed only after the copy.
  ASSERT_TRUE(SysReAllocString(&text, text + 1));
  EXPECT_EQ(u"ello", contentOf(text));
  ASSERT_TRUE(SysReAllocStringLen(&text, text, 2));
  EXPECT_EQ(u"el", contentOf(text));
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  SysFreeString(text);
}

}  // namespace
