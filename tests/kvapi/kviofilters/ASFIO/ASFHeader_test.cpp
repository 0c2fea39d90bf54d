// Tests of the ASF header codec: build/parse round trips and the rejection codes of damaged headers.
#include "kvapi/kviofilters/ASFIO/ASFHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"

namespace {

struct HeaderDeleter {
  void operator()(ASFHeader* header) const { asfFreeHeader(header); }
};
using HeaderPtr = std::unique_ptr<ASFHeader, HeaderDeleter>;

// Hands the record to `out` whatever the result, because a rejected header also leaves a partial
// record that must be freed. `raw` starts as null, so `out` is empty if none was made.
int parse(const std::vector<uint8_t>& bytes, HeaderPtr& out) {
  ASFHeader* raw = nullptr;
  const int result = asfParseHeader(bytes.data(), bytes.size(), &raw);
  out.reset(raw);
  return result;
}

// Fills the type-specific data with the stream number, so the data of two streams cannot be
// mistaken for each other: number 2 with 78 bytes gives 78 bytes of value 2.
ASFStreamProperties streamOf(const GUID& type, uint16_t number, size_t typeSpecificBytes) {
  ASFStreamProperties s;
  s.streamType = type;
  s.flags = 7;
  s.streamNumber = number;
  s.typeSpecific.assign(typeSpecificBytes, static_cast<uint8_t>(number));
  return s;
}

// A header with one of every sub-object kind, each with non-trivial content.
HeaderPtr fullHeader() {
  HeaderPtr h(asfNewHeader());
  h->fileProperties.creationTime = 0x0123456789ABCDEFull;
  h->fileProperties.mediaTime = h->fileProperties.mediaTime2 = 4000;
  h->fileProperties.flags = 0x01000003;
  h->fileProperties.totalFrames = 77;
  // The count is a field of its own and does not follow `streams`; the parser rejects a header
  // with more stream objects than it says.
  h->streamCount = 2;
  h->streams.push_back(streamOf(kAsfVideoStream, 1, 126));
  ASFStreamProperties audio = streamOf(kAsfAudioStream, 2, 78);
  audio.flags = 7 | 8;  // 12-byte optional block
  // Values 1 to 12 make each byte differ, so a shift or a cut shows; the round trip checks that
  // the last one is 12.
  for (int i = 0; i < 12; ++i) audio.optionalBlock[i] = static_cast<uint8_t>(i + 1);
  audio.names.push_back({3, u"left"});
  audio.block8 = {9, 8, 7};
  audio.extensions.push_back({kAsfParameterText, 0, {'a', '=', '1', 0}});
  audio.extensions.push_back({kAsfPaddingObject, 5, {1, 2}});
  h->streams.push_back(audio);
  h->contentDescription = std::make_unique<std::vector<ASFContentEntry>>();
  h->contentDescription->push_back({1, 2, 3, u"Title", u"Gate 4"});
  h->scriptCommand = std::make_unique<ASFScriptCommands>();
  h->scriptCommand->types = {u"URL", u"TEXT"};
  h->scriptCommand->commands.push_back({500, 1, u"hello"});
  h->marker = std::make_unique<ASFMarkers>();
  h->marker->streams = {1, 2};
  h->marker->entries.push_back({42, {10, 20}, {{1, u"m"}}});
  ASFComponentDownload download;
  download.words[3] = 33;
  download.text = u"codec";
  h->componentDownloads.push_back(download);
  h->streamGroups.push_back({{{1, u"v"}, {2, u"a"}}, u"group"});
  ASFScalable scalable;
  scalable.layers.push_back({1, {1, 2, 3, 4}});
  scalable.names.push_back({1, u"base"});
  h->scalables.push_back(scalable);
  // An empty entry next to a full one: it must come back as an entry of its own and not vanish.
  h->scalables.push_back(ASFScalable{});
  h->prioritization = {0x1111, 0x2222};
  h->mutualExclusions.push_back({kAsfVideoStream, {1, 2}});
  h->interMediaDependencies.push_back({2, u"dep"});
  h->rating = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{5, 4, 3});
  h->indexParameters = std::make_unique<ASFIndexParameters>();
  h->indexParameters->interval = 1000;
  h->indexParameters->entries = {7, 8};
  ASFColorTable colours;
  colours.head[0] = 0xAA;
  colours.colours = {1, 2, 3, 4, 5, 6};
  h->colorTables.push_back(colours);
  h->parameterText = std::make_unique<std::string>("camera=Gate 4, site=North");
  return h;
}

uint64_t sizeField(const std::vector<uint8_t>& bytes, size_t offset) {
  uint64_t value = 0;
  // memcpy copes with an offset that is not a multiple of 8, as at 24 + 98 + 16 = 138. It takes
  // the bytes in the machine's order, which matches the little-endian file on Windows.
  std::memcpy(&value, bytes.data() + offset + 16, 8);
  return value;
}

GUID guidAt(const std::vector<uint8_t>& bytes, size_t offset) {
  ASFByteReader in(bytes.data() + offset, 16);
  return in.guid();
}

// The 24-byte head, a 98-byte file properties object with `streams` streams.
std::vector<uint8_t> minimalHeader(uint16_t streams) {
  HeaderPtr h(asfNewHeader());
  // Without a language the header has no language list, so whatever is appended comes directly
  // after the file properties.
  h->languages.clear();
  h->streamCount = streams;
  h->streams.resize(streams);
  std::vector<uint8_t> bytes = asfBuildHeader(h.get());
  // Keep only the head and the file properties; the stream objects go.
  bytes.resize(122);
  // The built size still counts the objects cut off above; 122 is 24 for the head plus 98 for the
  // file properties.
  ASFByteWriter(bytes).patchU64(16, 122);
  return bytes;
}

// Appends an object and keeps the header's own size true, so that the object is the only thing
// wrong. `sizeDelta` makes just the object's size field lie: three payload bytes with 1000 give 24
// + 3 + 1000 = 1027 with 27 bytes present, and an empty payload with -1 gives 23.
void appendObject(std::vector<uint8_t>& header, const GUID& id, const std::vector<uint8_t>& payload,
                  int64_t sizeDelta = 0) {
  ASFByteWriter out(header);
  out.guid(id);
  out.u64(24 + payload.size() + sizeDelta);
  out.bytes(payload);
  out.patchU64(16, header.size());
}

}  // namespace

TEST(ASFHeader, EverySubObjectSurvivesARoundTrip) {
  HeaderPtr original = fullHeader();
  const std::vector<uint8_t> bytes = asfBuildHeader(original.get());
  ASSERT_EQ(bytes.size(), sizeField(bytes, 0));

  HeaderPtr parsed;
  ASSERT_EQ(1, parse(bytes, parsed));
  EXPECT_EQ(0x0123456789ABCDEFull, parsed->fileProperties.creationTime);
  EXPECT_EQ(0x01000003u, parsed->fileProperties.flags);
  ASSERT_EQ(2u, parsed->streams.size());
  const ASFStreamProperties& audio = parsed->streams[1];
  EXPECT_EQ(12, audio.optionalBlock[11]);
  ASSERT_EQ(2u, audio.extensions.size());
  EXPECT_EQ((std::vector<uint8_t>{'a', '=', '1', 0}), audio.extensions[0].data);
  EXPECT_EQ(5, audio.extensions[1].reserved);
  EXPECT_EQ(u"left", audio.names.at(0).text);
  EXPECT_EQ(u"Gate 4", parsed->contentDescription->at(0).value);
  EXPECT_EQ(20u, parsed->marker->entries.at(0).times.at(1));
  EXPECT_EQ(2u, parsed->scalables.size());
  EXPECT_EQ(6u, parsed->colorTables.at(0).colours.size());
  EXPECT_EQ("camera=Gate 4, site=North", *parsed->parameterText);
  // fullHeader() never sets a language, so this one comes from asfNewHeader().
  ASSERT_EQ(1u, parsed->languages.size());
  EXPECT_EQ("American English", parsed->languages[0]);

  // Building the parsed record gives the same bytes: nothing was lost or reordered.
  EXPECT_EQ(bytes, asfBuildHeader(parsed.get()));
}

TEST(ASFHeader, BuildsObjectsInTheSystemOrderWithTheirSizes) {
  HeaderPtr h(asfNewHeader());
  h->streamCount = 2;
  h->streams.push_back(streamOf(kAsfVideoStream, 1, 126));
  h->streams.push_back(streamOf(kAsfAudioStream, 2, 78));
  const std::vector<uint8_t> bytes = asfBuildHeader(h.get());

  const struct {
    GUID id;
    uint64_t size;
  } expected[] = {{kAsfFileProperties, 98},
                  {kAsfLanguageList, 43},
                  {kAsfStreamProperties, 80 + 6 + 1 + 2 + 126},
                  {kAsfStreamProperties, 80 + 6 + 1 + 2 + 78}};
  // The walk starts after the 24-byte head and adds each size read: 24, 122, 165, 380, 547. The
  // stream sizes 215 and 167 differ only by their 126 and 78 type-specific bytes. Ending exactly
  // at bytes.size() proves that no further object follows.
  size_t offset = 24;
  for (const auto& object : expected) {
    SCOPED_TRACE(offset);
    ASSERT_LT(offset, bytes.size());
    EXPECT_TRUE(asfGuidEquals(object.id, guidAt(bytes, offset)));
    EXPECT_EQ(object.size, sizeField(bytes, offset));
    offset += sizeField(bytes, offset);
  }
  EXPECT_EQ(bytes.size(), offset);
}

TEST(ASFHeader, SmallestHeaderParses) {
  HeaderPtr parsed;
  EXPECT_EQ(1, parse(minimalHeader(0), parsed));
  EXPECT_EQ(0, parsed->streamCount);
  EXPECT_TRUE(parsed->languages.empty());
}

TEST(ASFHeader, DamagedHeadersGiveTheirCodes) {
  // Takes the payload out of a real build: with no language list the stream object starts at 122,
  // and its 24-byte head is skipped because appendObject() writes a new one.
  const std::vector<uint8_t> stream = [] {
    std::vector<uint8_t> payload;
    ASFStreamProperties s = streamOf(kAsfVideoStream, 1, 4);
    HeaderPtr h(asfNewHeader());
    h->languages.clear();
    h->streamCount = 1;
    h->streams.push_back(s);
    std::vector<uint8_t> all = asfBuildHeader(h.get());
    return std::vector<uint8_t>(all.begin() + 122 + 24, all.end());  // the stream object's payload
  }();

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b = minimalHeader(0);
    b[0] ^= 1;
    cases.push_back({"wrong header GUID", b, -1});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    b.resize(121);
    // The size field agrees with the 121 bytes given, so only the minimum of 122 is broken.
    ASFByteWriter(b).patchU64(16, 121);
    cases.push_back({"below 122 bytes", b, -2});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    ASFByteWriter(b).patchU64(16, 4000);
    cases.push_back({"object size past the bytes given", b, -2});
  }
  {
    std::vector<uint8_t> b = minimalHeader(1);
    appendObject(b, kAsfStreamProperties, stream);
    appendObject(b, kAsfStreamProperties, stream);
    cases.push_back({"two streams with a stream count of 1", b, -6});
  }
  {
    std::vector<uint8_t> b = minimalHeader(1);
    std::vector<uint8_t> padded = stream;
    // Here the bytes are really there and the object's size counts them, so what fails is the
    // comparison of the parsed content with that size.
    padded.insert(padded.end(), 2, 0);
    appendObject(b, kAsfStreamProperties, padded);
    cases.push_back({"stream properties 2 bytes larger than its content", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(1);
    // Removes 3 of the 4 type-specific bytes while the length stored before them still says 4.
    appendObject(b, kAsfStreamProperties, std::vector<uint8_t>(stream.begin(), stream.end() - 3));
    cases.push_back({"type-specific data cut short", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    appendObject(b, kAsfRating, {1, 2, 3}, 1000);
    cases.push_back({"sub-object past the header's end", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    appendObject(b, kAsfRating, {}, -1);
    cases.push_back({"sub-object size below 24", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    b.insert(b.end(), 10, 0);
    ASFByteWriter(b).patchU64(16, b.size());
    cases.push_back({"trailing bytes shorter than an object head", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    // A valid GUID, but of an object that belongs after the header, not inside it.
    appendObject(b, kAsfDataObject, {1, 2});
    cases.push_back({"unknown sub-object at the end", b, -8});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    appendObject(b, kAsfContentDescription, {5, 0, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F});
    cases.push_back({"content description with lengths past its end", b, -7});
  }
  {
    std::vector<uint8_t> b = minimalHeader(0);
    // Offset 40 is the size field of the file properties. With 99 the object would end at 123, one
    // byte past the header's 122.
    ASFByteWriter(b).patchU64(24 + 16, 99);
    cases.push_back({"file properties of 99 bytes", b, -7});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderPtr parsed;
    EXPECT_EQ(c.expected, parse(c.bytes, parsed));
    EXPECT_NE(nullptr, parsed);  // the partial record is handed back to be freed
  }
}
