// KVMMChannelStatus.h - the process-wide channel status table: one 792-byte record per output
// channel, indexed by channel number minus 1, that the channel managers and their output streams
// keep up to date for the service's observers.
//
// Record layout (little-endian): +0 state (2 while the channel manager exists, 1 after), +4 the
// channel name (252 bytes, NUL-terminated), +260 the administration TCP port, +264 the output
// stream's status part (SafeHardSucker.h), +268 the loaded cycle's name (252 bytes). The service
// creates the table; without it no record is written.
//
// Thread safety: create and destroy run while no channel manager exists; records are written by
// their channel's manager and output stream.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kChannelStatusRecordSize = 792;

// Makes a zero-filled table of `channels` records, replacing any former one.
void createChannelStatusTable(int32_t channels);
void destroyChannelStatusTable();
// The record of channel `channelNumber` (1-based); null without a table or outside it.
uint8_t* channelStatusRecord(int32_t channelNumber);
