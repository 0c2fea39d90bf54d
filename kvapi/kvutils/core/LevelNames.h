// LevelNames.h - the log levels' names printed by %w and their mask bits.
//
// Levels 1 to 12 are enabled per output by its level mask; 13 to 22 are trace categories enabled
// per traceable object.
#pragma once

#include <cstdint>

inline constexpr int kFirstTraceLevel = 13;

// The 14-character name of `level`, padded with blanks; "UNKNOWN       " outside 1 to 22.
const char* levelName(int level);

// The mask bit of `level`: 1 << (level mod 32).
constexpr uint32_t levelBit(int level) { return 1u << (static_cast<uint32_t>(level) & 31u); }
