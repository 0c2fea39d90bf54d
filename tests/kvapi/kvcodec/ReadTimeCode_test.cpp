// Time code word reading: fields, the flag choice, and the check residue.
#include "kvapi/kvcodec/ReadTimeCode.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Builds 96-bit time code words bit by bit and checks what readTimeCode() and timeCodeCheck() make
// of them. Position 0 is the top bit of w[0] and position 95 the lowest bit of w[2], while a
// field's lowest bit sits at its first position. Seal() has to come after the other changes to
// positions below 90, because the residue depends on them.
struct Word {
  uint32_t w[kTimeCodeWords] = {0, 0, 0};
  void Set(int p, bool on = true) {
    const uint32_t bit = 1u << (31 - p % 32);
    w[p / 32] = on ? (w[p / 32] | bit) : (w[p / 32] & ~bit);
  }
  bool Get(int p) const { return (w[p / 32] >> (31 - p % 32)) & 1; }
  // Sets field F(first, n) to v.
  void Field(int first, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) Set(first + i, (v >> i) & 1);
  }
  // Chooses check bits 82..89 so that the residue is 0.
  void Seal() {
    for (uint32_t c = 0; c < 256; ++c) {
      Field(82, 8, c);
      if (timeCodeCheck(w) == 0) return;
    }
    FAIL() << "no check bits seal the word";
  }
};

TEST(ReadTimeCode, ZeroAndSingleBitWords) {
  Word zero;
  uint32_t record[kTimeCodeRecordEntries];
  EXPECT_EQ(0u, readTimeCode(zero.w, record));
  for (uint32_t v : record) EXPECT_EQ(0u, v);
  Word two;
  // Position 2 is the lowest bit of the frame units, hence record[2] is 1. The word is not sealed,
  // and readTimeCode() returns 1 instead of 0.
  two.Set(2);
  EXPECT_EQ(1u, readTimeCode(two.w, record));
  EXPECT_EQ(1u, record[2]);
  EXPECT_EQ(0u, readBitField(two.w, 2, 0));
  EXPECT_EQ(0u, readBitField(two.w, 2, -3));
}

TEST(ReadTimeCode, FieldsOfATimeAddress) {
  Word t;
  t.Field(2, 4, 3), t.Field(12, 2, 2);   // frames 23
  t.Field(22, 4, 9), t.Field(32, 3, 5);  // seconds 59
  t.Field(42, 4, 7), t.Field(52, 3, 4);  // minutes 47
  t.Field(62, 4, 1), t.Field(72, 2, 2);  // hours 21
  t.Field(6, 4, 0xA), t.Field(16, 4, 0x5);
  t.Field(26, 4, 0xC), t.Field(36, 4, 0x1), t.Field(46, 2, 3);
  t.Field(56, 4, 0x6), t.Field(66, 4, 0x9), t.Field(48, 2, 1);
  t.Field(76, 4, 0xD), t.Field(90, 6, 0x2B);
  t.Set(35), t.Seal();
  uint32_t record[kTimeCodeRecordEntries];
  EXPECT_EQ(0u, readTimeCode(t.w, record));
  // Entry 6 takes its high digit from the field at 6 and its low digit from the one at 16, but
  // entry 7 takes its high digit from the later field: 9 at 66 and 6 at 56 give 0x96, then x 4 + 1
  // = 601. Field 36 holds 1, so position 37 is clear and the flag comes from position 35.
  const uint32_t expected[kTimeCodeRecordEntries] = {3 * 256 + 0x1 * 16 + 0xC, 1, 23, 59, 47, 21, 0xA5, 0x96 * 4 + 1,
                                                     0x2B * 16 + 0xD};
  for (int i = 0; i < kTimeCodeRecordEntries; ++i) EXPECT_EQ(expected[i], record[i]) << "entry " << i;
}

// Entry 1 follows position 75 exactly when position 37 (bit 5 of entry 0) is set, else position 35.
TEST(ReadTimeCode, FlagFollowsPositionThirtySeven) {
  const struct {
    bool p37, p35, p75;
    uint32_t flag;
  } cases[] = {{false, true, false, 1}, {false, false, true, 0}, {true, true, false, 0}, {true, false, true, 1}};
  for (const auto& c : cases) {
    Word t;
    t.Set(37, c.p37), t.Set(35, c.p35), t.Set(75, c.p75);
    uint32_t record[kTimeCodeRecordEntries];
    readTimeCode(t.w, record);
    EXPECT_EQ(c.flag, record[1]) << c.p37 << c.p35 << c.p75;
  }
}

TEST(ReadTimeCode, AnySingleFlippedBitBreaksTheCheck) {
  Word t;
  t.Field(2, 4, 7), t.Field(22, 4, 3), t.Field(42, 4, 1), t.Field(62, 4, 2), t.Field(6, 4, 0xF);
  t.Seal();
  ASSERT_EQ(0u, timeCodeCheck(t.w));
  // The range includes the check bits 82..89 themselves, and each round starts from a fresh copy
  // so that exactly one bit differs from the sealed word.
  for (int p = 0; p < 90; ++p) {
    Word flipped = t;
    flipped.Set(p, !t.Get(p));
    EXPECT_NE(0u, timeCodeCheck(flipped.w)) << "position " << p;
  }
  Word tail = t;  // positions 90..95 are not part of the checked word
  tail.Field(90, 6, 0x3F);
  EXPECT_EQ(0u, timeCodeCheck(tail.w));
}

}  // namespace
