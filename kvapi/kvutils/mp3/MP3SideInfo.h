// MP3SideInfo.h - how much of a Layer III frame its audio occupies, read from its side information.
//
// The encoder places ancillary bytes behind a frame's main data; this tells where the main data
// ends. Rejects (returns false): an invalid header (JMP3::parseHeader), a frame with CRC, and a
// frame shorter than its header and side information.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

struct MP3SideInfo {
  int32_t sideInfoBytes;  // 9, 17 or 32
  int32_t mainDataBegin;  // bytes of main data taken from earlier frames (the bit reservoir)
  int32_t mainDataBits;   // part 2 and 3 of every granule and channel
};

// Reads the side information of the frame at `frame` (`length` bytes available).
bool readMP3SideInfo(const uint8_t* frame, int32_t length, MP3SideInfo* out);
