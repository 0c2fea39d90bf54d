// SoftCam.cpp - the video producer filled by its owner.
#include "kvapi/kvstream/core/SoftCam.h"

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Both constructors set the stream's description first, if there is one, and then have init make a
// buffer of kQueue chunks.
constexpr uint32_t kVideoChunkSize = 131072;
constexpr int32_t kQueue = 5;

}  // namespace

SoftCam::SoftCam(const uint32_t* videoValues, bool heapOnly) : Camera(nullptr, "unnamed") {
  if (videoValues != nullptr)
    setVideoInfo(videoValues[0], videoValues[1], videoValues[2], videoValues[3], videoValues[4]);
  init(kVideoChunkSize, kQueue, false, 1, heapOnly);
}

SoftCam::SoftCam(StreamInfo* info, uint32_t maxPayload, bool heapOnly) : Camera(nullptr, "unnamed") {
  if (info == nullptr) throw new JTextError("null pointer", __FILE__, __LINE__);
  setStreamInfo(info);
  // maxPayload counts frame bytes only; each chunk also holds the header in front of them.
  init(maxPayload + FrameHeader::kSize, kQueue, false, 1, heapOnly);
}
