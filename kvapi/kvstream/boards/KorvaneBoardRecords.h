// KorvaneBoardRecords.h - record arithmetic and request texts that the board drivers share.
//
// The drivers write the 42 quantiser pairs through the band mask and copy names into and out of
// fixed-size request fields; the second-generation and four-channel drivers also average the
// reported frame sizes over a temporal group and place an OSD rectangle inside the 360 columns
// and the field lines of the video standard.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/boards/KorvaneRecords.h"

// The SET_BWS record: the low 16 bits of each pair, zero pairs where `bandMask` is 0.
korvane_records::QuantiserRequest maskedQuantisers(const int32_t* quantisers, const int32_t* inverses,
                                                   const uint8_t* bandMask);

// The last frame's size for temporal level 0, else the integer mean of the group's first 2^level
// frame sizes (the 16 reported sizes at most).
uint32_t groupFrameSize(const korvane_records::StatisticsReply& statistics, int32_t temporalLevel);

// Copies `text` into a fixed `size`-byte request field, at most `size` bytes (a text that fills
// the field has no terminator, as the drivers expect). REQUIRES: the field is zeroed.
void copyFixedText(char* field, size_t size, const char* text);

// The text of a fixed `size`-byte reply field, up to its first NUL or its end.
std::string fixedText(const char* field, size_t size);

struct OsdRectangle {
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
};

// (x, y, width, height) cut at column 360 and at the field's last line (240 lines for a 525-line
// `formatCode`, 288 for a 625-line one); a size cut below 0 becomes 0. Throws JTextError
// "Invalid number of lines" for any other standard.
OsdRectangle clipOsdRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t formatCode);
