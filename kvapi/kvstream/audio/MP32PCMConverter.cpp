// MP32PCMConverter.cpp - decoder set-up and the decoding step of the MP3 to PCM gateway.
#include "kvapi/kvstream/audio/MP32PCMConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/audio/audioFrameGeometry.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3Decoder.h"

namespace {

// Decodes MP3 frames and cuts the samples into PCM chunks of a fixed size. listentoOne rebuilds
// the decoder and the sizes for a source, then lets the pump call convert. On entry convert's two
// flags tell whether the input and the output chunk are new; on return they tell which of them is
// finished. A decoded frame that does not fit waits in staging, and the same input is kept until
// that is used up.
constexpr int32_t kDefaultSamples = 1152;
// The channel count is unknown at construction, so chunks are sized for stereo: 1152 samples take
// 4608 bytes. A mono source then uses half.
constexpr int32_t kStereo16Bytes = 4;

}  // namespace

MP32PCMConverter::MP32PCMConverter(int32_t samples, int32_t queue, bool heapOnly, int priority)
    : Mike(nullptr, "unnamed"),
      JStreamGateway(priority),
      MikeGateway(priority),
      chunkSetting(samples),
      samplesPerChunk(samples),
      outputCapacity((samples == 0 ? kDefaultSamples : samples) * kStereo16Bytes) {
  decoder = new JMP3Decoder;  // proves that a decoder can be made
  initOutput(outputCapacity, queue, heapOnly);
}

MP32PCMConverter::~MP32PCMConverter() {
  // convert uses the decoder and staging, so the pump must stop before they are freed.
  stopPump();
  release();
}

// Leaves null pointers and zero counts, so it can be called again, as the destructor does after a
// detach.
void MP32PCMConverter::release() {
  delete decoder;
  decoder = nullptr;
  std::free(staging);
  staging = nullptr;
  stagingUnread = stagingOffset = 0;
  writePosition = nullptr;
  spaceLeft = 0;
  outputTime = 0;
  outputCounter = 0;
}

void MP32PCMConverter::listentoOne(JStream* stream) {
  MikeGateway::listentoOne(nullptr);
  release();
  if (stream == nullptr) return;
  StreamInfo* source = stream->getStreamInfo();
  const bool mp3 = source != nullptr && source->type == kStreamTypeAudio &&
                   source->audio.wfx.wFormatTag == kWaveFormatMp3 && source->audio.wfx.nSamplesPerSec > 0 &&
                   (source->audio.wfx.nChannels == 1 || source->audio.wfx.nChannels == 2);
  const int32_t rate = mp3 ? static_cast<int32_t>(source->audio.wfx.nSamplesPerSec) : 0;
  const int32_t channels = mp3 ? source->audio.wfx.nChannels : 0;
  // Rate and channels are copied out above, so the descriptor can go before the check throws; free
  // accepts null.
  std::free(source);
  if (!mp3) throw new JTextError("invalid stream", __FILE__, __LINE__);

  // The third argument splits the rates at 32000 Hz, the lowest MPEG-1 sample rate; lower rates
  // belong to MPEG-2.
  JMP3::frameSize(rate, 0, rate >= 32000 ? 1 : 2, &samplesPerFrame, nullptr);
  samplesPerChunk = chunkSetting == 0 ? samplesPerFrame : chunkSetting;
  const AudioFrameGeometry geometry = audioFrameGeometry(samplesPerFrame, rate, 16, channels);
  frameBytes = geometry.bytes;
  bytesPerMicrosecond = geometry.bytesPerMicrosecond;
  frameDuration = geometry.duration;
  blockAlign = 2 * channels;
  // Can fail only when chunkSetting is 0 and the frame size sets the chunk. A fixed setting was
  // sized at 4 bytes a sample, and blockAlign is at most 4.
  if (samplesPerChunk * blockAlign > outputCapacity) throw new JTextError("buffer overflow", __FILE__, __LINE__);
  // Big enough for any frame the decoder may meet, whatever the descriptor says.
  staging = static_cast<uint8_t*>(std::malloc(JMP3Decoder::kOutputBytes));
  if (staging == nullptr) throw new JTextError("null pointer", __FILE__, __LINE__);
  decoder = new JMP3Decoder;
  JStream::setStreamInfo(StreamInfo::fromWaveFormat(rate, 16, channels, samplesPerChunk));
  // Attaching comes last, because the pump may call convert as soon as there is a source.
  MikeGateway::listentoOne(stream);
}

int32_t MP32PCMConverter::decodeFrame(const uint8_t* input, uint8_t* target) {
  const auto* frame = reinterpret_cast<const FrameHeader*>(input);
  const int32_t samples =
      decoder->decode(frame->payload(), static_cast<int32_t>(frame->getLength()), reinterpret_cast<int16_t*>(target));
  // The decoder's count covers the 16-bit values of all channels, hence 2 and not blockAlign: 2304
  // values are 4608 bytes. Failure and an empty result both become 0.
  return samples > 0 ? samples * 2 : 0;
}

void MP32PCMConverter::convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) {
  const auto* in = reinterpret_cast<const FrameHeader*>(input);
  auto* out = reinterpret_cast<FrameHeader*>(output);
  // A new chunk gets its header now, with the full length, since it is reported done only once it
  // is full.
  if (*outputDone) {
    writePosition = out->payload();
    spaceLeft = samplesPerChunk * blockAlign;
    // With new input the chunk starts at that frame's time. Otherwise it starts inside a frame,
    // and outputTime was already moved to that point by the call that filled the previous chunk.
    if (*inputDone) outputTime = in->getTimestamp();
    out->setLength(spaceLeft);
    out->timestamp = 0;  // a reused chunk may still carry a flag
    out->setTimestamp(outputTime);
    out->setNumber(outputCounter++);
  }
  // Leftovers go first and the input is not decoded again. With 4000-byte chunks and 4608-byte
  // frames, the first chunk takes 4000 and the second starts with the remaining 608, which leaves
  // 3392 free for the next frame.
  if (stagingUnread > 0) {
    const int32_t copied = std::min(spaceLeft, stagingUnread);
    std::memcpy(writePosition, staging + stagingOffset, copied);
    writePosition += copied;
    spaceLeft -= copied;
    stagingOffset += copied;
    stagingUnread -= copied;
    if (stagingUnread > 0) {
      // Something is still unread, so the chunk is full; the time moves on by what it took and
      // becomes the start of the next chunk.
      outputTime += static_cast<uint64_t>(copied / bytesPerMicrosecond);
      *inputDone = false;
      *outputDone = true;
    } else {
      *inputDone = true;
      *outputDone = spaceLeft == 0;
    }
    return;
  }
  // The decoder writes up to kOutputBytes: straight into the chunk only when that fits.
  if (spaceLeft < JMP3Decoder::kOutputBytes) {
    const int32_t decoded = decodeFrame(input, staging);
    // Nothing was decoded: the input is given up and the same output chunk waits for the next
    // frame.
    if (decoded == 0) {
      outputTime += frameDuration;
      out->setTimestamp(outputTime);
      *inputDone = true;
      *outputDone = false;
      return;
    }
    const int32_t copied = std::min(spaceLeft, decoded);
    std::memcpy(writePosition, staging, copied);
    writePosition += copied;
    spaceLeft -= copied;
    // The rest of the frame stays in staging from this offset; the next calls fetch it from there.
    stagingOffset = copied;
    stagingUnread = decoded - copied;
    // The time of the first sample not yet placed, counted from the frame's own timestamp so that
    // rounding does not add up. A chunk that begins inside this frame uses it.
    outputTime = in->getTimestamp() + static_cast<uint64_t>(copied / bytesPerMicrosecond);
    *inputDone = stagingUnread == 0;
    *outputDone = spaceLeft == 0;
    return;
  }
  // The whole frame fits, so nothing is left over and the input is finished in one call.
  const int32_t decoded = decodeFrame(input, writePosition);
  *inputDone = true;
  if (decoded == 0) {
    outputTime += frameDuration;
    out->setTimestamp(outputTime);
    *outputDone = false;
    return;
  }
  // outputTime needs no update: the input is done, so a new chunk will start with new input and
  // take its time.
  writePosition += decoded;
  spaceLeft -= decoded;
  *outputDone = spaceLeft <= 0;
}
