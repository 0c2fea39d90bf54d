// KVSourceBoards.h - the capture board kinds that a registered board source depends on: which
// kind this computer has and its name.
//
// Kinds: 1 first generation ("Korvane1"), 2 four-channel family, Stellane boards ("Stellane"),
// 3 four-channel family, HALYARD boards ("HALYARD", four channels a board), 4 second generation
// ("DOR2"); 0 none ("Unknown"). A kind is present when its driver key under HKEY_LOCAL_MACHINE
// claims at least one board ("AllocConfig", first 32-bit word), or, for kinds 3 and 4 without a
// driver key, when its service key counts one ("Count", first 32-bit word).
//
// Thread safety: any thread; nothing is cached.
#pragma once

#include <cstdint>

namespace KVSourceBoards {

constexpr int32_t kNone = 0;
constexpr int32_t kFirstGeneration = 1;
constexpr int32_t kStellane = 2;
constexpr int32_t kHalyard = 3;
constexpr int32_t kSecondGeneration = 4;

// Boards (kind 3: channels) of `kind` in the registry; 0 when the value is missing, -1 when the
// kind is outside 1..4 or its driver is absent. Never throws.
int32_t countBoards(int32_t kind);
// The first kind among 1..4 with a positive count; 0 when none.
int32_t detectBoardKind();
// The name of `kind`; "Unknown" for any other.
const char* boardKindName(int32_t kind);
// The name of the detected kind.
const char* boardName();

}  // namespace KVSourceBoards
