// MP3Id3v1Tag.h - the 128-byte ID3v1 tag that names a recording's source and authoring
// application.
//
// Thread safety: a plain function; no shared state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kvapi/kviofilters/MP3/MP3Format.h"

// "TAG", the title and the artist cut to 30 bytes each, genre 43, zeros elsewhere. A null text
// leaves its field zero.
std::array<uint8_t, kId3v1Size> buildId3v1Tag(const std::string* title, const std::string* artist);
