// StreamInfoNames.cpp - the name tables of descriptor codes.
#include "kvapi/kvutils/jstreambuffer/StreamInfoNames.h"

#include <span>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

// Turns numeric descriptor codes into words through constant tables of code and text. The append
// functions each hand one table to appendName, which scans it from the start and falls back to a
// fixed word or to the number itself. Field flags have no table, because fieldFlagsText has to
// take two packed nibbles apart first.
struct CodeName {
  uint32_t code;
  const char* text;
};

constexpr CodeName kTypes[] = {{1, "Video"}, {2, "Audio"}, {4, "MetaData"}};
constexpr CodeName kSubtypes[] = {{1, "Raw"}, {2, "Transformed"}, {3, "Compressed bitstream"}, {4, "JParams"}};
// The codes are sparse, with gaps between 7, 1001 and 2001, so the tables are searched by code and
// not indexed.
constexpr CodeName kContents[] = {{1, "YUY2"},   {2, "RGBT"},  {3, "RGBQ"},   {4, "565"},    {5, "WAVELET97"},
                                  {6, "ADV601"}, {7, "DWT3D"}, {1001, "PCM"}, {1002, "MP3"}, {2001, "GPS Coords"}};
// Keyed by the FourCC as a little-endian number. Code 0 is a real entry, so a bitmap header with
// biCompression left at zero reads as "Raw RGB".
constexpr CodeName kCodecs[] = {{fourCC("KVV1"), "Korvane 1"},
                                {fourCC("KVV2"), "Korvane 2"},
                                {fourCC("KVV3"), "Korvane 3"},
                                {fourCC("KVV4"), "Korvane 4"},
                                {fourCC("KVV5"), "Korvane 5"},
                                {fourCC("YUY2"), "Raw YUV"},
                                {0, "Raw RGB"}};
constexpr CodeName kVideoFormats[] = {
    {4353, "NTSC(N)"},  {4356, "NTSC(443,50Hz)"}, {4614, "PAL(BGHI)"}, {4615, "PAL(N)"},   {4619, "BW(50Hz)"},
    {4876, "SECAM(L)"}, {8448, "NTSC(M)"},        {8450, "NTSC(443)"}, {8451, "NTSC(JP)"}, {8453, "BW(60Hz)"},
    {8712, "PAL(M)"},   {8713, "PAL(443)"},       {8714, "PAL(D)"}};
// scaleFromSize returns 0 to 4; 5 can still arrive in a descriptor copied from a ready-made part.
constexpr CodeName kScales[] = {{0, "FULL"}, {1, "CIF"}, {2, "QCIF"}, {3, "QQCIF"}, {4, "QQQCIF"}, {5, "QQQQCIF"}};
constexpr CodeName kFormatTags[] = {{1, "PCM"}, {85, "MP3"}};
constexpr CodeName kMp3Ids[] = {{0, "ID_UNKNOWN"}, {1, "ID_MPEG"}, {2, "ID_CONSTANTFRAMESIZE"}};
constexpr CodeName kMp3Paddings[] = {{0, "PADDING_ISO"}, {1, "PADDING_ON"}, {2, "PADDING_OFF"}};
constexpr CodeName kFrameBufferFormats[] = {{0, "FRAMEBUF_565"},  {1, "FRAMEBUF_RGB"},   {2, "FRAMEBUF_BGR"},
                                            {3, "FRAMEBUF_YUY2"}, {4, "FRAMEBUF_RGB24"}, {5, "FRAMEBUF_BGR24"},
                                            {6, "FRAMEBUF_NB8"},  {7, "FRAMEBUF_NB8M4"}};

// Appends the table's text for `code`, else `unknown`, else the number.
void appendName(std::string& out, std::span<const CodeName> table, uint32_t code, const char* unknown = nullptr) {
  for (const CodeName& entry : table) {
    if (entry.code == code) {
      out += entry.text;
      return;
    }
  }
  // Without a fallback word the code stays visible in the text, so an unlisted value can still be
  // identified.
  out += unknown != nullptr ? unknown : std::to_string(code);
}

}  // namespace

void appendTypeName(std::string& out, uint32_t type) { appendName(out, kTypes, type, "Unknown"); }
void appendSubtypeName(std::string& out, uint32_t subtype) { appendName(out, kSubtypes, subtype, "Unknown"); }
void appendContentName(std::string& out, uint32_t content) { appendName(out, kContents, content, "Unknown"); }
// An unlisted FourCC comes out as one number, not as its letters: "KVV6" would read 911627851.
void appendCodecName(std::string& out, uint32_t code) { appendName(out, kCodecs, code); }
void appendVideoFormatName(std::string& out, uint32_t videoFormat) { appendName(out, kVideoFormats, videoFormat); }
void appendScaleName(std::string& out, uint32_t scale) { appendName(out, kScales, scale); }
void appendFormatTagName(std::string& out, uint32_t formatTag) { appendName(out, kFormatTags, formatTag); }
void appendMp3IdName(std::string& out, uint32_t id) { appendName(out, kMp3Ids, id); }
void appendMp3PaddingName(std::string& out, uint32_t flags) { appendName(out, kMp3Paddings, flags); }

std::string frameBufferFormatName(uint32_t format) {
  std::string text;
  // Appending to an empty string gives just the name, or "8" for format 8.
  appendName(text, kFrameBufferFormats, format);
  return text;
}

std::string fieldFlagsText(uint32_t flags) {
  // The low nibble describes the fields and the next one the temporal filter; bits from 8 up are
  // ignored. For example, 0x10 gives "INTERLACED,TEMPORAL_HAAR" and 0x24 gives "4,2".
  const uint32_t fields = flags & 0xF;
  const uint32_t temporal = (flags >> 4) & 0xF;
  // The even bit is tested before the odd bit, so a value with both set, such as the 3 that
  // scaleFromSize stores for non-broadcast sizes, reads "EVEN,".
  std::string text = fields == 0  ? "INTERLACED,"
                     : fields & 2 ? "EVEN,"
                     : fields & 1 ? "ODD,"
                                  : std::to_string(fields) + ",";
  text += temporal == 0 ? "TEMPORAL_NO" : temporal & 1 ? "TEMPORAL_HAAR" : std::to_string(temporal);
  return text;
}
