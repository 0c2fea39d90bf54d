// ReadTimeCode.h - the fields and check residue of a 90-bit vertical-interval time code word.
//
// Bit positions 0 to 95 live in three 32-bit words, most significant bit first: position p is bit
// 31 - (p mod 32) of word p / 32. Positions 0 to 89 are the time code word (sync pairs, BCD digits
// of frames, seconds, minutes and hours, eight user-bit groups, flags and 8 check bits at 82 to 89);
// 90 to 95 follow it. F(first, n) is the n-bit number of positions first .. first + n - 1, the bit
// at `first` least significant.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

inline constexpr int kTimeCodeWords = 3;
inline constexpr int kTimeCodeRecordEntries = 9;

// F(first, n); 0 when n is 0 or less.
// REQUIRES: first >= 0, n <= 32 and first + n <= 96.
uint32_t readBitField(const uint32_t* words, int first, int n);

// The residue of positions 0 to 89 under x^8 + 1: from r = 0, each bit b in position order makes
// r = (r >> 1) | (((r & 1) ^ b) << 7). 0 for an intact word; any single flipped bit gives non-zero.
uint32_t timeCodeCheck(const uint32_t* words);

// Fills `record`: 0 F(46,2) x 256 + F(36,4) x 16 + F(26,4); 1 F(75,1) when entry 0 has bit 5 set,
// else F(35,1); 2 frames F(12,2) x 10 + F(2,4); 3 seconds F(32,3) x 10 + F(22,4); 4 minutes
// F(52,3) x 10 + F(42,4); 5 hours F(72,2) x 10 + F(62,4); 6 F(6,4) x 16 + F(16,4);
// 7 (F(66,4) x 16 + F(56,4)) x 4 + F(48,2); 8 F(90,6) x 16 + F(76,4). Returns timeCodeCheck(words).
uint32_t readTimeCode(const uint32_t* words, uint32_t* record);
