// SoftSource.h - a generated source of one KVV1 frame for the cycles of channel-manager tests.
//
// The description points into `frame`: keep the object while the source (or a copy) is used.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

class SoftSource {
 public:
  // One frame of `format`, published every 5 ms; the source shown `displayMs`.
  explicit SoftSource(uint8_t fill, uint32_t displayMs = KVMMSource::kNoLimit, int32_t format = 4614)
      : frame(600, fill) {
    frame[7] = 0x40;
    SharedCam::CameraDesc desc;
    desc.setType(SharedCam::kSoft);
    desc.setStreamInfo(SharedCam::buildVideoStreamInfo(format, kCodecKvv1, 0));
    desc.addFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0);
    desc.setFramePeriod(5);
    source.setFromDesc(desc, displayMs, 0, 0);
  }
  SoftSource(const SoftSource&) = delete;
  SoftSource& operator=(const SoftSource&) = delete;

  std::vector<uint8_t> frame;
  KVMMSource source;
};
