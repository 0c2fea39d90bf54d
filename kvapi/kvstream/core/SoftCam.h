// SoftCam.h - a video producer that other code fills frame by frame.
//
// The owner writes frames with the JStream writer operations; the stream keeps 5 chunks for its
// readers plus one.
//
// Thread safety: as JStream.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/Camera.h"

struct StreamInfo;

class SoftCam : public Camera {
 public:
  // With `videoValues` (width, height, video format, frames per second x 100, field flags), the
  // video descriptor made of them; then a buffer of 131072-byte chunks. JStream::init errors pass.
  explicit SoftCam(const uint32_t* videoValues, bool heapOnly = false);
  // Takes `info` over and makes chunks for frames of up to `maxPayload` bytes. Throws
  // JTextError* "null pointer" for a null `info`; JStream::init errors pass.
  SoftCam(StreamInfo* info, uint32_t maxPayload, bool heapOnly = false);
};
