// ASFHeaderParser.cpp - the bytes of an ASF header object into an ASFHeader record.
#include <new>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFHeader.h"

namespace {

// The value equals a header object head (16-byte GUID and u64 size, 24 bytes) plus one file
// properties object: 24 bytes for its head and 74 for the fields that readFileProperties takes.
constexpr size_t kSmallestHeader = 122;

// Failures are negative, so asfParseHeader can pass a readSubObject code straight through.
// readSubObject itself reports success as 0, and kParsed is the result for the whole header.
enum : int {
  kParsed = 1,
  kNotHeader = -1,
  kBadHeaderSize = -2,
  kNoStreamRoom = -5,
  kTooManyStreams = -6,
  kBadObjectSize = -7,
  kUnknownObject = -8,
};

void readNamedText(ASFByteReader& in, ASFNamedText& out) {
  out.value = in.u16();
  in.text(out.text, in.u16());
}

// Testing in.ok() before each entry makes an oversized count stop after the first failed read
// instead of adding thousands of blank entries. The entry that failed stays in `out`, and
// asfParseHeader then refuses the whole object through payload.ok().
void readNamedTexts(ASFByteReader& in, size_t count, std::vector<ASFNamedText>& out) {
  for (size_t i = 0; i < count && in.ok(); ++i) readNamedText(in, out.emplace_back());
}

// Takes 74 bytes strictly in stored order. The closing u16 lands in header.streamCount, from which
// readSubObject sizes the stream list.
void readFileProperties(ASFByteReader& in, ASFHeader& header) {
  ASFFileProperties& p = header.fileProperties;
  p.fileId = in.guid();
  p.creationTime = in.u64();
  p.mustBeZero = in.u64();
  p.mediaTime = in.u64();
  p.mediaTime2 = in.u64();
  p.flags = in.u32();
  p.zero = in.u32();
  p.peakBitRate = in.u32();
  p.averageRecordSize = in.u32();
  p.largestRecordSize = in.u32();
  p.totalFrames = in.u32();
  header.streamCount = in.u16();
}

// The order of the reads is the file layout, so a field moved here shifts everything after it.
// Names, the u8-counted block and the u16-counted type data each carry their own length;
// extensions fill whatever is left of the payload.
void readStreamProperties(ASFByteReader& in, ASFStreamProperties& s) {
  s.streamType = in.guid();
  s.firstTime = in.u64();
  s.lastTime = in.u64();
  s.averageBitRate = in.u32();
  s.peakBitRate = in.u32();
  s.averageRecordSize = in.u32();
  s.largestRecordSize = in.u32();
  s.zero = in.u32();
  s.flags = in.u32();
  for (size_t i = 0; i < s.optionalBlockSize(); ++i) s.optionalBlock[i] = in.u8();
  s.streamNumber = in.u16();
  s.second = in.u16();
  readNamedTexts(in, in.u16(), s.names);
  in.bytes(s.block8, in.u8());
  in.bytes(s.typeSpecific, in.u16());
  // Extensions are walked by their u32 length (46 + n), not by their own u64 size.
  while (in.ok() && in.remaining() >= 46) {
    // A second reader over the same bytes tests the GUID without moving `in`. If the GUID is
    // something else, the bytes stay unread and asfParseHeader reports kBadObjectSize for the
    // leftover.
    ASFByteReader peek(in.here(), in.remaining());
    if (!asfGuidEquals(peek.guid(), kAsfStreamExtension)) break;
    in.guid();
    in.u64();
    ASFStreamExtension& e = s.extensions.emplace_back();
    e.kind = in.guid();
    e.reserved = in.u16();
    in.bytes(e.data, in.u32());
  }
}

// Both lengths stand before both texts, so they have to be read into locals before either text is
// taken.
void readContentDescription(ASFByteReader& in, std::vector<ASFContentEntry>& out) {
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    ASFContentEntry& e = out.emplace_back();
    e.kind = in.u8();
    e.a = in.u16();
    e.b = in.u16();
    const uint16_t nameLength = in.u16();
    const uint16_t valueLength = in.u16();
    in.text(e.name, nameLength);
    in.text(e.value, valueLength);
  }
}

// The two counts come first, then the whole list of type names, then the commands. Each command
// carries a u16 `type` beside its time and text.
void readScriptCommand(ASFByteReader& in, ASFScriptCommands& out) {
  const uint16_t typeCount = in.u16();
  const uint16_t commandCount = in.u16();
  for (uint16_t i = 0; i < typeCount && in.ok(); ++i) in.text(out.types.emplace_back(), in.u16());
  for (uint16_t i = 0; i < commandCount && in.ok(); ++i) {
    ASFScriptCommand& c = out.commands.emplace_back();
    c.time = in.u32();
    c.type = in.u16();
    in.text(c.text, in.u16());
  }
}

// The stream count is used twice: for the u32 list up front and for the number of u64 times inside
// each entry. With 2 streams and 3 entries that is 2 list values, then 3 entries holding 2 times
// each, followed by their named texts.
void readMarker(ASFByteReader& in, ASFMarkers& out) {
  const uint16_t streamCount = in.u16();
  const uint16_t entryCount = in.u16();
  for (uint16_t i = 0; i < streamCount && in.ok(); ++i) out.streams.push_back(in.u32());
  for (uint16_t i = 0; i < entryCount && in.ok(); ++i) {
    ASFMarkerEntry& e = out.entries.emplace_back();
    e.value = in.u32();
    for (uint16_t j = 0; j < streamCount && in.ok(); ++j) e.times.push_back(in.u64());
    readNamedTexts(in, in.u16(), e.names);
  }
}

void readComponentDownloads(ASFByteReader& in, std::vector<ASFComponentDownload>& out) {
  const uint32_t count = in.u32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    ASFComponentDownload& c = out.emplace_back();
    for (uint32_t& word : c.words) word = in.u32();
    c.a = in.u32();
    c.b = in.u32();
    c.c = in.u16();
    in.text(c.text, in.u16());
  }
}

// The members of a group precede its own name in the bytes.
void readStreamGroups(ASFByteReader& in, std::vector<ASFStreamGroup>& out) {
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    ASFStreamGroup& g = out.emplace_back();
    readNamedTexts(in, in.u16(), g.members);
    in.text(g.name, in.u16());
  }
}

// One count governs both lists: first the layers, then, after the last layer, the same number of
// named texts.
void readScalable(ASFByteReader& in, ASFScalable& out) {
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    ASFScalableLayer& layer = out.layers.emplace_back();
    layer.stream = in.u16();
    for (uint32_t& word : layer.words) word = in.u32();
  }
  readNamedTexts(in, count, out.names);
}

void readMutualExclusion(ASFByteReader& in, ASFMutualExclusion& out) {
  out.kind = in.guid();
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) out.streams.push_back(in.u16());
}

void readIndexParameters(ASFByteReader& in, ASFIndexParameters& out) {
  out.interval = in.u32();
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) out.entries.push_back(in.u32());
}

// The u16 counts colours of three bytes, so 256 colours take 768 bytes after the fixed head.
void readColorTable(ASFByteReader& in, ASFColorTable& out) {
  for (uint8_t& byte : out.head) byte = in.u8();
  in.bytes(out.colours, size_t{in.u16()} * 3);
}

// Clearing first makes a repeated language object replace the earlier list. Names have a one-byte
// length and are copied byte for byte, with no text conversion.
void readLanguages(ASFByteReader& in, std::vector<std::string>& out) {
  out.clear();
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    std::vector<uint8_t> name;
    in.bytes(name, in.u8());
    out.emplace_back(name.begin(), name.end());
  }
}

// Reads the payload of one known sub-object; returns 0 or a negative parse code.
int readSubObject(const GUID& id, ASFByteReader& in, ASFHeader& header, size_t& streamsSeen) {
  // File properties have to come before stream properties, because this branch creates the slots
  // that the stream branch fills. A slot for which no stream object follows keeps its default
  // values.
  if (asfGuidEquals(id, kAsfFileProperties)) {
    readFileProperties(in, header);
    try {
      header.streams.assign(header.streamCount, ASFStreamProperties{});
    } catch (const std::bad_alloc&) {
      return kNoStreamRoom;
    }
  } else if (asfGuidEquals(id, kAsfStreamProperties)) {
    // streamsSeen hands out slots in file order, whatever streamNumber says. With a streamCount of
    // 2, a third stream properties object ends the parse here instead of writing past the vector.
    if (streamsSeen >= header.streams.size()) return kTooManyStreams;
    readStreamProperties(in, header.streams[streamsSeen++]);
  } else if (asfGuidEquals(id, kAsfContentDescription)) {
    // Kinds held by a unique_ptr are replaced when the object occurs again, while kinds added with
    // emplace_back or push_back accumulate.
    header.contentDescription = std::make_unique<std::vector<ASFContentEntry>>();
    readContentDescription(in, *header.contentDescription);
  } else if (asfGuidEquals(id, kAsfScriptCommand)) {
    header.scriptCommand = std::make_unique<ASFScriptCommands>();
    readScriptCommand(in, *header.scriptCommand);
  } else if (asfGuidEquals(id, kAsfMarker)) {
    header.marker = std::make_unique<ASFMarkers>();
    readMarker(in, *header.marker);
  } else if (asfGuidEquals(id, kAsfComponentDownload)) {
    readComponentDownloads(in, header.componentDownloads);
  } else if (asfGuidEquals(id, kAsfStreamGroup)) {
    readStreamGroups(in, header.streamGroups);
  } else if (asfGuidEquals(id, kAsfScalable)) {
    readScalable(in, header.scalables.emplace_back());
  } else if (asfGuidEquals(id, kAsfPrioritization)) {
    const uint16_t count = in.u16();
    for (uint16_t i = 0; i < count && in.ok(); ++i) header.prioritization.push_back(in.u64());
  } else if (asfGuidEquals(id, kAsfMutualExclusion)) {
    readMutualExclusion(in, header.mutualExclusions.emplace_back());
  } else if (asfGuidEquals(id, kAsfInterMediaDependency)) {
    readNamedTexts(in, in.u16(), header.interMediaDependencies);
  } else if (asfGuidEquals(id, kAsfRating)) {
    header.rating = std::make_unique<std::vector<uint8_t>>();
    // The payload has no length field of its own, so everything up to the end of the object is
    // taken.
    in.bytes(*header.rating, in.remaining());
  } else if (asfGuidEquals(id, kAsfIndexParameters)) {
    header.indexParameters = std::make_unique<ASFIndexParameters>();
    readIndexParameters(in, *header.indexParameters);
  } else if (asfGuidEquals(id, kAsfColorTable)) {
    readColorTable(in, header.colorTables.emplace_back());
  } else if (asfGuidEquals(id, kAsfLanguageList)) {
    readLanguages(in, header.languages);
  } else {  // parameter text, the last known kind
    // This branch takes whatever the tests above did not match, and it relies on isKnownSubObject
    // having run first. A GUID added to kKnown without a branch of its own would be stored as
    // parameter text.
    header.parameterText = std::make_unique<std::string>(reinterpret_cast<const char*>(in.here()), in.remaining());
    // The string was built from here() without moving the reader, so the bytes must be skipped or
    // asfParseHeader would see them as left over.
    in.skip(in.remaining());
  }
  return 0;
}

// Gate for readSubObject: the list here and the branches there must name the same kinds.
bool isKnownSubObject(const GUID& id) {
  static constexpr const GUID* kKnown[] = {
      &kAsfFileProperties,  &kAsfStreamProperties,  &kAsfContentDescription,   &kAsfScriptCommand,
      &kAsfMarker,          &kAsfComponentDownload, &kAsfStreamGroup,          &kAsfScalable,
      &kAsfPrioritization,  &kAsfMutualExclusion,   &kAsfInterMediaDependency, &kAsfRating,
      &kAsfIndexParameters, &kAsfColorTable,        &kAsfLanguageList,         &kAsfParameterText};
  for (const GUID* known : kKnown)
    if (asfGuidEquals(id, *known)) return true;
  return false;
}

}  // namespace

// Checks the outer head, then walks the sub-objects, giving each payload a reader bounded to that
// payload. The record is stored in `*out` before the first check and is not deleted here, so after
// a negative result the caller still holds a record, possibly partly filled.
int asfParseHeader(const uint8_t* header, size_t length, ASFHeader** out) {
  auto* record = new ASFHeader();
  *out = record;
  ASFByteReader head(header, length);
  if (!asfGuidEquals(head.guid(), kAsfHeaderObject)) return kNotHeader;
  const uint64_t objectSize = head.u64();
  // Bounding objectSize by `length` is what keeps the pointer arithmetic in the loop inside the
  // buffer.
  if (!head.ok() || objectSize < kSmallestHeader || objectSize > length) return kBadHeaderSize;

  size_t streamsSeen = 0;
  size_t offset = kAsfObjectHead;
  while (offset < objectSize) {
    if (objectSize - offset < kAsfObjectHead) return kBadObjectSize;
    ASFByteReader sub(header + offset, kAsfObjectHead);
    const GUID id = sub.guid();
    const uint64_t size = sub.u64();
    if (!isKnownSubObject(id)) return kUnknownObject;
    // Comparing with the space left, rather than adding size to offset, cannot overflow even for a
    // huge u64. At objectSize 122 and offset 24 a size of 98 passes and 99 fails. The lower bound
    // keeps the payload length from wrapping and makes the loop advance.
    if (size < kAsfObjectHead || size > objectSize - offset) return kBadObjectSize;
    ASFByteReader payload(header + offset + kAsfObjectHead, static_cast<size_t>(size) - kAsfObjectHead);
    const int result = readSubObject(id, payload, *record, streamsSeen);
    if (result < 0) return result;
    // A sub-object must be consumed exactly: both a short payload and trailing bytes are refused.
    if (!payload.ok() || payload.remaining() != 0) return kBadObjectSize;
    offset += static_cast<size_t>(size);
  }
  return kParsed;
}
