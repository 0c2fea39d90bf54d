/*
 * Converts between 16-bit text and UTF-8 in both directions, running the same tables through the
 * counting, bounded, unbounded and allocating forms so that they must agree. Encoding writes each
 * surrogate as three bytes of its own and decoding accepts them again, which lets even a lone
 * surrogate survive the round trip. Decoding ends at the first sequence it rejects. Bounded forms
 * count the terminating null in their capacity and keep characters and pairs whole. Blocks from
 * the allocating forms are released with std::free.
 */
#include "kvapi/kvutils/core/JUTF8Codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Hex dump of bytes, for readable failures.
std::string hex(const std::string& bytes) {
  std::string out;
  // The bytes are read as unsigned because a signed 0xC3 would be negative and index outside the
  // digits.
  for (unsigned char b : bytes) {
    static const char digits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(JUTF8Codec, EncodesEachUnitOnItsOwn) {
  // The rows sit on the length limits: U+007F takes one byte and U+0080 two, U+07FF two and U+0800
  // three. Lengths leave out the terminating null.
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {u"A\u00E9", "A\xC3\xA9"},
      {u"\u007F\u0080", "\x7F\xC2\x80"},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},  // each half of the pair on its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.bytes));
    EXPECT_EQ(static_cast<int>(c.bytes.size()), JUTF8Codec::utf8Length(c.text.c_str()));
    EXPECT_EQ(c.bytes, JUTF8Codec::toUTF8String(c.text.c_str()));
    // One extra byte holds the null, and the filler shows that encodeUnbounded really wrote it.
    std::string unbounded(c.bytes.size() + 1, '\x55');
    EXPECT_EQ(unbounded.data(), JUTF8Codec::encodeUnbounded(c.text.c_str(), unbounded.data()));
    EXPECT_EQ(c.bytes + '\0', unbounded);
    // Even empty text must give a block holding just the null, unlike null text, which gives a
    // null pointer.
    char* allocated = nullptr;
    EXPECT_EQ(static_cast<int>(c.bytes.size()), JUTF8Codec::encodeAlloc(c.text.c_str(), &allocated));
    ASSERT_NE(nullptr, allocated);
    EXPECT_EQ(c.bytes, std::string(allocated));
    std::free(allocated);
  }
}

TEST(JUTF8Codec, BoundedEncodeNeverCutsACharacter) {
  // The euro sign needs three bytes, so "a" with it takes 1 + 3 + 1 = 5 and loses it whole at 4. A
  // pair takes six bytes, so it needs 1 + 6 + 1 = 8. At 7 its first half alone would fit, yet both
  // halves are left out.
  const struct {
    std::u16string text;
    int capacity;
    std::string kept;
  } cases[] = {
      {u"aaa", 3, "aa"},
      {u"aaa", 4, "aaa"},
      {u"a\u20AC", 4, "a"},
      {u"a\u20AC", 5, "a\xE2\x82\xAC"},
      {u"\u00E9\u00E9", 4, "\xC3\xA9"},
      {u"\u00E9", 2, ""},
      {u"abc", 1, ""},
      {u"a\U0001F600", 7, "a"},  // never half of a pair
      {u"a\U0001F600", 8, "a\xED\xA0\xBD\xED\xB8\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << hex(c.kept) << " capacity " << c.capacity);
    // The buffer has 8 bytes, so no row may use a larger capacity: the filler length 8 - capacity
    // below would turn negative.
    std::string buffer(8, '\x55');
    JUTF8Codec::encode(c.text.c_str(), buffer.data(), c.capacity);
    EXPECT_EQ(c.kept + '\0', buffer.substr(0, c.kept.size() + 1));
    EXPECT_EQ(std::string(8 - c.capacity, '\x55'), buffer.substr(c.capacity));  // nothing past capacity
  }
}

TEST(JUTF8Codec, NullAndEmptyBuffers) {
  char bytes[4] = "xyz";
  // With a capacity of 0 or less not even a null is written, so the old text stays. Null text with
  // room available is treated as empty.
  JUTF8Codec::encode(u"a", bytes, 0);
  JUTF8Codec::encode(u"a", bytes, -1);
  EXPECT_STREQ("xyz", bytes);
  JUTF8Codec::encode(nullptr, bytes, 4);
  EXPECT_STREQ("", bytes);
  EXPECT_EQ(0, JUTF8Codec::utf8Length(nullptr));
  EXPECT_EQ("", JUTF8Codec::toUTF8String(nullptr));
  // Starts out non-null, to prove that encodeAlloc sets the pointer to null itself.
  char* encoded = bytes;
  EXPECT_EQ(0, JUTF8Codec::encodeAlloc(nullptr, &encoded));
  EXPECT_EQ(nullptr, encoded);

  WCHAR units[3] = {'x', 'y', 0};
  JUTF8Codec::decode("a", units, 0);
  JUTF8Codec::decode("a", units, -1);
  EXPECT_EQ(std::u16string(u"xy"), units);
  JUTF8Codec::decode(nullptr, units, 3);
  EXPECT_EQ(std::u16string(), units);
  EXPECT_EQ(0, JUTF8Codec::utf16Length(nullptr));
  WCHAR* decoded = units;
  EXPECT_EQ(0, JUTF8Codec::decodeAlloc(nullptr, &decoded));
  EXPECT_EQ(nullptr, decoded);
}

TEST(JUTF8Codec, DecodesUpToTheFirstInvalidOrCutSequence) {
  // Only the lead byte decides how many bytes are read, and 0x80, 0xC0, 0xC1, 0xFE and 0xFF end
  // the text. Payload bits are joined unchecked: C3 29 gives 3 x 64 + 0x29 = 0xE9. The five-byte
  // row gives 0x200042, whose low 16 bits are 0x42, "B". The third column is separate because a
  // cut sequence is counted but not decoded.
  const struct {
    std::string bytes;
    std::u16string units;
    int utf16Length;
  } cases[] = {
      {"A\xC3\xA9"
       "B",
       u"A\u00E9B", 3},
      {"\xE2\x82\xAC", u"\u20AC", 1},
      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600", 2},  // what encode writes for a pair
      {"\xF0\x9F\x98\x80", u"\U0001F600", 2},          // a 4-byte character gives its pair
      {"\xF0\x80\x81\x81", u"A", 1},                   // over-long: the value itself
      {"\xF7\xBF\xBF\xBF", u"\uFFFF", 1},              // beyond U+10FFFF: its low 16 bits
      {"\xF8\x88\x80\x81\x82"
       "C",
       u"BC", 2},                                  // 5 bytes: the low 16 bits
      {"\xFC\x84\x80\x80\x8F\xBF", u"\u03FF", 1},  // 6 bytes
      {"\xC3\x29", u"\u00E9", 1},                  // continuation bytes are not checked
      {"A\xC3", u"A", 2},                          // cut at the end: counted, not decoded
      {"A\xE2\x82", u"A", 2},
      {"A\xF0\x9F\x98", u"A", 2},
      {"A\x80"
       "B",
       u"A", 1},
      {"A\xC0\x80", u"A", 1},
      {"\xC1\xBF", u"", 0},
      {"\xFE"
       "A",
       u"", 0},
      {"\xFF"
       "A",
       u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.bytes));
    EXPECT_EQ(c.utf16Length, JUTF8Codec::utf16Length(c.bytes.c_str()));
    std::u16string decoded(16, u'\x55');
    JUTF8Codec::decode(c.bytes.c_str(), decoded.data(), 16);
    EXPECT_EQ(c.units, decoded.c_str());
    std::u16string widened(c.bytes.size() + 1, u'\x55');  // a unit per byte always suffices
    JUTF8Codec::widen(c.bytes.c_str(), widened.data());
    EXPECT_EQ(c.units, widened.c_str());
    WCHAR* allocated = nullptr;
    // The returned count is of units really decoded: for "A" and a cut C3 it is 1, where
    // utf16Length says 2.
    EXPECT_EQ(static_cast<int>(c.units.size()), JUTF8Codec::decodeAlloc(c.bytes.c_str(), &allocated));
    ASSERT_NE(nullptr, allocated);
    EXPECT_EQ(c.units, allocated);
    std::free(allocated);
  }
}

TEST(JUTF8Codec, BoundedDecodeKeepsCapacityMinusOneUnitsAndWholePairs) {
  // Capacity is in units here: "A" and a pair need 1 + 2 + 1 = 4. At 3 one half would fit, but the
  // pair is dropped whole.
  const struct {
    std::string bytes;
    int capacity;
    std::u16string kept;
  } cases[] = {
      {"ABC", 3, u"AB"},
      {"ABC", 4, u"ABC"},
      {"ABC", 1, u""},
      {"A\xF0\x9F\x98\x80", 3, u"A"},
      {"A\xF0\x9F\x98\x80", 4, u"A\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << hex(c.bytes) << " capacity " << c.capacity);
    std::u16string buffer(6, u'\x55');
    JUTF8Codec::decode(c.bytes.c_str(), buffer.data(), c.capacity);
    EXPECT_EQ(c.kept, buffer.c_str());
    EXPECT_EQ(std::u16string(6 - c.capacity, u'\x55'), buffer.substr(c.capacity));
  }
}

TEST(JUTF8Codec, WideTextSurvivesTheRoundTrip) {
  std::u16string text = u"K\u00F6rvane \u20AC \U0001F600 ";
  text += char16_t{0xD800};  // a lone surrogate too
  text += u" end";
  const std::string bytes = JUTF8Codec::toUTF8String(text.c_str());
  // Each unit encodes to at least one byte, so the byte count plus a null is always enough room.
  std::u16string back(bytes.size() + 1, u'\0');
  // Compares through the returned pointer, which stops at the null; the string object itself is
  // longer than the text.
  EXPECT_EQ(text, JUTF8Codec::widen(bytes.c_str(), back.data()));
}

}  // namespace
