// IMedia.h - the interfaces of a medium that a provider serves: its description and frame
// figures (IMedia) and its parameters and statistics (IProviderInfo).
//
// MediaInfo is a caller-sized record: `size` says how much of it the caller provides. The head
// (size 12: size, type, stream descriptor) is what the data channels ask for; a record of size 0
// asks only for the full size, and sizes 1 to 11 are refused with -1.
//
// Thread safety: as the implementing medium; the provider calls it under its own lock or from a
// data channel's thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Common/SuckerParams.h"

class JParams;

namespace kvsec_provider {

class IMediaSucker;
class IMediaSuckerNotify;

struct MediaInfo {
  static constexpr int32_t kHeadSize = 12;
  static constexpr int32_t kFullSize = 240;

  int32_t size = kHeadSize;          // in: the caller's capacity; out: the full size
  uint32_t type = 0;                 // 1 video, 2 audio
  StreamInfo* streamInfo = nullptr;  // a copy the caller frees with std::free
};

class IMedia {
 public:
  virtual ~IMedia() = default;
  // Fills `info` as far as its size allows; returns the full size, or -1 for a size of 1 to 11.
  virtual int32_t getMediaInfo(MediaInfo& info) = 0;
  virtual int32_t setMediaInfo(const MediaInfo& info) = 0;
  // A new sucker (the caller's) that feeds `notify` with this medium's frames.
  virtual IMediaSucker* createSucker(IMediaSuckerNotify* notify, const SuckerParams& params) = 0;
  // Bytes of the largest frame, frames per second and milliseconds per frame.
  virtual uint32_t getFrameSize() = 0;
  virtual int32_t getFrameRate() = 0;
  virtual int32_t getFrameDuration() = 0;
};

class IProviderInfo {
 public:
  virtual ~IProviderInfo() = default;
  virtual int32_t getParams(JParams& out) = 0;
  // The parameters a receiver needs: the binary "StreamInfo" among them.
  virtual int32_t getRawParams(JParams& out) = 0;
  virtual int32_t setParams(const JParams& in) = 0;
  virtual int32_t getStat(JParams& out) = 0;
};

class IProviderMedia : public IMedia, public IProviderInfo {};

}  // namespace kvsec_provider
