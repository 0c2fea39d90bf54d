// PackedZone.h - builds the records of a packed zone file for the tests, and a few zones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackedType {
  int32_t offset;  // seconds east of UT, 20-bit signed
  uint32_t abbreviationIndex;
  bool daylight;
  bool standardIndicator = false;
  bool utIndicator = false;
  bool unusedBit = false;
};

struct PackedZone {
  std::string name;
  std::vector<uint32_t> deltas;
  std::vector<uint8_t> transitionTypes;
  std::vector<PackedType> types;
  std::string characters;
  bool leap = false;

  static uint32_t typeWord(const PackedType& t) {
    return (static_cast<uint32_t>(t.offset) & 0xFFFFF) | t.abbreviationIndex << 20 | uint32_t{t.unusedBit} << 28 |
           uint32_t{t.daylight} << 29 | uint32_t{t.standardIndicator} << 30 | uint32_t{t.utIndicator} << 31;
  }

  void appendTo(std::vector<uint8_t>& out) const {
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<uint32_t>(name.size()) | static_cast<uint32_t>(deltas.size()) << 6 |
          static_cast<uint32_t>(types.size()) << 15 | static_cast<uint32_t>(characters.size()) << 23 |
          uint32_t{leap} << 31);
    out.insert(out.end(), name.begin(), name.end());
    for (uint32_t d : deltas) put32(d);
    out.insert(out.end(), transitionTypes.begin(), transitionTypes.end());
    for (const PackedType& t : types) put32(typeWord(t));
    out.insert(out.end(), characters.begin(), characters.end());
  }
};

inline std::vector<uint8_t> packZones(const std::vector<PackedZone>& zones) {
  std::vector<uint8_t> out;
  for (const PackedZone& zone : zones) zone.appendTo(out);
  return out;
}

// UTC with no changes.
inline PackedZone utcZone() { return {"Etc/UTC", {}, {}, {{0, 0, false}}, std::string("UTC\0", 4)}; }

// Central European time changing to summer time on 2021-03-28 01:00 UTC and back on
// 2021-10-31 01:00 UTC.
inline constexpr int32_t kSpring2021 = 1616893200;
inline constexpr int32_t kAutumn2021 = 1635642000;
inline PackedZone centralZone() {
  return {"Test/Central",
          {static_cast<uint32_t>(kSpring2021), static_cast<uint32_t>(kAutumn2021 - kSpring2021)},
          {1, 0},
          {{3600, 0, false}, {7200, 4, true}},
          std::string("CET\0CEST\0", 9)};
}

// Five hours east of UT all year.
inline PackedZone fixedZone() { return {"Test/Plus5", {}, {}, {{5 * 3600, 0, false}}, std::string("+05\0", 4)}; }
