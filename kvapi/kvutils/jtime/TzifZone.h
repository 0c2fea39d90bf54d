// TzifZone.h - the local-time rules of one TZif image (the version 1 data block of RFC 8536).
//
// The image gives transition instants (signed 32-bit seconds since 1970), the local time type
// that each begins, the types (offset from UT, daylight flag, abbreviation) and, optionally,
// leap-second records. Only the version 1 block is read; later blocks and footers are ignored.
//
// parse rejects (nothing is returned) an image without the "TZif" magic, one whose counts pass
// the limits below or announce more bytes than the image holds, one without types, one whose
// indicator counts are neither 0 nor the type count, and one whose transition types or
// abbreviation indexes point outside their tables. Transition instants need not ascend: the type
// in force is that of the last transition before the first one that lies after the instant, as
// a linear scan finds it.
//
// Thread safety: immutable after parse; any thread may convert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TzifZone {
 public:
  static constexpr uint32_t kMaxTransitions = 1200;
  static constexpr uint32_t kMaxTypes = 256;
  static constexpr uint32_t kMaxCharacters = 512;
  static constexpr uint32_t kMaxLeaps = 64;

  static std::optional<TzifZone> parse(const uint8_t* image, size_t length);

  struct Local {
    int64_t seconds;  // local wall-clock seconds since 1970, leap corrections applied
    bool daylight;
    int32_t leapSecond;  // 1 during an inserted leap second (the clock reads second 60)
    std::string abbreviation;
  };
  Local toLocal(int64_t utcSeconds) const;

  // The UTC instant of a local wall-clock time. A time that occurs twice is its earlier instant;
  // a time skipped by a change forward is read with the offset in force before the change.
  int64_t toUtc(int64_t localSeconds) const;

 private:
  struct Type {
    int32_t offset;
    bool daylight;
    uint8_t abbreviationIndex;
  };
  struct Leap {
    int64_t at;
    int32_t correction;
  };

  // The type that rules before the first transition: the first standard type, else type 0.
  size_t defaultType() const;
  size_t typeAt(int64_t utcSeconds) const;
  // Offset of local wall time before leap corrections.
  int32_t offsetAt(int64_t utcSeconds) const { return types[typeAt(utcSeconds)].offset; }
  int32_t correctionAt(int64_t utcSeconds) const;
  // Inverse of utcSeconds + offsetAt(utcSeconds), as toUtc states it, without leap corrections.
  int64_t wallToUtc(int64_t wallSeconds) const;

  std::vector<int64_t> transitions;
  std::vector<uint8_t> transitionTypes;
  std::vector<Type> types;
  std::vector<Leap> leaps;
  std::string characters;
};
