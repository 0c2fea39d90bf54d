// ASFHeaderBuilder.cpp - an ASFHeader record into the bytes of an ASF header object.
//
// Objects are written in the system's fixed order; each object's size field is patched once its
// content is written, so it always equals the bytes the object takes.
#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFHeader.h"

namespace {

// Writes the head of an object now and its size when it goes out of scope.
class ObjectScope {
 public:
  // The offset is taken before the GUID goes out, so the 24 head bytes count towards the object's
  // size. The zero holds the place of the 64-bit size until the destructor fills it in.
  ObjectScope(ASFByteWriter& out, const GUID& id) : out(out), start(out.size()) {
    out.guid(id);
    out.u64(0);
  }
  // The size field lies 16 bytes past the start, just behind the GUID. Nested objects end first,
  // so the size of an enclosing object covers them: file properties take 24 + 74 = 98 bytes, and a
  // header holding nothing else takes 24 + 98 = 122, the smallest size the parser accepts.
  ~ObjectScope() { out.patchU64(start + 16, out.size() - start); }
  // A copy would patch the same size field a second time when it is destroyed, counting whatever
  // had been written since.
  ObjectScope(const ObjectScope&) = delete;
  ObjectScope& operator=(const ObjectScope&) = delete;

 private:
  ASFByteWriter& out;
  // An offset rather than a pointer, because the vector may move its storage while the content is
  // written.
  size_t start;
};

void writeNamedText(ASFByteWriter& out, const ASFNamedText& entry) {
  out.u16(entry.value);
  // The length counts UTF-16 code units, not bytes.
  out.u16(static_cast<uint16_t>(entry.text.size()));
  out.text(entry.text);
}

// Writes no count; each caller puts one out first, in the place its own layout needs.
void writeNamedTexts(ASFByteWriter& out, const std::vector<ASFNamedText>& entries) {
  for (const ASFNamedText& entry : entries) writeNamedText(out, entry);
}

void writeString(ASFByteWriter& out, const std::u16string& text) {
  out.u16(static_cast<uint16_t>(text.size()));
  out.text(text);
}

void writeFileProperties(ASFByteWriter& out, const ASFHeader& header) {
  ObjectScope scope(out, kAsfFileProperties);
  const ASFFileProperties& p = header.fileProperties;
  out.guid(p.fileId);
  out.u64(p.creationTime);
  out.u64(p.mustBeZero);
  out.u64(p.mediaTime);
  out.u64(p.mediaTime2);
  out.u32(p.flags);
  out.u32(p.zero);
  out.u32(p.peakBitRate);
  out.u32(p.averageRecordSize);
  out.u32(p.largestRecordSize);
  out.u32(p.totalFrames);
  // Taken from the record's field, not from `streams.size()`. The two must agree, because one
  // stream object is written per element of `streams` and the parser rejects stream objects beyond
  // this count.
  out.u16(header.streamCount);
}

void writeLanguages(ASFByteWriter& out, const std::vector<std::string>& languages) {
  ObjectScope scope(out, kAsfLanguageList);
  out.u16(static_cast<uint16_t>(languages.size()));
  for (const std::string& name : languages) {
    // The length is a single byte here, counting 8-bit characters: "American English" takes 1 + 16
    // bytes.
    out.u8(static_cast<uint8_t>(name.size()));
    out.bytes(name.data(), name.size());
  }
}

void writeStreamProperties(ASFByteWriter& out, const ASFStreamProperties& s) {
  ObjectScope scope(out, kAsfStreamProperties);
  out.guid(s.streamType);
  out.u64(s.firstTime);
  out.u64(s.lastTime);
  out.u32(s.averageBitRate);
  out.u32(s.peakBitRate);
  out.u32(s.averageRecordSize);
  out.u32(s.largestRecordSize);
  out.u32(s.zero);
  out.u32(s.flags);
  // The flags written just above tell a reader how long this block is: 12 bytes when only bit 3 is
  // set, 8 when bit 4 is set with or without bit 3, none when both are clear. Changing those bits
  // therefore changes the layout of the object.
  out.bytes(s.optionalBlock, s.optionalBlockSize());
  out.u16(s.streamNumber);
  out.u16(s.second);
  out.u16(static_cast<uint16_t>(s.names.size()));
  writeNamedTexts(out, s.names);
  out.u8(static_cast<uint8_t>(s.block8.size()));
  out.bytes(s.block8);
  out.u16(static_cast<uint16_t>(s.typeSpecific.size()));
  out.bytes(s.typeSpecific);
  // No count precedes the extensions; they fill the rest of the stream object, and only its size
  // shows where they end.
  for (const ASFStreamExtension& e : s.extensions) {
    out.guid(kAsfStreamExtension);
    // 46 is the 24-byte head, 16 for the kind, 2 for the reserved word and 4 for the data length.
    // With 10 data bytes the size is 56. It is known beforehand, so no ObjectScope is needed.
    out.u64(46 + e.data.size());
    out.guid(e.kind);
    out.u16(e.reserved);
    out.u32(static_cast<uint32_t>(e.data.size()));
    out.bytes(e.data);
  }
}

void writeContentDescription(ASFByteWriter& out, const std::vector<ASFContentEntry>& entries) {
  ObjectScope scope(out, kAsfContentDescription);
  out.u16(static_cast<uint16_t>(entries.size()));
  for (const ASFContentEntry& e : entries) {
    out.u8(e.kind);
    out.u16(e.a);
    out.u16(e.b);
    // Both lengths come before both texts, so writeString, which puts a length right before its
    // text, does not fit here.
    out.u16(static_cast<uint16_t>(e.name.size()));
    out.u16(static_cast<uint16_t>(e.value.size()));
    out.text(e.name);
    out.text(e.value);
  }
}

void writeScriptCommand(ASFByteWriter& out, const ASFScriptCommands& script) {
  ObjectScope scope(out, kAsfScriptCommand);
  out.u16(static_cast<uint16_t>(script.types.size()));
  out.u16(static_cast<uint16_t>(script.commands.size()));
  for (const std::u16string& type : script.types) writeString(out, type);
  for (const ASFScriptCommand& c : script.commands) {
    out.u32(c.time);
    out.u16(c.type);
    writeString(out, c.text);
  }
}

void writeMarker(ASFByteWriter& out, const ASFMarkers& markers) {
  ObjectScope scope(out, kAsfMarker);
  out.u16(static_cast<uint16_t>(markers.streams.size()));
  out.u16(static_cast<uint16_t>(markers.entries.size()));
  for (uint32_t stream : markers.streams) out.u32(stream);
  for (const ASFMarkerEntry& e : markers.entries) {
    out.u32(e.value);
    // The entry stores no count of its times; a reader goes by the stream count at the head of the
    // object. Exactly that many are written: with three streams and times 5 and 9 the output is 5,
    // 9, 0, and surplus times are dropped.
    for (size_t i = 0; i < markers.streams.size(); ++i) out.u64(i < e.times.size() ? e.times[i] : 0);
    out.u16(static_cast<uint16_t>(e.names.size()));
    writeNamedTexts(out, e.names);
  }
}

void writeComponentDownloads(ASFByteWriter& out, const std::vector<ASFComponentDownload>& entries) {
  ObjectScope scope(out, kAsfComponentDownload);
  // This count is 32 bits wide, unlike the 16-bit counts of stream groups or prioritization
  // entries.
  out.u32(static_cast<uint32_t>(entries.size()));
  for (const ASFComponentDownload& c : entries) {
    for (uint32_t word : c.words) out.u32(word);
    out.u32(c.a);
    out.u32(c.b);
    out.u16(c.c);
    writeString(out, c.text);
  }
}

void writeStreamGroups(ASFByteWriter& out, const std::vector<ASFStreamGroup>& groups) {
  ObjectScope scope(out, kAsfStreamGroup);
  out.u16(static_cast<uint16_t>(groups.size()));
  for (const ASFStreamGroup& g : groups) {
    out.u16(static_cast<uint16_t>(g.members.size()));
    writeNamedTexts(out, g.members);
    writeString(out, g.name);
  }
}

void writeScalable(ASFByteWriter& out, const ASFScalable& scalable) {
  ObjectScope scope(out, kAsfScalable);
  out.u16(static_cast<uint16_t>(scalable.layers.size()));
  for (const ASFScalableLayer& layer : scalable.layers) {
    out.u16(layer.stream);
    for (uint32_t word : layer.words) out.u32(word);
  }
  // The names have no count of their own, so one must follow for each layer. A missing name
  // becomes value 0 with empty text, and names beyond the layers are left out.
  for (size_t i = 0; i < scalable.layers.size(); ++i)
    writeNamedText(out, i < scalable.names.size() ? scalable.names[i] : ASFNamedText{});
}

void writePrioritization(ASFByteWriter& out, const std::vector<uint64_t>& entries) {
  ObjectScope scope(out, kAsfPrioritization);
  out.u16(static_cast<uint16_t>(entries.size()));
  for (uint64_t entry : entries) out.u64(entry);
}

// Takes a single exclusion, so a record with several yields several objects, whereas inter-media
// dependencies share one.
void writeMutualExclusion(ASFByteWriter& out, const ASFMutualExclusion& exclusion) {
  ObjectScope scope(out, kAsfMutualExclusion);
  out.guid(exclusion.kind);
  out.u16(static_cast<uint16_t>(exclusion.streams.size()));
  for (uint16_t stream : exclusion.streams) out.u16(stream);
}

void writeInterMediaDependencies(ASFByteWriter& out, const std::vector<ASFNamedText>& entries) {
  ObjectScope scope(out, kAsfInterMediaDependency);
  out.u16(static_cast<uint16_t>(entries.size()));
  writeNamedTexts(out, entries);
}

void writeRating(ASFByteWriter& out, const std::vector<uint8_t>& rating) {
  ObjectScope scope(out, kAsfRating);
  // No length is stored; it follows from the object size less the 24-byte head.
  out.bytes(rating);
}

void writeIndexParameters(ASFByteWriter& out, const ASFIndexParameters& parameters) {
  ObjectScope scope(out, kAsfIndexParameters);
  out.u32(parameters.interval);
  out.u16(static_cast<uint16_t>(parameters.entries.size()));
  for (uint32_t entry : parameters.entries) out.u32(entry);
}

void writeColorTable(ASFByteWriter& out, const ASFColorTable& table) {
  ObjectScope scope(out, kAsfColorTable);
  out.bytes(table.head, sizeof table.head);
  // Counts whole colours of 3 bytes. The next line cuts the data to match, so 7 bytes give a count
  // of 2 and 6 bytes written.
  out.u16(static_cast<uint16_t>(table.colours.size() / 3));
  out.bytes(table.colours.data(), table.colours.size() / 3 * 3);
}

void writeParameterText(ASFByteWriter& out, const std::string& text) {
  ObjectScope scope(out, kAsfParameterText);
  // Neither length nor terminator is written, so the text ends where the object does.
  out.bytes(text.data(), text.size());
}

}  // namespace

// `header` must not be null; it is read without a check and left unchanged.
std::vector<uint8_t> asfBuildHeader(const ASFHeader* header) {
  std::vector<uint8_t> bytes;
  // Only a starting capacity; longer headers make the vector grow.
  bytes.reserve(512);
  ASFByteWriter out(bytes);
  {
    // The inner block ends this scope before the return. Otherwise the total size could be patched
    // after `bytes` had been moved out to the caller.
    ObjectScope scope(out, kAsfHeaderObject);
    writeFileProperties(out, *header);
    // An empty list gives no object at all. The parts held by pointer differ: they are skipped
    // only when null, so an empty content description still gives an object with count 0.
    if (!header->languages.empty()) writeLanguages(out, header->languages);
    for (const ASFStreamProperties& stream : header->streams) writeStreamProperties(out, stream);
    if (header->contentDescription) writeContentDescription(out, *header->contentDescription);
    if (header->scriptCommand) writeScriptCommand(out, *header->scriptCommand);
    if (header->marker) writeMarker(out, *header->marker);
    if (!header->componentDownloads.empty()) writeComponentDownloads(out, header->componentDownloads);
    if (!header->streamGroups.empty()) writeStreamGroups(out, header->streamGroups);
    for (const ASFScalable& scalable : header->scalables) writeScalable(out, scalable);
    if (!header->prioritization.empty()) writePrioritization(out, header->prioritization);
    for (const ASFMutualExclusion& exclusion : header->mutualExclusions) writeMutualExclusion(out, exclusion);
    if (!header->interMediaDependencies.empty()) writeInterMediaDependencies(out, header->interMediaDependencies);
    if (header->rating) writeRating(out, *header->rating);
    if (header->indexParameters) writeIndexParameters(out, *header->indexParameters);
    for (const ASFColorTable& table : header->colorTables) writeColorTable(out, table);
    // An empty but present text still yields a bare 24-byte object, which keeps it distinct from
    // an absent one.
    if (header->parameterText) writeParameterText(out, *header->parameterText);
  }
  return bytes;
}
