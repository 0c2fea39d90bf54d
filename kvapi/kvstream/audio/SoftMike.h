// SoftMike.h - an audio producer that other code fills frame by frame.
//
// The owner writes and publishes frames with the JStream writer operations; the stream keeps 5
// chunks for its readers plus one, each holding the frame header and up to the largest frame.
//
// Thread safety: as JStream.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/Mike.h"

struct StreamInfo;

class SoftMike : public Mike {
 public:
  // Takes `info` over and makes chunks for frames of up to `largestFrame` bytes. Throws
  // JTextError* "null pointer" for a null `info` (nothing is taken over); JStream::init errors
  // pass.
  SoftMike(StreamInfo* info, uint32_t largestFrame);
};
