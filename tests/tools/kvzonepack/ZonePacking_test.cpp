// ZonePacking_test.cpp - packed records as the time-line control's reader rebuilds them, the
// 32-bit window, and the zones a record cannot hold.
#include "tools/kvzonepack/ZonePacking.h"

#include <gtest/gtest.h>

#include <climits>

#include "controls/ArchiveServerCtrl/internal/ZoneImage.h"
#include "tests/tools/kvzonepack/TzifBuilder.h"

namespace {

// The zone goes through the TZif writer and reader, so the packer gets its data in the form that a
// real file would give.
TzifData dataOf(const TzifBuilder& zone) {
  const std::vector<uint8_t> bytes = zone.build('2');
  TzifData data;
  std::string error;
  EXPECT_TRUE(readTzif(bytes.data(), bytes.size(), data, error)) << error;
  return data;
}

uint32_t bigEndian32(const std::vector<uint8_t>& image, size_t at) {
  // Each byte is widened to 32 bits before its shift, so a high first byte does not run into the
  // sign bit of an int.
  return uint32_t{image[at]} << 24 | uint32_t{image[at + 1]} << 16 | uint32_t{image[at + 2]} << 8 | image[at + 3];
}

// Offsets into a version 1 TZif image: six counts of four bytes from 20 to 44, then the transition
// times of four bytes each, one type byte per transition, and the types of six bytes each.
struct Image {
  uint32_t count(int index) const { return bigEndian32(bytes, 20 + 4 * static_cast<size_t>(index)); }
  int32_t time(size_t i) const { return static_cast<int32_t>(bigEndian32(bytes, 44 + 4 * i)); }
  std::vector<uint8_t> bytes;
};

Image imageOf(const std::vector<uint8_t>& file, const char* name) {
  Image image;
  EXPECT_TRUE(buildZoneImage(file.data(), file.size(), name, image.bytes)) << name;
  return image;
}

TEST(ZonePacking, RecordsReadBackThroughTheControlsReader) {
  std::vector<uint8_t> file;
  std::string error;
  TzifBuilder utc;
  utc.types = {{0, false, 0}};
  utc.abbreviations = std::string("UTC", 4);
  ASSERT_TRUE(appendZoneRecord("Etc/UTC", dataOf(utc), file, error)) << error;
  // The last transition, 2140045200, falls in October 2037. With an earlier end this footer, which
  // has summer time rules, would get the zone refused as slim data.
  ASSERT_TRUE(
      appendZoneRecord("Europe/Paris", dataOf(centralEuropean({1616893200, 1635642000, 2140045200})), file, error))
      << error;

  const Image paris = imageOf(file, "Europe/Paris");
  ASSERT_GT(paris.bytes.size(), 44u);
  EXPECT_EQ(2u, paris.count(0));  // UT/local indicators
  EXPECT_EQ(0u, paris.count(2));  // leap records
  EXPECT_EQ(3u, paris.count(3));
  EXPECT_EQ(2u, paris.count(4));
  EXPECT_EQ(9u, paris.count(5));
  EXPECT_EQ(1616893200, paris.time(0));
  EXPECT_EQ(2140045200, paris.time(2));
  // Each of the three transitions takes four bytes of time and one of type, so the types start at
  // 44 + 15 = 59.
  const size_t types = 44 + 3 * 5;
  EXPECT_EQ(3600u, bigEndian32(paris.bytes, types));
  EXPECT_EQ(7200u, bigEndian32(paris.bytes, types + 6));
  EXPECT_EQ(1, paris.bytes[types + 6 + 4]);  // daylight
  EXPECT_EQ(4, paris.bytes[types + 6 + 5]);  // abbreviation index

  // Looked up after the second record although it was packed first, so records are found by name
  // and not by order.
  EXPECT_EQ(0u, imageOf(file, "Etc/UTC").count(3));
}

// The first time lies below the 32-bit range and is moved to its start with its type, 1, so that
// the time before 100 keeps its offset. The last lies above the range and is dropped, which leaves
// two of the three.
TEST(ZonePacking, TransitionsOutsideThe32BitRangeGiveWayToOneAtItsStart) {
  TzifBuilder zone = centralEuropean({-3000000000LL, 100, 3000000000LL});  // types 1, 0, 1
  // A footer without summer time rules, so the early end of the transitions is no reason to refuse
  // the zone.
  zone.footer = "CET-1";
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(appendZoneRecord("Test/Wide", dataOf(zone), file, error)) << error;
  const Image image = imageOf(file, "Test/Wide");
  ASSERT_EQ(2u, image.count(3));
  EXPECT_EQ(INT32_MIN, image.time(0));
  EXPECT_EQ(100, image.time(1));
  // The type bytes follow the two times, at 44 + 2 * 4.
  EXPECT_EQ(1, image.bytes[44 + 8]);  // the type in force from before the range
  EXPECT_EQ(0, image.bytes[44 + 9]);
}

// The first two rows have the same single transition, in 2021, and differ in the footer: only
// rules that go on after the last transition make it a refusal. The rows for names and for the
// offset keep a footer with such rules, so their errors also show that those checks come before
// the one for slim data.
TEST(ZonePacking, RefusesZonesTheRecordCannotHold) {
  const auto withFooter = [](std::vector<int64_t> times, const char* footer) {
    TzifBuilder z = centralEuropean(std::move(times));
    z.footer = footer;
    return z;
  };
  std::vector<int64_t> many;
  // The times ascend, as the reader demands; otherwise dataOf would fail before the packer saw the
  // zone.
  for (int64_t i = 0; i < 512; ++i) many.push_back(i * 1000);
  TzifBuilder wide = centralEuropean({100});
  wide.types[1].offset = 600000;
  const struct {
    const char* zone;
    std::string name;
    TzifBuilder data;
    const char* error;  // empty: accepted
  } cases[] = {
      {"slim", "Europe/Paris", withFooter({1616893200}, "CET-1CEST,M3.5.0,M10.5.0/3"),
       "transitions end before 2037 and the rules go on in the TZ string \"CET-1CEST,M3.5.0,M10.5.0/3\" (slim "
       "data; the packed file needs fat TZif files)"},
      {"no more summer time", "Asia/Tokyo", withFooter({1616893200}, "JST-9"), ""},
      {"long name", std::string(64, 'x'), centralEuropean({100}), "zone name of 64 characters"},
      {"empty name", "", centralEuropean({100}), "zone name of 0 characters"},
      {"transitions", "Test/Many", withFooter(many, "CET-1"), "512 transitions"},
      {"offset", "Test/Wide", wide, "offset 600000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // The two bytes stand for records packed earlier; a refused zone must leave them as they are,
    // with nothing added.
    std::vector<uint8_t> file = {1, 2};
    std::string error;
    const bool packed = appendZoneRecord(c.name, dataOf(c.data), file, error);
    EXPECT_EQ(*c.error == '\0', packed);
    EXPECT_EQ(c.error, error);
    if (!packed) {
      EXPECT_EQ((std::vector<uint8_t>{1, 2}), file);
    }
  }
}

}  // namespace
