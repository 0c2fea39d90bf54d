/*
 * Reads a TZif image into vectors and converts seconds between UTC and local time with them.
 * TzifZone::parse checks counts, total size and indexes before it returns a zone, and the
 * conversions index the tables without further checks on the strength of that. Going to local
 * time, typeAt picks the type whose offset is added, and the leap correction is subtracted. Going
 * back, wallToUtc undoes the offset first and toUtc then adds the correction.
 */
#include "kvapi/kvutils/jtime/TzifZone.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 44;

uint32_t bigEndian32(const uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
  // would not fit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

}  // namespace

std::optional<TzifZone> TzifZone::parse(const uint8_t* image, size_t length) {
  if (image == nullptr || length < kHeaderSize || std::memcmp(image, "TZif", 4) != 0) return std::nullopt;
  const uint32_t isutcnt = bigEndian32(image + 20);
  const uint32_t isstdcnt = bigEndian32(image + 24);
  const uint32_t leapcnt = bigEndian32(image + 28);
  const uint32_t timecnt = bigEndian32(image + 32);
  const uint32_t typecnt = bigEndian32(image + 36);
  const uint32_t charcnt = bigEndian32(image + 40);
  if (typecnt == 0 || typecnt > kMaxTypes || timecnt > kMaxTransitions || charcnt > kMaxCharacters ||
      leapcnt > kMaxLeaps || (isutcnt != 0 && isutcnt != typecnt) || (isstdcnt != 0 && isstdcnt != typecnt))
    return std::nullopt;
  const size_t needed =
      kHeaderSize + size_t{timecnt} * 5 + size_t{typecnt} * 6 + charcnt + size_t{leapcnt} * 8 + isstdcnt + isutcnt;
  // This one comparison covers the loops below, which advance p with no bounds checks of their
  // own.
  if (needed > length) return std::nullopt;

  TzifZone zone;
  const uint8_t* p = image + kHeaderSize;
  // The cast to a signed 32-bit value comes before widening, so FFFFFFFF becomes -1, an instant
  // before 1970, and not 4294967295.
  for (uint32_t i = 0; i < timecnt; ++i, p += 4) zone.transitions.push_back(static_cast<int32_t>(bigEndian32(p)));
  for (uint32_t i = 0; i < timecnt; ++i, ++p) {
    if (*p >= typecnt) return std::nullopt;
    zone.transitionTypes.push_back(*p);
  }
  for (uint32_t i = 0; i < typecnt; ++i, p += 6) {
    // With an empty character table index 0 is still accepted, and toLocal then reports an empty
    // abbreviation.
    if (charcnt != 0 ? p[5] >= charcnt : p[5] != 0) return std::nullopt;
    zone.types.push_back({static_cast<int32_t>(bigEndian32(p)), p[4] != 0, p[5]});
  }
  zone.characters.assign(reinterpret_cast<const char*>(p), charcnt);
  p += charcnt;
  for (uint32_t i = 0; i < leapcnt; ++i, p += 8)
    zone.leaps.push_back({static_cast<int32_t>(bigEndian32(p)), static_cast<int32_t>(bigEndian32(p + 4))});
  return zone;
}

size_t TzifZone::defaultType() const {
  for (size_t i = 0; i < types.size(); ++i)
    if (!types[i].daylight) return i;
  return 0;
}

// With transitions at 100 and 200, instant 150 stops the scan at i = 1 and yields the type of
// transition 0. An instant equal to a transition already has the new type.
size_t TzifZone::typeAt(int64_t utcSeconds) const {
  if (transitions.empty() || utcSeconds < transitions[0]) return defaultType();
  size_t i = 1;
  while (i < transitions.size() && utcSeconds >= transitions[i]) ++i;
  return transitionTypes[i - 1];
}

int32_t TzifZone::correctionAt(int64_t utcSeconds) const {
  // Testing i before the decrement lets the unsigned index run down to 0 without wrapping.
  for (size_t i = leaps.size(); i-- > 0;)
    if (utcSeconds >= leaps[i].at) return leaps[i].correction;
  return 0;
}

TzifZone::Local TzifZone::toLocal(int64_t utcSeconds) const {
  const Type& type = types[typeAt(utcSeconds)];
  int32_t correction = 0;
  int32_t leapSecond = 0;
  for (size_t i = leaps.size(); i-- > 0;) {
    if (utcSeconds < leaps[i].at) continue;
    correction = leaps[i].correction;
    const int32_t before = i == 0 ? 0 : leaps[i - 1].correction;
    // A rising correction marks an inserted second. If it goes from 1 to 2 at 1000, instants 999
    // and 1000 both give 998 before the offset, and this flag alone tells them apart. A falling
    // correction sets no flag.
    if (utcSeconds == leaps[i].at && correction > before) leapSecond = 1;
    break;
  }
  const char* abbreviation = characters.data() + type.abbreviationIndex;
  // The table need not end in a zero byte, so the length of the name is bounded by what remains of
  // it.
  const size_t room = characters.size() - std::min<size_t>(type.abbreviationIndex, characters.size());
  return {utcSeconds + type.offset - correction, type.daylight, leapSecond,
          std::string(abbreviation, strnlen(abbreviation, room))};
}

int64_t TzifZone::wallToUtc(int64_t wallSeconds) const {
  // Each transition i opens an interval ruled by its type; the first interval whose wall-clock
  // range holds the time gives the earlier instant of a repeated hour.
  const int32_t first = types[defaultType()].offset;
  // Takes the reading before the first transition when it fits, which also settles an hour
  // repeated at that transition in favour of the earlier instant.
  if (transitions.empty() || wallSeconds - first < transitions[0]) return wallSeconds - first;
  int32_t before = first;
  for (size_t i = 0; i < transitions.size(); ++i) {
    const int32_t offset = types[transitionTypes[i]].offset;
    const int64_t candidate = wallSeconds - offset;
    const bool afterStart = candidate >= transitions[i];
    const bool beforeEnd = i + 1 == transitions.size() || candidate < transitions[i + 1];
    if (afterStart && beforeEnd) return candidate;
    // If offset 0 becomes 3600 at 1000, wall times 1000 to 4599 do not exist. Wall time 2000 gives
    // candidate -1600, before the interval starts, and is returned as 2000 by the old offset.
    if (wallSeconds >= transitions[i] + before && wallSeconds < transitions[i] + offset)
      return wallSeconds - before;  // skipped by a change forward
    before = offset;
  }
  return wallSeconds - before;
}

int64_t TzifZone::toUtc(int64_t localSeconds) const {
  const int64_t wall = wallToUtc(localSeconds);
  if (leaps.empty()) return wall;
  // Leap records are keyed by instants that include the correction, while wall does not, so the
  // first lookup can fall just short of a record. If the correction goes from 1 to 2 at 1000, wall
  // 999 first finds 1; looking up 1000 then finds 2, and the result is 1001.
  return wall + correctionAt(wall + correctionAt(wall));
}
