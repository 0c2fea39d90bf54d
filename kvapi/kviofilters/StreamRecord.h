// StreamRecord.h - what a FileInfo knows of one stream of a media file: its descriptor, frame
// count, first and last times, frame duration, parameters and frame index.
//
// The index holds one entry per frame in frame order (entry i for frame i, counted from 0): a
// position index (kind 1) stores one u64 per frame, a timed index (kind 2) one TimedIndexEntry.
// Bit 63 of a position marks a key frame; each file kind fixes the origin of the positions.
// The index block comes from std::malloc / std::realloc and is freed with std::free by the
// destructor, as is the descriptor; a file kind that maps its index from the file sets `index`
// to null before the record is destroyed. Entries are appended through FileInfo, under its lock.
//
// Thread safety: none of its own; the owning FileInfo's lock guards frame count and index.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jtime/JTime.h"

struct TimedIndexEntry {
  uint64_t position;  // bit 63: key frame
  uint64_t time;      // microseconds
};

static_assert(sizeof(TimedIndexEntry) == 16);

class StreamRecord {
 public:
  static constexpr uint32_t kIndexNone = 0;
  static constexpr uint32_t kIndexPosition = 1;
  static constexpr uint32_t kIndexTimed = 2;
  static constexpr uint64_t kKeyFrameBit = uint64_t{1} << 63;

  StreamRecord() = default;
  ~StreamRecord();
  StreamRecord(const StreamRecord&) = delete;
  StreamRecord& operator=(const StreamRecord&) = delete;

  // The position of frame `frame` with bit 63 cleared. With `keyFrame`, `frame` first moves
  // back to the nearest key frame at or before it. Any index kind other than 1 and 2 returns 0
  // and leaves `frame` alone. Raises JTextError "seek past end" (frame not below the frame
  // count), "time index not available" (no index block) or "seek before start" (no key frame
  // at or before `frame`).
  uint64_t seekByFrame(uint32_t& frame, bool keyFrame) const;
  // The position (bit 63 cleared) of the last frame whose time is at or before `time`; its
  // number goes to `frame` when given. With `keyFrame`, moves back to the nearest key frame,
  // stopping at frame 0. A time past the last entry still finds the last entry while it lies
  // within one frame duration of it. Raises JTextError "time index not available" (not a
  // timed index, or no block), "seek before start" or "seek past end".
  uint64_t seekByTime(uint64_t time, uint32_t* frame, bool keyFrame) const;
  // The entry i with time(i) <= time < time(i + 1), probing by interpolation while more than 8
  // entries remain. REQUIRES: a timed index with at least one entry, time(0) <= time.
  uint32_t searchTime(uint64_t time) const;

  // Entry i's position (key bit included) and, for a timed index, time. These read blocks at any
  // alignment (a kind may map its index straight from the file).
  uint64_t entryPosition(uint32_t i) const;
  uint64_t entryTime(uint32_t i) const;
  // Typed views of a block from std::malloc (aligned).
  uint64_t* positions() const { return static_cast<uint64_t*>(index); }
  TimedIndexEntry* timedEntries() const { return static_cast<TimedIndexEntry*>(index); }
  // numerator * 1000 / denominator microseconds, as a 32-bit value.
  uint32_t frameDurationMicroseconds() const;

  uint32_t frameCount = 0;  // frames known so far, also the number of index entries
  JTime firstTime;
  JTime lastTime;
  uint32_t durationNumerator = 1;  // one frame lasts numerator / denominator milliseconds
  uint32_t durationDenominator = 1;
  JParams params;
  uint32_t indexKind = kIndexNone;
  void* index = nullptr;
  StreamInfo* descriptor = nullptr;
};
