// TemporalDescriptor.cpp - growing and shrinking a video descriptor by its temporal level.
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Converts video descriptors between the 84-byte spatial and the 88-byte temporal form. Both
// directions start from copyOf and then rewrite the sizes and the codec, so the source is left
// untouched.
constexpr uint32_t kSpatialSize = 84, kTemporalSize = 88;

// Copies 84 bytes whatever the source's own length, so `size` must be at least that. Shrinking
// thus drops the level word, and growing leaves it zero until the caller fills it.
StreamInfo* copyOf(const StreamInfo* info, uint32_t size) {
  auto* copy = static_cast<StreamInfo*>(std::malloc(size));
  if (copy == nullptr) throw std::bad_alloc();
  std::memset(copy, 0, size);
  std::memcpy(copy, info, kSpatialSize);
  return copy;
}

}  // namespace

StreamInfo* makeTemporalInfo(const StreamInfo* spatial, int32_t level) {
  StreamInfo* info = copyOf(spatial, kTemporalSize);
  info->infoSize = kTemporalSize;
  info->video.bmi.biSize = 44;
  info->video.bmi.biCompression = kCodecKvv2;
  std::memcpy(reinterpret_cast<uint8_t*>(info) + kSpatialSize, &level, sizeof level);
  return info;
}

StreamInfo* makeSpatialInfo(const StreamInfo* temporal) {
  StreamInfo* info = copyOf(temporal, kSpatialSize);
  info->infoSize = kSpatialSize;
  info->video.bmi.biSize = 40;
  info->video.bmi.biCompression = kCodecKvv1;
  return info;
}

int32_t temporalLevelOf(const StreamInfo* temporal) {
  // -1 equals neither supported level, so a comparison with a gateway's level fails and the stream
  // is refused.
  if (temporal->infoSize < kTemporalSize) return -1;
  int32_t level;
  std::memcpy(&level, temporal->bytes() + kSpatialSize, sizeof level);
  return level;
}
