// TzifFile_test.cpp - the TZif reader: both versions, and a clear refusal of each damage.
#include "tools/kvzonepack/TzifFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/kvzonepack/TzifBuilder.h"

namespace {

// A refusal is recorded as a failure with its reason, but the data is returned all the same, so
// callers check sizes before they index.
TzifData read(const std::vector<uint8_t>& bytes) {
  TzifData data;
  std::string error;
  EXPECT_TRUE(readTzif(bytes.data(), bytes.size(), data, error)) << error;
  return data;
}

// -3000000000 does not fit in 32 bits, and the first block written for version 2 has no
// transitions at all, so these times can only come from the 64-bit block.
TEST(TzifFile, ReadsTheSixtyFourBitBlockAndTheFooterOfALaterVersion) {
  const TzifData data = read(centralEuropean({-3000000000LL, 1616893200, 1635642000}).build('2'));
  EXPECT_EQ((std::vector<int64_t>{-3000000000LL, 1616893200, 1635642000}), data.times);
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 1}), data.timeTypes);
  ASSERT_EQ(2u, data.types.size());
  EXPECT_EQ(7200, data.types[1].offset);
  EXPECT_TRUE(data.types[1].daylight);
  EXPECT_EQ(4, data.types[1].abbreviationIndex);
  EXPECT_TRUE(data.types[0].standardTime && data.types[0].universalTime);
  // The length is given because the text holds a null character, at which the plain constructor
  // would stop after "CET".
  EXPECT_EQ(std::string("CET\0CEST", 9), data.abbreviations);
  EXPECT_EQ("CET-1CEST,M3.5.0,M10.5.0/3", data.footer);
}

// The negative time is stored in four bytes and has to come back with its sign. The indicators are
// left out, which must read as false for each type.
TEST(TzifFile, ReadsAVersionOneFile) {
  TzifBuilder zone = centralEuropean({-1000, 1616893200});
  zone.standard.clear();
  zone.universal.clear();
  const TzifData data = read(zone.build(0));
  EXPECT_EQ((std::vector<int64_t>{-1000, 1616893200}), data.times);
  EXPECT_FALSE(data.types[0].standardTime || data.types[0].universalTime);
  EXPECT_EQ("", data.footer);
}

// Each damage is made to the zone before it is written, or to the written bytes.
TEST(TzifFile, RefusesDamagedFilesWithTheirReason) {
  using Bytes = std::vector<uint8_t>;
  // The cuts follow from the sizes. The footer is 26 characters between two line feeds, so taking
  // off 28 bytes removes it exactly, and 40 bytes reach 12 bytes into the data block before it.
  // Type 2 and abbreviation index 9 are each the first value past the end, and two equal times
  // already count as not ascending. The row without types clears the indicators too, so that their
  // count is not what gets reported.
  const struct {
    const char* damage;
    std::function<void(TzifBuilder&)> zone;
    std::function<void(Bytes&)> bytes;
    const char* error;
  } cases[] = {
      {"magic", nullptr, [](Bytes& b) { b[3] = 'g'; }, "not a TZif file"},
      {"short header", nullptr, [](Bytes& b) { b.resize(30); }, "not a TZif file"},
      {"cut data", nullptr, [](Bytes& b) { b.resize(b.size() - 40); }, "truncated data block"},
      {"no types", [](TzifBuilder& z) { z.types.clear(), z.standard.clear(), z.universal.clear(); }, nullptr,
       "no local time types"},
      {"indicators", [](TzifBuilder& z) { z.standard = {1}; }, nullptr, "indicator counts differ from the type count"},
      {"type index", [](TzifBuilder& z) { z.timeTypes[1] = 2; }, nullptr, "transition to type 2 of 2"},
      {"abbreviation", [](TzifBuilder& z) { z.types[1].abbreviationIndex = 9; }, nullptr,
       "abbreviation index past the characters"},
      {"order", [](TzifBuilder& z) { z.times[1] = z.times[0]; }, nullptr, "transition times do not ascend"},
      {"no footer", nullptr, [](Bytes& b) { b.resize(b.size() - 28); }, "missing footer"},
      {"open footer", nullptr, [](Bytes& b) { b.pop_back(); }, "unterminated footer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    TzifBuilder zone = centralEuropean({1616893200, 1635642000});
    // An empty function means no damage at this stage. Changes to the zone must come before build,
    // which works out the counts, and changes to the bytes after it.
    if (c.zone) c.zone(zone);
    Bytes bytes = zone.build('2');
    if (c.bytes) c.bytes(bytes);
    TzifData data;
    std::string error;
    EXPECT_FALSE(readTzif(bytes.data(), bytes.size(), data, error));
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace
