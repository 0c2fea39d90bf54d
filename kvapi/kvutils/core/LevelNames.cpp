// LevelNames.cpp - the %w table.
#include "kvapi/kvutils/core/LevelNames.h"

namespace {

// The level is the index, so the order of entries is fixed; entry 0 answers for levels without a
// name.
constexpr const char* kNames[] = {
    "UNKNOWN       ",  // 0
    "DEBUG         ", "ACTIVEX       ", "DEBUG         ", "TRACE         ", "TRACE         ", "TRACE         ",
    "TRACE         ", "INFO          ", "WARNING       ", "EXCEPTION     ", "ERROR         ", "CRITICAL      ",
    "DEBUG         ", "EXCEPTION     ", "TRACE_INFO    ", "TRACE_COMPORT ", "TRACE_FILE    ", "TRACE_NETWORK ",
    "TRACE_STATS   ", "TRACE_REGISTRY", "TRACE_RPC     ", "TRACE_DRIVER  ",
};
constexpr int kLastLevel = sizeof kNames / sizeof kNames[0] - 1;
// Stops the build when an entry is added or dropped without adjusting the range.
static_assert(kLastLevel == 22);

}  // namespace

// Zero, negative levels and 23 upward all read entry 0.
const char* levelName(int level) { return kNames[level > 0 && level <= kLastLevel ? level : 0]; }
