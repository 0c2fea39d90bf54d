// HardSourceAddress.h - the bracketed parameters of board video and sound-card addresses.
//
//   pci://video:<board>[<standard>,<input>,<mode>:<value>]
//     standard: a name of the video standard table (any letter case); input: "s_video" or "y/c"
//     (0), "composite" (1); mode "ubr" (quality 0..100) or "cbr" (bandwidth target 5..128).
//   pci://audio:<device>[<rate>,<bits>,<channels>,<chunk>]
//     device: at most 3 characters; rate one of 8000, 11025, 12000, 16000, 22050, 24000, 32000,
//     44100, 48000 (at most 7 characters); bits 8 or 16 and channels 1 or 2 (at most 3 characters
//     each); chunk at most 4 characters, cut to 4096 and made even.
// Anything else, a missing "[" or a missing separator included, throws JTextError* "Invalid
// params".
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <string>

struct BoardVideoParams {
  uint32_t standard;
  int32_t input;      // 0 S-Video, 1 composite
  int32_t quality;    // -1 when not given
  int32_t bandwidth;  // -1 when not given
};

struct SoundCardParams {
  std::string deviceText;
  uint16_t device;
  uint32_t sampleRate;
  uint16_t bits;
  uint16_t channels;
  uint16_t chunk;
};

// `lookupStandard` gives the code of a standard name, or 0 for none.
BoardVideoParams parseBoardVideoParams(const char* url, uint32_t (*lookupStandard)(const char* name));
SoundCardParams parseSoundCardParams(const char* url);
