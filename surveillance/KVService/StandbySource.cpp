// StandbySource.cpp - building the stand-by source from the served source's description.
#include "surveillance/KVService/StandbySource.h"

#include "kvapi/kvutils/mp3/JMP3.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"
#include "surveillance/KVService/SilenceBlocks.h"

namespace {

// NOLINTNEXTLINE(bugprone-incorrect-roundings): a description without a rate (-1) gives negative values
uint32_t roundedPeriod(double milliseconds) { return static_cast<uint32_t>(milliseconds + 0.5); }

// Both refusals come before makePcmStreamInfo, so a format without a silence block never gets as
// far as a new descriptor. The rate check also keeps the division below from a zero or negative
// divisor.
kvsec_provider::AudioSoft* pcmStandby(const MikeDesc& served) {
  const MikeDesc::AudioFormat format = served.copyStreamInfo();
  uint32_t bytes = 0;
  const uint8_t* block = silenceBlockForFormat(format, bytes);
  if (block == nullptr || served.getSamplesPerSec() <= 0) return nullptr;
  // Samples x 1000 / rate gives milliseconds: 160 samples at 8000 Hz give 20, and 1024 at 44100 Hz
  // give 23.2, rounded to 23.
  const uint32_t period = roundedPeriod(served.getSamplesPerFrame() * 1000.0 / served.getSamplesPerSec());
  StreamInfo* info = SharedMike::makePcmStreamInfo(
      static_cast<uint32_t>(served.getSamplesPerSec()), static_cast<uint32_t>(served.getBitsPerSample()),
      static_cast<uint32_t>(served.getChannels()), static_cast<uint32_t>(served.getSamplesPerFrame()));
  return kvsec_provider::AudioSoft::fromParameters(info, block, bytes, period);
}

kvsec_provider::AudioSoft* mp3Standby(const MikeDesc& served) {
  const JMP3SilentFrame* silent = JMP3::silentFrame(served.getBitRate());
  if (silent == nullptr) return nullptr;
  // Bytes x 8 bits x 1000 ms over bits per second: a frame of 417 bytes at 128000 gives 26.06,
  // rounded to 26.
  const uint32_t period = roundedPeriod(silent->length * 8000.0 / served.getBitRate());
  return kvsec_provider::AudioSoft::fromParameters(SharedMike::makeMp3StreamInfo(served.getBitRate()), silent->frame,
                                                   static_cast<uint32_t>(silent->length), period);
}

}  // namespace

kvsec_provider::AudioSoft* makeStandbySource(const MikeDesc& served) {
  // The format tag is read through this pointer, so the null check has to come before the switch.
  const StreamInfo* info = served.getStreamInfo();
  if (info == nullptr) return nullptr;
  switch (info->audio.wfx.wFormatTag) {
    case kWaveFormatPcm: return pcmStandby(served);
    case kWaveFormatMp3: return mp3Standby(served);
    default: return nullptr;
  }
}
