// ASFHeader.h - the in-memory record of an ASF header object, and its parser and builder.
//
// asfParseHeader turns the bytes of a header object into a record; asfBuildHeader turns a record
// back into the bytes of a header object. The sub-objects that the system neither writes nor
// interprets (content description to color table) are kept field by field and written back as
// they were read. Strings are UTF-16 code units unless said otherwise.
//
// The parser rejects, by its result code: -1 a first GUID that is not the header object's; -2
// an object size below 122 or past the bytes given; -5 no room for the stream records; -6 a
// stream properties object beyond the stream count (or before the file properties); -7 a
// sub-object whose declared size differs from what its content takes, is below 24 or runs past
// the header; -8 an unknown sub-object. It never reads outside the bytes given.
//
// Thread safety: a record is a value used by one thread at a time; the functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/winsock/guiddef.h"

struct ASFFileProperties {  // the 72 bytes from offset 24, in file order
  GUID fileId;
  uint64_t creationTime;  // 100-ns units since 1601-01-01 UTC
  uint64_t mustBeZero;
  uint64_t mediaTime;  // largest media time, ms
  uint64_t mediaTime2;
  uint32_t flags;  // bit 0 being written, bit 1 always, bits 24-27 direct-I/O block exponent
  uint32_t zero;
  uint32_t peakBitRate;
  uint32_t averageRecordSize;
  uint32_t largestRecordSize;
  uint32_t totalFrames;
};

struct ASFNamedText {  // {u16 value, u16 L, str(L)}
  uint16_t value = 0;
  std::u16string text;
};

struct ASFStreamExtension {
  GUID kind{};
  uint16_t reserved = 0;
  std::vector<uint8_t> data;
};

struct ASFStreamProperties {
  GUID streamType{};
  uint64_t firstTime = 0;  // microseconds
  uint64_t lastTime = 0;
  uint32_t averageBitRate = 0;
  uint32_t peakBitRate = 0;
  uint32_t averageRecordSize = 0;
  uint32_t largestRecordSize = 0;
  uint32_t zero = 0;
  uint32_t flags = 0;  // bits 3 and 4 select the optional block
  uint8_t optionalBlock[12] = {};
  uint16_t streamNumber = 0;
  uint16_t second = 0;
  std::vector<ASFNamedText> names;
  std::vector<uint8_t> block8;
  std::vector<uint8_t> typeSpecific;
  std::vector<ASFStreamExtension> extensions;

  // 12, 8 or 0 bytes of optional block, from the flags.
  size_t optionalBlockSize() const {
    const uint32_t select = flags & 0x18;
    return select == 8 ? 12 : select != 0 ? 8 : 0;
  }
};

struct ASFContentEntry {
  uint8_t kind = 0;
  uint16_t a = 0;
  uint16_t b = 0;
  std::u16string name;
  std::u16string value;
};

struct ASFScriptCommand {
  uint32_t time = 0;
  uint16_t type = 0;
  std::u16string text;
};
struct ASFScriptCommands {
  std::vector<std::u16string> types;
  std::vector<ASFScriptCommand> commands;
};

struct ASFMarkerEntry {
  uint32_t value = 0;
  std::vector<uint64_t> times;  // one per marker stream
  std::vector<ASFNamedText> names;
};
struct ASFMarkers {
  std::vector<uint32_t> streams;
  std::vector<ASFMarkerEntry> entries;
};

struct ASFComponentDownload {
  uint32_t words[8] = {};
  uint32_t a = 0;
  uint32_t b = 0;
  uint16_t c = 0;
  std::u16string text;
};

struct ASFStreamGroup {
  std::vector<ASFNamedText> members;
  std::u16string name;
};

struct ASFScalableLayer {
  uint16_t stream = 0;
  uint32_t words[4] = {};
};
struct ASFScalable {
  std::vector<ASFScalableLayer> layers;
  std::vector<ASFNamedText> names;  // as many as layers
};

struct ASFMutualExclusion {
  GUID kind{};
  std::vector<uint16_t> streams;
};

struct ASFIndexParameters {
  uint32_t interval = 0;
  std::vector<uint32_t> entries;
};

struct ASFColorTable {
  uint8_t head[16] = {};
  std::vector<uint8_t> colours;  // 3 bytes each
};

struct ASFHeader {
  ASFFileProperties fileProperties{};
  uint16_t streamCount = 0;
  std::vector<ASFStreamProperties> streams;  // streamCount records

  std::unique_ptr<std::vector<ASFContentEntry>> contentDescription;
  std::unique_ptr<ASFScriptCommands> scriptCommand;
  std::unique_ptr<ASFMarkers> marker;
  std::unique_ptr<std::vector<uint8_t>> rating;
  std::unique_ptr<ASFIndexParameters> indexParameters;
  std::vector<ASFComponentDownload> componentDownloads;
  std::vector<ASFStreamGroup> streamGroups;
  std::vector<ASFScalable> scalables;
  std::vector<uint64_t> prioritization;  // 8 bytes each
  std::vector<ASFMutualExclusion> mutualExclusions;
  std::vector<ASFNamedText> interMediaDependencies;
  std::vector<ASFColorTable> colorTables;
  std::vector<std::string> languages;          // 8-bit names
  std::unique_ptr<std::string> parameterText;  // file parameters as JParams text; null when absent
};

// A new record with the language list "American English".
ASFHeader* asfNewHeader();

// Parses the header object in `header` (`length` bytes readable) into a new record stored in
// `*out`, also on failure (the caller frees it). Returns 1, or a negative code (above).
int asfParseHeader(const uint8_t* header, size_t length, ASFHeader** out);

// The complete header object of `header`; its object size field (offset 16) is its length.
std::vector<uint8_t> asfBuildHeader(const ASFHeader* header);

// Frees the record and every block it owns; null does nothing.
void asfFreeHeader(ASFHeader* header);
