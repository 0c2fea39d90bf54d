// PCM2MP3Converter.cpp - encoder set-up and the encoding step of the PCM to MP3 gateway.
#include "kvapi/kvstream/audio/PCM2MP3Converter.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/audio/audioFrameGeometry.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"

namespace {

// The largest payload for `bitrate`: two silent frames and one byte.
uint32_t payloadFor(int32_t bitrate) {
  // The table has no row for an unsupported bitrate, and the constructor then fails before an
  // output is set up. A row length of 417 gives a payload of 835 bytes.
  const JMP3SilentFrame* row = JMP3::silentFrame(bitrate);
  if (row == nullptr) throw new JTextError(__FILE__, __LINE__, "unsupported MP3 bitrate(%d)", bitrate);
  return 2 * row->length + 1;
}

}  // namespace

PCM2MP3Converter::PCM2MP3Converter(int32_t rate, int32_t queue, bool heapOnly, int priority)
    : Mike(nullptr, "unnamed"), JStreamGateway(priority), MikeGateway(priority), bitrate(rate) {
  initOutput(payloadFor(bitrate), queue, heapOnly);
}

PCM2MP3Converter::~PCM2MP3Converter() {
  // The pump must stop first, because convert uses the encoder and staging.
  stopPump();
  release();
}

void PCM2MP3Converter::release() {
  delete encoder;
  encoder = nullptr;
  std::free(staging);
  staging = nullptr;
  frameBytes = stagingMissing = 0;
  readPosition = nullptr;
  bytesLeft = 0;
  inputCounter = outputCounter = 0;
  // Makes the first chunk of the next source set the output clock.
  nextInputTime = true;
  outputTime = inputTime = 0;
}

void PCM2MP3Converter::listentoOne(JStream* stream) {
  // Detaching first keeps convert from running while the encoder and staging are replaced;
  // attaching is the last step below.
  MikeGateway::listentoOne(nullptr);
  release();
  if (stream == nullptr) return;
  StreamInfo* source = stream->getStreamInfo();
  // The encoder reads 16-bit samples, so other sample widths are refused with the other codings.
  const bool pcm = source != nullptr && source->type == kStreamTypeAudio &&
                   source->audio.wfx.wFormatTag == kWaveFormatPcm && source->audio.wfx.wBitsPerSample == 16;
  const int32_t rate = pcm ? static_cast<int32_t>(source->audio.wfx.nSamplesPerSec) : 0;
  const int32_t channels = pcm ? source->audio.wfx.nChannels : 0;
  std::free(source);
  if (!pcm) throw new JTextError("invalid stream", __FILE__, __LINE__);

  // Made before the size check, because the encoder itself tells how long its frames are.
  encoder = new JMP3Encoder(bitrate, rate, channels, false);
  // A frame may carry a padding byte.
  if (maxPayload() < encoder->frameBytes() + 1) {
    // Drops the new encoder, so a refused source leaves the converter empty and detached.
    release();
    throw new JTextError("buffer overflow", __FILE__, __LINE__);
  }
  const AudioFrameGeometry geometry = audioFrameGeometry(encoder->samplesPerFrame(), rate, 16, channels);
  frameBytes = geometry.bytes;
  bytesPerMicrosecond = geometry.bytesPerMicrosecond;
  frameDuration = geometry.duration;
  // Room for exactly one encoder frame of PCM, collected from input chunks that end inside a
  // frame.
  staging = static_cast<uint8_t*>(std::malloc(frameBytes));
  uint8_t* format = encoder->mp3WaveFormat();
  if (staging == nullptr || format == nullptr) {
    // The format block belongs to this method and is freed on both paths; either pointer may be
    // null here, which free accepts.
    std::free(format);
    release();
    throw new JTextError("null pointer", __FILE__, __LINE__);
  }
  // stagingMissing counts down from frameBytes, which means empty, to 0, which means full.
  stagingMissing = frameBytes;
  uint32_t word;
  // The block opens with a 32-bit word and the wave format follows at byte 4, so the two are
  // passed separately.
  std::memcpy(&word, format, sizeof word);
  JStream::setStreamInfo(StreamInfo::makeAudio(reinterpret_cast<const StreamWaveFormat*>(format + 4), word, -1));
  std::free(format);
  MikeGateway::listentoOne(stream);
}

bool PCM2MP3Converter::encodeFrame(const uint8_t* pcm, uint8_t* output) {
  auto* out = reinterpret_cast<FrameHeader*>(output);
  const int32_t length = encoder->encode(reinterpret_cast<const int16_t*>(pcm), out->payload(), 0, nullptr);
  // When the encoder returns no bytes, the header and the counter stay as they were, so frame
  // numbers have no gaps.
  if (length > 0) {
    out->setLength(length);
    out->timestamp = FrameHeader::kTimestampFlag;
    out->setTimestamp(outputTime);
    out->setNumber(outputCounter++);
  }
  // Moves on even without output, because the PCM has been consumed either way.
  outputTime += frameDuration;
  return length > 0;
}

void PCM2MP3Converter::convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) {
  const auto* in = reinterpret_cast<const FrameHeader*>(input);
  // Runs only for new input; a chunk that spans several calls keeps its read position between
  // them.
  if (*inputDone) {
    readPosition = in->payload();
    bytesLeft = static_cast<int32_t>(in->getLength());
    inputTime = in->getTimestamp();
    ++inputCounter;
    // The clock is reloaded only when an MP3 frame starts exactly at a chunk's start; otherwise
    // the frame began in an earlier chunk and keeps that time.
    if (nextInputTime) {
      outputTime = inputTime;
      nextInputTime = false;
    }
  }
  const bool stagingEmpty = stagingMissing == frameBytes;
  // Whole frames are encoded straight from the input. With frameBytes 4608, a 10000-byte chunk
  // gives two such frames, and the last 784 bytes go to staging in a third call, leaving 3824
  // missing.
  if (stagingEmpty && bytesLeft >= frameBytes) {
    *outputDone = encodeFrame(readPosition, output);
    readPosition += frameBytes;
    bytesLeft -= frameBytes;
    *inputDone = bytesLeft == 0;
    if (*inputDone) nextInputTime = true;
  } else if (bytesLeft > stagingMissing) {
    // The input completes the staged frame and has bytes to spare: with 3824 missing, a new
    // 10000-byte chunk gives 3824 and keeps 6176.
    const int32_t taken = stagingMissing;
    std::memcpy(staging + frameBytes - stagingMissing, readPosition, taken);
    readPosition += taken;
    bytesLeft -= taken;
    *inputDone = false;
    *outputDone = encodeFrame(staging, output);
    // Must follow encodeFrame, which stamps the staged frame with its older time. The clock is
    // then set from this chunk's own timestamp plus the part taken, so earlier drift is not
    // carried on.
    outputTime = inputTime + static_cast<uint64_t>(taken / bytesPerMicrosecond);
    stagingMissing = frameBytes;
  } else {
    // At most stagingMissing bytes are left in this branch, so the copy stays within staging; zero
    // bytes are harmless.
    std::memcpy(staging + frameBytes - stagingMissing, readPosition, bytesLeft);
    stagingMissing -= bytesLeft;
    bytesLeft = 0;
    *inputDone = true;
    *outputDone = false;
    // The input ended exactly where the staged frame did, so the frame goes out in this same call
    // and both chunks are done.
    if (stagingMissing == 0) {
      *outputDone = encodeFrame(staging, output);
      stagingMissing = frameBytes;
      nextInputTime = true;  // the next frame starts with the next input chunk
    }
  }
}
