// ZonePacking.cpp - the 32-bit window of the transitions, the limits of the record, the record.
#include "tools/kvzonepack/ZonePacking.h"

#include <limits>

namespace {

// Turns a decoded zone into a compact binary record. transitionsInRange() first cuts the
// transitions to the signed 32-bit range, refusal() then checks that result and the zone against
// the record's field widths, and only after that does appendZoneRecord() write. The record is a
// packed word of counts, the name, the time differences, the transition types, the type words and
// the abbreviations.
constexpr int64_t kFirstTime = std::numeric_limits<int32_t>::min();
constexpr int64_t kLastTime = std::numeric_limits<int32_t>::max();
constexpr int64_t kStartOf2037 = 2114380800;
// The limits follow from the bit fields of the first word: 6 bits for the name length, 9 for the
// transitions and 8 each for types and characters.
constexpr size_t kMaxName = 63, kMaxTransitions = 511, kMaxTypes = 255, kMaxCharacters = 255;
constexpr int32_t kMaxOffset = (1 << 19) - 1;

struct Transition {
  int64_t time;
  uint8_t type;
};

// Needs ascending times, so that before ends up as the type of the last transition ahead of the
// range. Times -3000000000 and 0 with types 1 and 2 become -2147483648 with type 1 and 0 with type
// 2.
std::vector<Transition> transitionsInRange(const TzifData& zone) {
  std::vector<Transition> kept;
  int before = -1;
  for (size_t i = 0; i < zone.times.size(); ++i) {
    if (zone.times[i] < kFirstTime)
      before = zone.timeTypes[i];
    else if (zone.times[i] <= kLastTime)
      kept.push_back({zone.times[i], zone.timeTypes[i]});
  }
  // A transition exactly at the start already sets the type there; a second one would duplicate
  // its time.
  if (before >= 0 && (kept.empty() || kept.front().time != kFirstTime))
    kept.insert(kept.begin(), {kFirstTime, static_cast<uint8_t>(before)});
  return kept;
}

// Returns the first reason found, or an empty string when the zone fits.
std::string refusal(const TzifData& zone, const std::string& name, const std::vector<Transition>& kept) {
  if (name.empty() || name.size() > kMaxName) return "zone name of " + std::to_string(name.size()) + " characters";
  if (zone.leapCount != 0) return "leap second records";
  if (kept.size() > kMaxTransitions) return std::to_string(kept.size()) + " transitions";
  if (zone.types.size() > kMaxTypes) return std::to_string(zone.types.size()) + " types";
  if (zone.abbreviations.size() > kMaxCharacters)
    return std::to_string(zone.abbreviations.size()) + " abbreviation characters";
  for (const TzifType& type : zone.types)
    if (type.offset > kMaxOffset || type.offset < -kMaxOffset - 1) return "offset " + std::to_string(type.offset);
  // In a TZ string a comma introduces the changeover rules: "EST5EDT,M3.2.0,M11.1.0" has them,
  // "EST5" does not.
  const bool daylightRules = zone.footer.find(',') != std::string::npos;
  if (daylightRules && (kept.empty() || kept.back().time < kStartOf2037))
    return "transitions end before 2037 and the rules go on in the TZ string \"" + zone.footer +
           "\" (slim data; the packed file needs fat TZif files)";
  return "";
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool appendZoneRecord(const std::string& name, const TzifData& zone, std::vector<uint8_t>& out, std::string& error) {
  const std::vector<Transition> kept = transitionsInRange(zone);
  // Runs before the first write, which is what leaves out untouched on refusal.
  error = refusal(zone, name, kept);
  if (!error.empty()) return false;
  put32(out, static_cast<uint32_t>(name.size()) | static_cast<uint32_t>(kept.size()) << 6 |
                 static_cast<uint32_t>(zone.types.size()) << 15 |
                 static_cast<uint32_t>(zone.abbreviations.size()) << 23);
  out.insert(out.end(), name.begin(), name.end());
  // Each time is stored as the difference from the one before, modulo 2^32, the first from 0. A
  // reader's running 32-bit sum wraps back to the right value.
  uint32_t previous = 0;
  for (const Transition& t : kept) {
    const uint32_t time = static_cast<uint32_t>(t.time);
    put32(out, time - previous);
    previous = time;
  }
  for (const Transition& t : kept) out.push_back(t.type);
  // The low 20 bits hold the offset in two's complement, so -18000 becomes 0xFB9B0. The
  // abbreviation index starts at bit 20 and the three flags take bits 29 to 31.
  for (const TzifType& type : zone.types)
    put32(out, (static_cast<uint32_t>(type.offset) & 0xFFFFF) | uint32_t{type.abbreviationIndex} << 20 |
                   uint32_t{type.daylight} << 29 | uint32_t{type.standardTime} << 30 |
                   uint32_t{type.universalTime} << 31);
  out.insert(out.end(), zone.abbreviations.begin(), zone.abbreviations.end());
  return true;
}
