// CVRawSource.cpp - the video part of an in-process stream.
#include "kvactivexctrl/pictor/internal/sources/CVRawSource.h"

#include <cstdlib>
#include <string>

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceNumber.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceStreams.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvstream/core/JStream.h"

// Attaches to an already published in-process stream by number and copies its geometry, rates and
// temporal level once, during construction. Connecting later only raises a flag, so the copied
// values are not refreshed.
CVRawSource::CVRawSource(const char* text) : CVSource((std::string("jstream://") + (text ? text : "")).c_str()) {
  const int32_t number = rawSourceNumber(text);
  category = KV_SC_INPROCESS;
  protocol = 0;
  name = "RawVideo_" + std::string(text ? text : "");
  stream = findRawStream(static_cast<uint32_t>(number));
  // Without a stream the video fields keep their defaults, and connect still succeeds.
  if (stream == nullptr) return;
  uint32_t width = 0, height = 0, standard = 0, rate = 0, scale = 0;
  stream->getVideoInfo(&width, &height, &standard, &rate, &scale);
  video.width = static_cast<int32_t>(width);
  video.height = static_cast<int32_t>(height);
  video.standard = static_cast<int32_t>(standard);
  video.rate = static_cast<int32_t>(rate);
  video.reducedRate = static_cast<int32_t>(scale);
  // Twice the stream's own rate: 2500 gives 5000.
  nominalRate = 2 * video.rate;
  if (StreamInfo* info = stream->getStreamInfo()) {
    if (info->type == kStreamTypeVideo && info->video.bmi.biCompression == kCodecKvv2) {
      const int32_t level = temporalLevelOf(info);
      // A negative answer from the lookup is stored as level 0.
      temporalLevel = level < 0 ? 0 : level;
    }
    // The descriptor is a heap block and is freed for every stream type.
    std::free(info);
  }
}

// Only lets go of the pointer; the stream belongs to its publisher.
CVRawSource::~CVRawSource() { stream = nullptr; }

int CVRawSource::connect() {
  connected = true;
  return 0;
}
