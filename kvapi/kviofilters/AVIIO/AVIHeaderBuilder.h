// AVIHeaderBuilder.h - the bytes that open an AVI file written by this system, from "RIFF" to
// the "movi" list type.
//
// The header holds "avih", a "strl" list for the video stream (stream 00) and one for the audio
// stream (stream 01) when there are such streams, then a "JUNK" chunk sized so that the "movi"
// data begins at a multiple of 512 bytes. Its length does not depend on the counts, so the
// writer can build it again at the end and write it over the first one.
//
// Thread safety: a plain function; no shared state.
#pragma once

#include <cstdint>
#include <vector>

struct StreamInfo;

struct AviHeaderCounts {
  uint32_t videoFrames = 0;
  uint32_t audioFrames = 0;
  uint32_t moviDataSize = 0;  // bytes of the data chunks, JUNK included
  bool finished = false;      // "idx1" follows the movi data
  uint32_t indexEntries = 0;  // entries of "idx1"
};

// The header for a video descriptor and an audio descriptor (either may be null). The RIFF size
// counts the header, the movi data and, when `counts.finished`, "idx1".
// REQUIRES: each descriptor has infoSize readable bytes.
std::vector<uint8_t> buildAviHeader(const StreamInfo* video, const StreamInfo* audio, const AviHeaderCounts& counts);
