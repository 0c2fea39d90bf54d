// NetFrames.h - numbered media frames that check themselves, cut into the datagrams of a video
// server (tools/kvvideoserver/MediaDatagrams.h).
//
// A test frame is a frame header (40 bytes of video header words, or the 16-byte audio header)
// followed by its data: word 0 of the data is the checksum of the rest, word 1 the frame number,
// then a pattern of the number.
//
// Thread safety: functions of their arguments only.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/kvvideoserver/MediaDatagrams.h"

namespace netframes {

using kvvideoserver::Datagram;
using kvvideoserver::fragment;
using kvvideoserver::packet;

// FNV-1a.
uint32_t checksum(const uint8_t* bytes, uint32_t length);

// `dataLength` (at least 8) bytes of data for frame `number`.
std::vector<uint8_t> frameData(uint32_t number, uint32_t dataLength);
// True when `data` is intact frame data of frame `number`.
bool intactData(const uint8_t* data, uint32_t length, uint32_t number);

// The 40-byte video frame header of frame `number`: word 1 `number`, word 6 `flags`, words 7 and
// 8 the time stamp `number` x 20000 us, word 9 `number` + 1000.
std::vector<uint8_t> videoHeader(uint32_t number, uint32_t flags);
// The 16-byte audio frame header: `flags`, the same time stamp, `number` + 1000.
std::vector<uint8_t> audioHeader(uint32_t number, uint32_t flags);
inline uint64_t timestampOf(uint32_t number) { return uint64_t{number} * 20000; }
inline uint32_t chunkNumberOf(uint32_t number) { return number + 1000; }

}  // namespace netframes
