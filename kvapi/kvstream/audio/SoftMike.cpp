// SoftMike.cpp - the audio producer filled by its owner.
#include "kvapi/kvstream/audio/SoftMike.h"

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

constexpr int32_t kQueue = 5;

}  // namespace

SoftMike::SoftMike(StreamInfo* info, uint32_t largestFrame) : Mike(nullptr, "unnamed") {
  if (info == nullptr) throw new JTextError("null pointer", __FILE__, __LINE__);
  setStreamInfo(info);
  init(largestFrame + FrameHeader::kSize, kQueue, false, 1, true);
}
