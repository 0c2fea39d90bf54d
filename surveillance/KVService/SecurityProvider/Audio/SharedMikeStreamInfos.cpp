// SharedMikeStreamInfos.cpp - the MP3 and PCM stream descriptors of the audio sources.
#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

namespace {

// Builds the audio stream descriptors, one maker for MP3 and one for PCM. Both take a zero-filled
// block from the same helper and then fill in its fields, so a field not assigned here reads as 0.
// The caller owns the returned block, which comes from calloc and so must be released with free,
// not delete.
constexpr uint32_t kMp3InfoBytes = 96;
constexpr uint32_t kPcmInfoBytes = 84;
constexpr uint32_t kMp3LargestFrame = 1952;

StreamInfo* zeroedInfo(uint32_t bytes) {
  // The block is never smaller than StreamInfo, because the makers write through a StreamInfo
  // pointer; infoSize still records the nominal 96 or 84 bytes.
  void* block = std::calloc(1, bytes < sizeof(StreamInfo) ? sizeof(StreamInfo) : bytes);
  if (block == nullptr) throw new JTextError("out of memory", __FILE__, __LINE__);
  return static_cast<StreamInfo*>(block);
}

}  // namespace

StreamInfo* SharedMike::makeMp3StreamInfo(int32_t bitRate) {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t version = 0;
  // Looked up before allocating, so a refused bit rate throws with no block to free.
  if (!JMP3::frameInfo(bitRate, &sampleRate, &channels, &version))
    throw new JTextError("unsupported MP3 bitrate", __FILE__, __LINE__);
  StreamInfo* info = zeroedInfo(kMp3InfoBytes);
  info->type = kStreamTypeAudio;
  info->subtype = kStreamSubtypeCompressed;
  info->content = kContentMp3;
  info->infoSize = kMp3InfoBytes;
  info->audio.chunk = kMp3LargestFrame;
  StreamWaveFormat& wfx = info->audio.wfx;
  wfx.wFormatTag = kWaveFormatMp3;
  wfx.nChannels = static_cast<uint16_t>(channels);
  wfx.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
  // Converts bits to bytes: 128000 gives 16000.
  wfx.nAvgBytesPerSec = static_cast<uint32_t>(bitRate / 8);
  wfx.nBlockAlign = 1;
  wfx.wBitsPerSample = 0;
  wfx.cbSize = sizeof(StreamMp3Format);
  const StreamMp3Format mp3 = {1, 2, 0, 1, 0};
  std::memcpy(info->audio.extra, &mp3, sizeof mp3);
  return info;
}

StreamInfo* SharedMike::makePcmStreamInfo(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels,
                                          uint32_t samplesPerChunk) {
  StreamInfo* info = zeroedInfo(kPcmInfoBytes);
  info->type = kStreamTypeAudio;
  info->subtype = kStreamSubtypeRaw;
  info->content = kContentPcm;
  info->infoSize = kPcmInfoBytes;
  info->audio.chunk = samplesPerChunk;
  StreamWaveFormat& wfx = info->audio.wfx;
  wfx.wFormatTag = kWaveFormatPcm;
  wfx.nChannels = static_cast<uint16_t>(channels);
  wfx.nSamplesPerSec = samplesPerSec;
  // The product is formed in 32 bits before the shift, so it must stay below 2^32; 48000 x 16 x 2
  // = 1536000 bits gives 192000 bytes.
  wfx.nAvgBytesPerSec = (samplesPerSec * bitsPerSample * channels) >> 3;
  // 16 bits x 2 channels gives 4 bytes, and 48000 x 4 agrees with the 192000 above.
  wfx.nBlockAlign = static_cast<uint16_t>((bitsPerSample * channels) >> 3);
  wfx.wBitsPerSample = static_cast<uint16_t>(bitsPerSample);
  return info;
}
