// MultiFilePlayer_internal.h - what the player's two source files share: its source name, the
// temporal codec and the wall clock it paces against.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace multi_file_player {

inline constexpr const char* kSource = "kvapi/kvstream/MultiFilePlayer";
inline constexpr uint32_t kCodecKvv2 = fourCC("KVV2");

}  // namespace multi_file_player

// Microseconds since 1601 UTC: JTime::now, or the test clock (MultiFilePlayer_test_hooks.h).
int64_t multiFilePlayerNow();
