// HardMike.cpp - the board channel's audio capture into a stream.
#include "kvapi/kvstream/boards/HardMike.h"

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

constexpr int32_t kPcmQueue = 5;
constexpr int32_t kExtraChunks = 1;

// The MPEG layer 3 descriptor of `bitRate`: the wave format with its 12 extra bytes.
StreamInfo* mp3Descriptor(int32_t bitRate) {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t version = 0;
  if (!JMP3::frameInfo(bitRate, &sampleRate, &channels, &version))
    throw new JTextError("unsupported MP3 bitrate", __FILE__, __LINE__);
  int32_t frameBytes = 0;
  JMP3::frameSize(sampleRate, bitRate, version, nullptr, &frameBytes);
  // Packed, so the extra part lies directly behind the wave format. makeAudio receives only the
  // address of wfx, and the extra bytes announced in its last field have to follow it without a
  // gap.
  struct __attribute__((packed)) {
    StreamWaveFormat wfx;
    StreamMp3Format mp3;
  } format{};
  // The rate is stored in bytes per second: 128000 bits per second becomes 16000. Block alignment
  // 1 and sample size 0 are the usual entries for a compressed format without fixed-size samples.
  format.wfx = {static_cast<uint16_t>(kWaveFormatMp3),
                static_cast<uint16_t>(channels),
                static_cast<uint32_t>(sampleRate),
                static_cast<uint32_t>(bitRate / 8),
                1,
                0,
                sizeof(StreamMp3Format)};
  format.mp3 = {1, 2, static_cast<uint16_t>(frameBytes), 1, 0};
  StreamInfo* info = StreamInfo::makeAudio(&format.wfx, HardMike::kMp3LargestFrame, -1);
  if (info == nullptr) throw new JTextError("cannot init stream: out of buffers", __FILE__, __LINE__);
  return info;
}

}  // namespace

HardMike::HardMike(uint32_t* traceMask, const char* name) : Mike(traceMask, name) {}

HardMike::HardMike(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk,
                   KorvaneChannel* boardChannel, uint32_t* traceMask, const char* name)
    : Mike(traceMask, name) {
  // Descriptor, buffer and capture start must keep this order, because startAudioCapture is handed
  // the header of the buffer that init creates.
  setStreamInfo(StreamInfo::fromWaveFormat(samplesPerSec, bitsPerSample, channels, samplesPerChunk));
  // 16 bits x 2 channels / 8 gives 4 bytes per sample frame; with 1152 samples per chunk the
  // buffer gets 4 x 1152 + 32 = 4640 bytes per chunk.
  const uint32_t blockAlign = bitsPerSample * channels / 8;
  init(blockAlign * samplesPerChunk + FrameHeader::kSize, kPcmQueue, false, kExtraChunks, false);
  boardChannel->startAudioCapture(getBuffer()->header, 0, 0, 0, 0);
  // If a step above throws, the constructor is left and ~HardMike does not run, so no stop is sent
  // for a capture that did not start.
  channel = boardChannel;
}

HardMike::HardMike(KorvaneChannel* boardChannel, int32_t bitRate, int32_t chunkCount, uint32_t extraBytes,
                   uint32_t* traceMask, const char* name)
    : Mike(traceMask, name) {
  setStreamInfo(mp3Descriptor(bitRate));
  init(kMp3LargestFrame + FrameHeader::kSize + extraBytes, chunkCount, false, kExtraChunks, false);
  // Read back from the descriptor just stored, so that the board encodes with the same values the
  // stream announces to its readers.
  const StreamWaveFormat& wfx = info->audio.wfx;
  boardChannel->startAudioCapture(getBuffer()->header, wfx.wFormatTag, wfx.nChannels, wfx.nSamplesPerSec,
                                  wfx.nAvgBytesPerSec);
  channel = boardChannel;
}

HardMike::~HardMike() {
  if (channel == nullptr) return;
  try {
    // Must happen in this body: the base classes with the stream buffer are destroyed after it,
    // and until the stop the driver writes into that buffer. The error is caught because an
    // exception leaving a destructor ends the program.
    channel->stopAudioCapture(0);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

int32_t HardMike::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  // A false return means the command was meant for this class and the result is already filled in.
  if (!forAnotherClass(command, "HardMike", &result)) return result;
  result = JStream::control(command, reply, replyLength);
  // Only the unknown answer is passed on. A success or another error from the stream's control is
  // final, and so is any answer when there is no channel.
  if (result != kVideoCtlUnknown || channel == nullptr) return result;
  return channel->control(command, reply, replyLength);
}
