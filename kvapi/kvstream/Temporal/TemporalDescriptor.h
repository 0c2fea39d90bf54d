// TemporalDescriptor.h - the stream descriptors of the spatial (KVV1) and temporal (KVV2) forms.
//
// A temporal descriptor is the spatial one grown to 88 bytes: bitmap-header size 44 and the
// temporal level in the 32-bit word at byte 84, right after the bitmap header.
//
// Thread safety: pure functions; the descriptors belong to the caller.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

inline constexpr uint32_t kCodecKvv2 = fourCC("KVV2");

// A std::malloc'ed KVV2 copy of `spatial` carrying `level`.
StreamInfo* makeTemporalInfo(const StreamInfo* spatial, int32_t level);
// A std::malloc'ed KVV1 copy of `temporal` (84 bytes, bitmap-header size 40).
StreamInfo* makeSpatialInfo(const StreamInfo* temporal);
// The level word of a KVV2 descriptor; -1 when the descriptor is too short to hold one.
int32_t temporalLevelOf(const StreamInfo* temporal);
