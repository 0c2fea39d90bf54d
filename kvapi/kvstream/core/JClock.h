// JClock.h - tells which frame a consumer is presenting now.
//
// Thread safety: as the implementing class.
#pragma once

#include <cstdint>

class JClock {
 public:
  virtual ~JClock() = default;
  // The number of the frame being presented.
  virtual int32_t getFrameNumber() = 0;
  // Its time stamp in microseconds, as in the frame header.
  virtual uint64_t getTimestamp() = 0;
  // The media time presented, in microseconds.
  virtual int64_t getMediaTime() = 0;
};
