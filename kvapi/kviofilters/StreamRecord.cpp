// StreamRecord.cpp - one stream's record and the seeks through its frame index.
#include "kvapi/kviofilters/StreamRecord.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"

namespace {

// Turns a frame number or a time into a file position by reading the stream's frame index. Both
// seeks fetch positions through entryPosition, which hides the difference between the two index
// layouts, while time seeks also need entryTime and so a timed index. seekByTime settles times
// outside the indexed range itself and leaves the rest to searchTime. Errors are thrown as
// pointers, so a handler must catch a pointer.
constexpr const char* kSource = "kvapi/kviofilters/FileInfo";

[[noreturn]] void fail(const char* text, int line) { throw new JTextError(text, kSource, line); }

}  // namespace

StreamRecord::~StreamRecord() {
  std::free(index);
  std::free(descriptor);
}

uint64_t StreamRecord::entryPosition(uint32_t i) const {
  // The position is the first field of a timed entry, so one read serves both layouts: entry 3
  // lies at byte 48 of a timed index and at byte 24 of a position index.
  const size_t offset = indexKind == kIndexTimed ? size_t{i} * sizeof(TimedIndexEntry) : size_t{i} * sizeof(uint64_t);
  uint64_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(index) + offset, sizeof value);
  return value;
}

uint64_t StreamRecord::entryTime(uint32_t i) const {
  uint64_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(index) + size_t{i} * sizeof(TimedIndexEntry) + sizeof(uint64_t),
              sizeof value);
  return value;
}

uint32_t StreamRecord::frameDurationMicroseconds() const {
  if (durationDenominator == 0) return 0;
  // The product is taken in 64 bits because numerator * 1000 can pass 32; the division rounds
  // down, so 1001 / 30 gives 33366.
  return static_cast<uint32_t>(uint64_t{durationNumerator} * 1000 / durationDenominator);
}

uint64_t StreamRecord::seekByFrame(uint32_t& frame, bool keyFrame) const {
  if (frame >= frameCount) fail("seek past end", 256);
  if (!index) fail("time index not available", 259);
  if (indexKind != kIndexPosition && indexKind != kIndexTimed) return 0;
  uint32_t chosen = frame;
  if (keyFrame) {
    while (!(entryPosition(chosen) & kKeyFrameBit)) {
      if (chosen == 0) fail("seek before start", indexKind == kIndexTimed ? 280 : 269);
      --chosen;
    }
  }
  // Stored after the key frame walk has succeeded, so a failed seek leaves the caller's number
  // unchanged.
  frame = chosen;
  return entryPosition(chosen) & ~kKeyFrameBit;
}

uint64_t StreamRecord::seekByTime(uint64_t time, uint32_t* frame, bool keyFrame) const {
  if (indexKind != kIndexTimed || !index || frameCount == 0) fail("time index not available", 317);
  if (time < entryTime(0)) fail("seek before start", 320);
  const uint32_t last = frameCount - 1;
  uint32_t chosen;
  if (time > entryTime(last)) {
    // With the last entry at 1000000 and frames of 25000, 1024999 still finds it and 1025000
    // fails.
    if (time >= entryTime(last) + frameDurationMicroseconds()) fail("seek past end", 324);
    chosen = last;
  } else {
    chosen = searchTime(time);
  }
  if (keyFrame) {
    while (chosen > 0 && !(entryPosition(chosen) & kKeyFrameBit)) --chosen;
  }
  if (frame) *frame = chosen;
  return entryPosition(chosen) & ~kKeyFrameBit;
}

uint32_t StreamRecord::searchTime(uint64_t time) const {
  uint32_t lo = 0;
  uint32_t hi = frameCount - 1;
  while (hi > lo + 1) {
    uint32_t probe;
    const uint64_t low = entryTime(lo);
    const uint64_t high = entryTime(hi);
    if (hi - lo > 8 && high > low && time >= low && time <= high) {
      // Unsigned 128-bit products: time and index together may pass 64 bits.
      const unsigned __int128 weighted =
          static_cast<unsigned __int128>(time - low) * hi + static_cast<unsigned __int128>(high - time) * lo;
      // With lo 0 at time 0, hi 100 at 4000000 and time 1000000, the probe is 25.
      probe = static_cast<uint32_t>(weighted / (high - low));
    } else {
      probe = lo + (hi - lo) / 2;
    }
    if (entryTime(probe) <= time) {
      // Testing for hi first keeps probe + 1 inside the index.
      if (probe == hi || entryTime(probe + 1) > time) return probe;
      lo = probe + 1;
    } else {
      hi = probe;
    }
  }
  // hi is only known to be later than `time` once it has moved; the last entry may equal it.
  return entryTime(hi) <= time ? hi : lo;
}
