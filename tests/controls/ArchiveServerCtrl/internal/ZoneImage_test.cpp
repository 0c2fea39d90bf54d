#include "controls/ArchiveServerCtrl/internal/ZoneImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/PackedZone.h"

namespace {

std::vector<uint8_t> be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> header(uint32_t types, uint32_t leaps, uint32_t times, uint32_t chars) {
  std::vector<uint8_t> out{'T', 'Z', 'i', 'f'};
  out.insert(out.end(), 16, 0);
  for (uint32_t v : {types, types, leaps, times, types, chars}) append(out, be32(v));
  return out;
}

}  // namespace

TEST(ZoneImage, RebuildsTheRecordAsAVersionOneImage) {
  // Type 1's offset bits 0xFFFFF are -1 s; its unused bit 28 must not show anywhere.
  const PackedZone zone{
      "A", {100}, {1}, {{3600, 0, false, true, false}, {-1, 4, true, false, true, true}}, std::string("XYZ\0W\0", 6)};
  const std::vector<uint8_t> data = packZones({zone});
  std::vector<uint8_t> image;
  ASSERT_TRUE(buildZoneImage(data.data(), data.size(), "A", image));

  std::vector<uint8_t> expected = header(2, 0, 1, 6);
  append(expected, be32(100));
  expected.push_back(1);
  append(expected, {0x00, 0x00, 0x0E, 0x10, 0, 0});
  append(expected, {0xFF, 0xFF, 0xFF, 0xFF, 1, 4});
  append(expected, {'X', 'Y', 'Z', 0, 'W', 0});
  append(expected, {1, 0});  // standard/wall indicators
  append(expected, {0, 1});  // UT/local indicators
  EXPECT_EQ(expected, image);
}

TEST(ZoneImage, ZoneWithoutTransitionsHasOnlyItsTypes) {
  const std::vector<uint8_t> data = packZones({fixedZone()});
  std::vector<uint8_t> image;
  ASSERT_TRUE(buildZoneImage(data.data(), data.size(), "Test/Plus5", image));
  std::vector<uint8_t> expected = header(1, 0, 0, 4);
  append(expected, {0x00, 0x00, 0x46, 0x50, 0, 0, '+', '0', '5', 0, 0, 0});
  EXPECT_EQ(expected, image);
}

TEST(ZoneImage, LeapFlagAddsTheTwentyTwoLeapSecondsBeforeTheIndicators) {
  PackedZone zone = utcZone();
  zone.name = "right/UTC";
  zone.leap = true;
  const std::vector<uint8_t> data = packZones({zone});
  std::vector<uint8_t> image;
  ASSERT_TRUE(buildZoneImage(data.data(), data.size(), "right/UTC", image));
  ASSERT_EQ(44u + 6 + 4 + 176 + 2, image.size());
  EXPECT_EQ(be32(22), std::vector<uint8_t>(image.begin() + 28, image.begin() + 32));
  const size_t leaps = 44 + 6 + 4;
  EXPECT_EQ(be32(78796800), std::vector<uint8_t>(image.begin() + leaps, image.begin() + leaps + 4));
  EXPECT_EQ(be32(1), std::vector<uint8_t>(image.begin() + leaps + 4, image.begin() + leaps + 8));
  EXPECT_EQ(be32(915148821), std::vector<uint8_t>(image.begin() + leaps + 168, image.begin() + leaps + 172));
  EXPECT_EQ(be32(22), std::vector<uint8_t>(image.begin() + leaps + 172, image.begin() + leaps + 176));
}

TEST(ZoneImage, TransitionSumsWrapAt32Bits) {
  const PackedZone zone{"W", {0x7FFFFFFFu, 2, 0xFFFFFFFFu}, {0, 0, 0}, {{0, 0, false}}, std::string("Z\0", 2)};
  const std::vector<uint8_t> data = packZones({zone});
  std::vector<uint8_t> image;
  ASSERT_TRUE(buildZoneImage(data.data(), data.size(), "W", image));
  const std::vector<uint8_t> times(image.begin() + 44, image.begin() + 56);
  std::vector<uint8_t> expected = be32(0x7FFFFFFF);
  append(expected, be32(0x80000001));
  append(expected, be32(0x80000000));
  EXPECT_EQ(expected, times);
}

TEST(ZoneImage, FindsALaterRecordByItsExactName) {
  const std::vector<uint8_t> data = packZones({fixedZone(), centralZone(), utcZone()});
  std::vector<uint8_t> image;
  EXPECT_TRUE(buildZoneImage(data.data(), data.size(), "Etc/UTC", image));
  EXPECT_TRUE(buildZoneImage(data.data(), data.size(), "Test/Central", image));
  for (const char* name : {"etc/utc", "Etc/UTCX", "Etc/UT", "", "Test"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> untouched{9};
    EXPECT_FALSE(buildZoneImage(data.data(), data.size(), name, untouched));
    EXPECT_EQ(std::vector<uint8_t>{9}, untouched);
  }
}

TEST(ZoneImage, DamagedDataFindsNothingAndIsNeverReadPastItsEnd) {
  const std::vector<uint8_t> whole = packZones({fixedZone(), utcZone()});
  const size_t firstSize = packZones({fixedZone()}).size();
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {0x07, 0x00, 0x00}},
      {"wanted record cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
      {"only the wanted head", std::vector<uint8_t>(whole.begin(), whole.begin() + firstSize + 4)},
      {"first record cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + firstSize - 2)},
      {"head announcing everything", {0xFF, 0xFF, 0xFF, 0xFF, 'E', 't', 'c'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An exactly sized heap copy, so that a read past the end is caught by the sanitizer.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[c.data.size()]);
    std::copy(c.data.begin(), c.data.end(), copy.get());
    std::vector<uint8_t> image;
    EXPECT_FALSE(buildZoneImage(copy.get(), c.data.size(), "Etc/UTC", image));
    EXPECT_TRUE(image.empty());
  }
}
