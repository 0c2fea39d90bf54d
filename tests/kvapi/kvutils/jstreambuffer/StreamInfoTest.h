// StreamInfoTest.h - descriptors that the stream descriptor tests share.
#pragma once

#include <cstdlib>
#include <memory>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

using InfoPtr = std::unique_ptr<StreamInfo, decltype(&std::free)>;
inline InfoPtr own(StreamInfo* info) { return InfoPtr(info, &std::free); }

inline InfoPtr pcm(uint32_t rate, uint32_t chunk) { return own(StreamInfo::fromWaveFormat(rate, 16, 1, chunk)); }
inline InfoPtr pal() { return own(StreamInfo::fromVideoInfo(720, 576, kVideoFormatPalBghi, 2500, 0)); }

// Stereo MPEG audio with 12 extra bytes: ID_MPEG, ISO padding, blocks of 418 bytes.
inline InfoPtr mp3(uint32_t rate, uint32_t bytesPerSecond) {
  struct {
    StreamWaveFormat wfx;
    StreamMp3Format mp3;
  } __attribute__((packed)) format{{85, 2, rate, bytesPerSecond, 1, 0, 12}, {1, 0, 418, 1, 1393}};
  return own(StreamInfo::makeAudio(&format.wfx, 1152, -1));
}

// A descriptor with only the common header.
inline InfoPtr metadata(uint32_t content) {
  InfoPtr info = own(static_cast<StreamInfo*>(std::calloc(1, sizeof(StreamInfo))));
  info->type = kStreamTypeMetaData;
  info->content = content;
  info->infoSize = 16;
  return info;
}
