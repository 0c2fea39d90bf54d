/*
 * Finds a named record in packed zone data and rewrites it as a big-endian TZif image.
 * buildZoneImage steps from record to record by the size computed from each head, and checks that
 * size against the bytes left before anything past the head is read. appendImage depends on that
 * check and makes none of its own.
 */
#include "controls/ArchiveServerCtrl/internal/ZoneImage.h"

#include <cstring>

namespace {

// Each time includes the leap seconds inserted before it, as TZif expects: the second entry is
// 94694400 plus 1, the last 915148800 plus 21.
constexpr int32_t kLeapTimes[] = {78796800,  94694401,  126230402, 157766403, 189302404, 220924805,
                                  252460806, 283996807, 315532808, 362793609, 394329610, 425865611,
                                  489024012, 567993613, 631152014, 662688015, 709948816, 741484817,
                                  773020818, 820454419, 867715220, 915148821};
constexpr uint32_t kLeapCount = sizeof kLeapTimes / sizeof kLeapTimes[0];

uint32_t littleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

struct RecordHead {
  explicit RecordHead(uint32_t head)
      : nameLength(head & 0x3F),
        transitions(head >> 6 & 0x1FF),
        types(head >> 15 & 0xFF),
        characters(head >> 23 & 0xFF),
        leap((head >> 31) != 0) {}
  // A transition takes 5 bytes, a delta of 4 and a type index of 1. A name of 7, 2 transitions, 2
  // types and 8 characters give 4 + 7 + 10 + 8 + 8 = 37. The result is at least 4, so the search
  // always advances.
  size_t size() const { return 4 + size_t{nameLength} + 5 * size_t{transitions} + 4 * size_t{types} + characters; }

  uint32_t nameLength, transitions, types, characters;
  bool leap;
};

// Sign-extends the 20-bit offset of a type word.
int32_t typeOffset(uint32_t word) {
  const uint32_t bits = word & 0xFFFFF;
  // Flipping the sign bit and subtracting its weight extends the sign: -18000 is stored as
  // 1030576, the flip gives 506288, and taking away 524288 gives -18000 again.
  return static_cast<int32_t>(bits ^ 0x80000) - 0x80000;
}

void appendImage(const uint8_t* record, const RecordHead& head, std::vector<uint8_t>& out) {
  const uint8_t* deltas = record + 4 + head.nameLength;
  const uint8_t* transitionTypes = deltas + 4 * size_t{head.transitions};
  const uint8_t* typeWords = transitionTypes + head.transitions;
  const uint8_t* characters = typeWords + 4 * size_t{head.types};

  out.clear();
  out.insert(out.end(), {'T', 'Z', 'i', 'f'});
  out.insert(out.end(), 16, 0);
  // The header order is fixed by TZif: UT indicators, standard indicators, leap seconds,
  // transitions, types, characters. The type count comes first twice because both indicators are
  // written for each type.
  for (uint32_t count :
       {head.types, head.types, head.leap ? kLeapCount : 0, head.transitions, head.types, head.characters})
    appendBigEndian32(out, count);
  // Unsigned, so that times before 1970 wrap as intended: deltas 0xFFFFFFF0 and 32 give -16, then
  // 16.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < head.transitions; ++i) {
    sum += littleEndian32(deltas + 4 * size_t{i});
    appendBigEndian32(out, sum);
  }
  out.insert(out.end(), transitionTypes, transitionTypes + head.transitions);
  for (uint32_t i = 0; i < head.types; ++i) {
    const uint32_t word = littleEndian32(typeWords + 4 * size_t{i});
    appendBigEndian32(out, static_cast<uint32_t>(typeOffset(word)));
    out.push_back(static_cast<uint8_t>(word >> 29 & 1));
    out.push_back(static_cast<uint8_t>(word >> 20 & 0xFF));
  }
  out.insert(out.end(), characters, characters + head.characters);
  if (head.leap)
    for (uint32_t i = 0; i < kLeapCount; ++i) {
      appendBigEndian32(out, static_cast<uint32_t>(kLeapTimes[i]));
      appendBigEndian32(out, i + 1);
    }
  // TZif wants the standard-time indicators of all types before the UT ones, hence one full pass
  // per bit.
  for (int bit : {30, 31})
    for (uint32_t i = 0; i < head.types; ++i)
      out.push_back(static_cast<uint8_t>(littleEndian32(typeWords + 4 * size_t{i}) >> bit & 1));
}

}  // namespace

bool buildZoneImage(const uint8_t* data, size_t length, std::string_view name, std::vector<uint8_t>& out) {
  if (data == nullptr) return false;
  size_t offset = 0;
  while (offset + 4 <= length) {
    const RecordHead head(littleEndian32(data + offset));
    if (head.size() > length - offset) return false;
    const uint8_t* record = data + offset;
    // The empty test keeps memcmp away from the null pointer that an empty view may hold.
    if (head.nameLength == name.size() && (name.empty() || std::memcmp(record + 4, name.data(), name.size()) == 0)) {
      appendImage(record, head, out);
      return true;
    }
    offset += head.size();
  }
  return false;
}
