/*
 * Checks the reader of binary zone images and the process-wide zone that uses it. ImageBuilder
 * turns small tables into the bytes of an image, parseExact hands them to the parser, and the
 * tests then convert instants around the changes and leap seconds or damage one byte and expect
 * refusal. The final test sets LocalZone and watches which source of zone data JLocalSplitTime
 * ends up using; it has to reset that shared zone when done.
 */
#include "kvapi/kvutils/jtime/TzifZone.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/LocalZone.h"

namespace {

struct ImageType {
  int32_t offset;
  bool daylight;
  // A byte offset into the NUL-separated characters, not the number of a name: in eastern() 4
  // points at EST.
  uint8_t abbreviationIndex;
};

// A version 1 TZif image of the given tables.
struct ImageBuilder {
  // Runs parallel to timeTypes: the type at the same index takes effect at that instant. build
  // does not check that the two lengths agree.
  std::vector<int32_t> times;
  std::vector<uint8_t> timeTypes;
  std::vector<ImageType> types;
  std::string characters;
  // Pairs of an instant and the total correction from then on, not the step added by that record.
  std::vector<std::pair<int32_t, int32_t>> leaps;

  // The header takes 44 bytes: four of magic, sixteen zeros and six 4-byte counts. The tables
  // follow in the order the format fixes, with times, type indexes, types, characters, leap
  // records and indicators. The offsets in the damage test rely on this layout.
  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out{'T', 'Z', 'i', 'f'};
    out.insert(out.end(), 16, 0);
    auto put = [&](uint32_t v) {
      // Highest byte first, as the format demands on any machine.
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
    };
    const auto count = [](size_t n) { return static_cast<uint32_t>(n); };
    for (uint32_t v : {count(types.size()), count(types.size()), count(leaps.size()), count(times.size()),
                       count(types.size()), count(characters.size())})
      put(v);
    for (int32_t t : times) put(static_cast<uint32_t>(t));
    out.insert(out.end(), timeTypes.begin(), timeTypes.end());
    for (const ImageType& t : types) {
      put(static_cast<uint32_t>(t.offset));
      out.push_back(t.daylight);
      out.push_back(t.abbreviationIndex);
    }
    out.insert(out.end(), characters.begin(), characters.end());
    for (const auto& [at, correction] : leaps) {
      put(static_cast<uint32_t>(at));
      put(static_cast<uint32_t>(correction));
    }
    // One zero byte per type for each of the two indicator tables, matching the first two counts
    // in the header.
    out.insert(out.end(), 2 * types.size(), 0);
    return out;
  }
};

// US Eastern time of 2021: daylight from 03-14 07:00 UTC to 11-07 06:00 UTC; the daylight type
// comes first, so the time before the first change is the standard type.
constexpr int32_t kSpring = 1615705200;
constexpr int32_t kAutumn = 1636264800;
// The explicit length of 8 keeps both names; built from the literal alone, the string would stop
// at the first NUL.
ImageBuilder eastern() {
  return {{kSpring, kAutumn}, {0, 1}, {{-4 * 3600, true, 0}, {-5 * 3600, false, 4}}, std::string("EDT\0EST\0", 8), {}};
}

std::optional<TzifZone> parseExact(const std::vector<uint8_t>& image) {
  // An exactly sized copy, so that a read past the end is caught by the sanitizer.
  const std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size()]);
  std::copy(image.begin(), image.end(), copy.get());
  return TzifZone::parse(copy.get(), image.size());
}

}  // namespace

TEST(TzifZone, ConvertsAcrossTheChangesOfTheImage) {
  const std::optional<TzifZone> zone = parseExact(eastern().build());
  ASSERT_TRUE(zone);
  const struct {
    int64_t utc;
    int64_t local;
    bool daylight;
    const char* abbreviation;
  } cases[] = {
      {0, -5 * 3600, false, "EST"},
      {kSpring - 1, kSpring - 1 - 5 * 3600, false, "EST"},
      {kSpring, kSpring - 4 * 3600, true, "EDT"},
      {kAutumn - 1, kAutumn - 1 - 4 * 3600, true, "EDT"},
      {kAutumn + 3600, kAutumn + 3600 - 5 * 3600, false, "EST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc);
    const TzifZone::Local local = zone->toLocal(c.utc);
    EXPECT_EQ(c.local, local.seconds);
    EXPECT_EQ(c.daylight, local.daylight);
    EXPECT_EQ(c.abbreviation, local.abbreviation);
    // The last row lies an hour after the autumn change for this check. The instant of the change
    // itself shows a local time that occurs twice, and toUtc would return the one an hour earlier.
    EXPECT_EQ(c.utc, zone->toUtc(c.local));
  }
  // 02:30 on the spring day does not occur: read with standard time, it is 03:30 daylight time.
  const int64_t springGap = kSpring - 5 * 3600 + 1800;
  EXPECT_EQ(kSpring + 1800, zone->toUtc(springGap));
  // 01:30 on the autumn day occurs twice: the daylight one, half an hour before the change, is
  // taken; the standard one half an hour after it reads back as that earlier instant.
  const int64_t autumnTwice = kAutumn - 4 * 3600 - 1800;
  EXPECT_EQ(kAutumn - 1800, zone->toUtc(autumnTwice));
  EXPECT_EQ(autumnTwice, zone->toLocal(kAutumn + 1800).seconds);
  // The instant of a change already belongs to the new type.
  EXPECT_FALSE(zone->toLocal(kAutumn).daylight);
}

TEST(TzifZone, LeapRecordsCorrectTheClockAndShowSecondSixty) {
  // With leap records the count includes leap seconds. At 78796800 the inserted second runs: the
  // clock stays on 78796799 and leapSecond 1 turns its second 59 into 60. One later the correction
  // of 1 gives 78796800. The second record stands at 94694401 because one leap second has already
  // been counted, and after it 94694402 - 2 gives 94694400.
  ImageBuilder builder{{}, {}, {{0, false, 0}}, std::string("UTC\0", 4), {{78796800, 1}, {94694401, 2}}};
  const std::optional<TzifZone> zone = parseExact(builder.build());
  ASSERT_TRUE(zone);
  const struct {
    int64_t utc, local;
    int32_t leapSecond;
  } cases[] = {{78796799, 78796799, 0}, {78796800, 78796799, 1}, {78796801, 78796800, 0}, {94694402, 94694400, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc);
    const TzifZone::Local local = zone->toLocal(c.utc);
    EXPECT_EQ(c.local, local.seconds);
    EXPECT_EQ(c.leapSecond, local.leapSecond);
  }
  EXPECT_EQ(94694402, zone->toUtc(94694400));
}

TEST(TzifZone, DamagedImagesAreRejected) {
  const std::vector<uint8_t> good = eastern().build();
  auto with = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> image = good;
    image[offset] = value;
    return image;
  };
  // The header, two 4-byte times and two type indexes come to 54. A type is six bytes with its
  // abbreviation index last, so typesAt + 5 is the index of the first one; 8 is the first value
  // past the eight characters.
  const size_t typesAt = 44 + 2 * 4 + 2;
  const struct {
    const char* what;
    std::vector<uint8_t> image;
  } cases[] = {
      {"empty", {}},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 43)},
      {"last byte cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"bad magic", with(0, 'X')},
      {"no types", ImageBuilder{{}, {}, {}, "", {}}.build()},
      {"indicator count not the type count", with(23, 1)},
      {"transition count beyond the limit", with(33, 0x10)},
      {"character count beyond the image", with(43, 0xF0)},
      {"transition type out of range", with(44 + 8, 2)},
      {"abbreviation index out of range", with(typesAt + 5, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parseExact(c.image));
  }
}

// An image that reads wins over the name, a name that is a rule comes next, and UTC under the name
// GMT is the last resort. Noon UTC thus shows as 14, 12 and 12, and as 8 once the Eastern image is
// set.
TEST(LocalZone, NameIsTheRuleWhenTheImageDoesNotRead) {
  const JTime summer = JTime::fromTimeT(1625140800);  // 2021-07-01 12:00 UTC
  const struct {
    const char* name;
    int hour;
    const char* abbreviation;
  } cases[] = {{"CET-1CEST,M3.5.0,M10.5.0/3", 14, "CEST"}, {"Nowhere/Zone", 12, "GMT"}, {"", 12, "GMT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The magic is right but the header is cut off after five bytes, so the image is refused and
    // the name has to serve.
    const uint8_t garbage[] = {'T', 'Z', 'i', 'f', 0};
    LocalZone::set(c.name, garbage, sizeof garbage);
    const JLocalSplitTime local(summer);
    EXPECT_EQ(c.hour, local.hour());
    EXPECT_EQ(c.abbreviation, local.zoneName);
  }
  const std::vector<uint8_t> image = eastern().build();
  LocalZone::set("America/Eastern", image.data(), image.size());
  EXPECT_EQ(8, JLocalSplitTime(summer).hour());
  // The zone belongs to the process, and tests that run later would otherwise see Eastern time.
  LocalZone::resetForTests();
}
