// detection_keys.h - the registry keys by which the channel registry detects installed boards.
//
// Kinds as the registry numbers them: 1 first generation, 2 four-channel boards of the Stellane
// model, 3 four-channel HALYARD boards, 4 second generation. Kinds 1 to 3 are found by the
// driver key's "AllocConfig" value (a resource list whose first 32-bit word counts the boards),
// kinds 3 and 4 by the service key's "Count" value, all under HKEY_LOCAL_MACHINE:
//   1 SYSTEM\CurrentControlSet\Enum\Root\LEGACY_KORVANE\0000\Control
//   2 SYSTEM\CurrentControlSet\Enum\Root\LEGACY_KVSTELLANE\0000\Control
//   3 SYSTEM\CurrentControlSet\Enum\Root\LEGACY_KVHALYARD\0000\Control,
//   SYSTEM\CurrentControlSet\Services\KVHALYARD\Enum 4 SYSTEM\CurrentControlSet\Services\KV2\Enum
// Installers of simulated boards and tests write and remove them here.
//
// Thread safety: any thread (the registry's own).
#pragma once

#include <cstdint>

#include "platform/kernel/base/types.h"

namespace kvboards {

// The driver key of kind 1 to 3 and the service key of kind 3 or 4; null when the kind has none.
const char16_t* boardDriverKey(int kind);
const char16_t* boardServiceKey(int kind);

// Writes `count` as the driver key's "AllocConfig" (kinds 1 to 3) or, for kind 4, as the service
// key's "Count". Returns the registry's error code (ERROR_INVALID_PARAMETER for another kind).
LONG setBoardDetection(int kind, uint32_t count);
// Writes `count` as the service key's "Count" (kinds 3 and 4).
LONG setBoardServiceCount(int kind, uint32_t count);
// Deletes the kind's keys (those that exist).
void removeBoardDetection(int kind);

}  // namespace kvboards
