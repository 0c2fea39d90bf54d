// StreamInfoNames.h - the words that the stream descriptor's text forms give its codes.
//
// Each append function appends the text of one code to `out`. A code that its table does not know
// is written as "Unknown" (type, subtype, content), as the FourCC's unsigned decimal value (codec)
// or as its decimal number (the others).
//
// Thread safety: the tables are constant; any thread.
#pragma once

#include <cstdint>
#include <string>

void appendTypeName(std::string& out, uint32_t type);
void appendSubtypeName(std::string& out, uint32_t subtype);
void appendContentName(std::string& out, uint32_t content);
// A bitmap header's biCompression: "Korvane 1" to "Korvane 5", "Raw YUV", "Raw RGB".
void appendCodecName(std::string& out, uint32_t fourCC);
// A broadcast standard: "PAL(BGHI)", "NTSC(M)", ...
void appendVideoFormatName(std::string& out, uint32_t videoFormat);
void appendScaleName(std::string& out, uint32_t scale);
void appendFormatTagName(std::string& out, uint32_t formatTag);
void appendMp3IdName(std::string& out, uint32_t id);
void appendMp3PaddingName(std::string& out, uint32_t flags);

// "FRAMEBUF_565" to "FRAMEBUF_NB8M4" for 0 to 7, else the number.
std::string frameBufferFormatName(uint32_t format);
// The field flags of a video descriptor: "INTERLACED,", "EVEN,", "ODD," or the low nibble and
// ",", then "TEMPORAL_NO", "TEMPORAL_HAAR" or the temporal nibble.
std::string fieldFlagsText(uint32_t flags);
