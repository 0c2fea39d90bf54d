// JMP3Encoder.cpp - LAME set-up, frame hand-out and the placing of ancillary bytes.
#include "kvapi/kvutils/mp3/JMP3Encoder.h"

#include <lame/lame.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/mp3/MP3SideInfo.h"

namespace {

constexpr int32_t kHeaderBytes = 4;

void quiet(const char*, va_list) {}

// The MPEG version that codes `sampleRate`; 0 for a rate no version has.
int32_t versionOfRate(int32_t sampleRate) {
  switch (sampleRate) {
    case 44100:
    case 48000:
    case 32000: return 1;
    case 22050:
    case 24000:
    case 16000: return 2;
    case 11025:
    case 12000:
    case 8000: return 3;
    default: return 0;
  }
}

// The highest bit rate of `version` below `bitrate`; 0 when there is none.
int32_t lowerBitrate(int32_t bitrate, int32_t version) {
  // Tries each whole kbit/s upwards, so the last match is the highest. For version 1, 128000 gives
  // 112000, while 32000, the lowest entry, gives 0.
  int32_t best = 0;
  for (int32_t kbps = 8; kbps < bitrate / 1000; ++kbps)
    if (JMP3::bitrateIndex(kbps * 1000, version) > 0) best = kbps * 1000;
  return best;
}

// Stores the low byte first whatever the host's byte order, and needs no alignment; higher bits of
// the value are dropped.
void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* at, uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

// Throws a pointer to a heap object, so handlers must catch JTextError* and not a reference.
[[noreturn]] void refuse() { throw new JTextError("lame init params failed", __FILE__, __LINE__); }

}  // namespace

// A failed lame_init is not reported here; init refuses the null encoder later.
JMP3Encoder::JMP3Encoder() : encoder(lame_init()) {
  if (encoder != nullptr) {
    lame_set_errorf(encoder, quiet);
    lame_set_msgf(encoder, quiet);
    lame_set_debugf(encoder, quiet);
  }
}

// Once the delegated constructor has finished, the object counts as constructed, so a throw from
// init still runs the destructor and closes the encoder.
JMP3Encoder::JMP3Encoder(int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir) : JMP3Encoder() {
  init(bitrate, sampleRate, channels, useReservoir);
}

JMP3Encoder::JMP3Encoder(const JMP3BitrateInfo& info, bool useReservoir)
    : JMP3Encoder(info.bitrate, info.sampleRate, info.channels, useReservoir) {}

JMP3Encoder::~JMP3Encoder() {
  if (encoder != nullptr) lame_close(encoder);
}

void JMP3Encoder::init(int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir) {
  const int32_t version = versionOfRate(sampleRate);
  // Settles that the configured rate has a header code before the library is touched, since layOut
  // writes that code itself.
  const int32_t index = version > 0 ? bitrateIndex(bitrate, version) : -1;
  if (encoder == nullptr || index < 0 || (channels != 1 && channels != 2)) refuse();
  const int32_t lower = useReservoir ? 0 : lowerBitrate(bitrate, version);
  lame_set_in_samplerate(encoder, sampleRate);
  // Equal input and output rates rule out resampling, so the version and frame size worked out
  // here also hold for the library's frames.
  lame_set_out_samplerate(encoder, sampleRate);
  lame_set_num_channels(encoder, channels);
  lame_set_quality(encoder, 5);
  lame_set_mode(encoder, channels == 2 ? JOINT_STEREO : MONO);
  // With the reservoir off, a configured 128000 at 44100 Hz makes the library code at 112 kbit/s;
  // bitsPerSecond and the relaid header still say 128000.
  lame_set_brate(encoder, (lower > 0 ? lower : bitrate) / 1000);
  lame_set_VBR(encoder, vbr_off);
  lame_set_disable_reservoir(encoder, useReservoir ? 0 : 1);
  lame_set_bWriteVbrTag(encoder, 0);  // a stream cannot go back to fill in an information frame
  if (lame_init_params(encoder) < 0) refuse();
  rate = sampleRate;
  channelCount = channels;
  bitsPerSecond = bitrate;
  mpegVersion = version;
  headerRateIndex = index;
  relayOut = lower > 0;
  pending = 0;
  frameSize(rate, bitsPerSecond, mpegVersion, &frameSamples, &bytesPerFrame);
}

int32_t JMP3Encoder::encode(const int16_t* pcm, uint8_t* output, int32_t ancillaryCount, const uint8_t* ancillary) {
  // New output goes behind the bytes kept from earlier calls, and the library is told only the
  // room that remains.
  uint8_t* free = buffer + pending;
  const int32_t room = kBufferSize - pending;
  // The library's prototypes take writable samples; it only reads them.
  auto* samples = const_cast<short*>(reinterpret_cast<const short*>(pcm));
  // Both calls count samples per channel. Mono input is passed as left and right alike.
  int32_t added = channelCount == 2 ? lame_encode_buffer_interleaved(encoder, samples, frameSamples, free, room)
                                    : lame_encode_buffer(encoder, samples, samples, frameSamples, free, room);
  if (added < 0) return added;
  // Checked only when nothing was pending, because otherwise buffer[0] belongs to an older frame.
  // Left in place, such bytes would make takeFrame throw.
  if (pending == 0 && added > 0 && buffer[0] == 0) added = 0;  // no frame sync: not a frame
  pending += added;
  return takeFrame(output, ancillaryCount, ancillary);
}

int32_t JMP3Encoder::takeFrame(uint8_t* output, int32_t ancillaryCount, const uint8_t* ancillary) {
  if (pending < kHeaderBytes) return 0;
  int32_t codedRate = 0, codedVersion = 0, codedSampleRate = 0;
  bool padding = false;
  // A free-format header counts as a jam too: its bit rate of 0 yields no usable frame length.
  if (!parseHeader(buffer, &codedRate, &codedVersion, &codedSampleRate, nullptr, &padding, nullptr) || codedRate == 0)
    throw new JTextError("MP3 encoder jammed", __FILE__, __LINE__);
  int32_t length = 0;
  // The length comes from the frame's own header because the library may code at the lower rate:
  // at 112000 and 44100 Hz it is 365 bytes, or 366 with padding, while bytesPerFrame is 417.
  frameSize(codedSampleRate, codedRate, codedVersion, nullptr, &length);
  length += padding ? 1 : 0;
  if (pending < length) return 0;
  // layOut reads from the buffer, so it must run before the memmove overwrites the frame. Further
  // frames stay queued, as one call hands out at most one.
  const int32_t written = layOut(buffer, length, output, ancillaryCount, ancillary);
  pending -= length;
  std::memmove(buffer, buffer + length, pending);
  return written;
}

int32_t JMP3Encoder::layOut(const uint8_t* frame, int32_t length, uint8_t* output, int32_t ancillaryCount,
                            const uint8_t* ancillary) const {
  MP3SideInfo side{};
  // A nonzero mainDataBegin means that the main data starts in earlier frames, so this frame's
  // bytes cannot be laid out alone. If the parse fails, side stays zero and selfContained is
  // false.
  const bool selfContained = readMP3SideInfo(frame, length, &side) && side.mainDataBegin == 0;
  // The main-data bits are rounded up to whole bytes: 1001 bits take 126.
  const int32_t used = kHeaderBytes + side.sideInfoBytes + (side.mainDataBits + 7) / 8;
  if (relayOut && selfContained && used <= length) {
    std::memcpy(output, frame, used);
    // The configured bit rate's code, padding off; sample rate and private bit stay.
    output[2] = static_cast<uint8_t>(headerRateIndex << 4 | (frame[2] & 0x0D));
    // A lower-rate frame is shorter than bytesPerFrame even with its padding byte, so this count
    // stays positive. Ancillary bytes that do not fit are left out and the zeros remain.
    std::memset(output + used, 0, bytesPerFrame - used);
    if (ancillaryCount > 0 && used + ancillaryCount <= bytesPerFrame)
      std::memcpy(output + bytesPerFrame - ancillaryCount, ancillary, ancillaryCount);
    return bytesPerFrame;
  }
  std::memcpy(output, frame, length);
  if (ancillaryCount > 0 && selfContained && used + ancillaryCount <= length)
    std::memcpy(output + length - ancillaryCount, ancillary, ancillaryCount);
  return length;
}

uint8_t* JMP3Encoder::mp3WaveFormat() {
  // The fields end at byte 34; calloc leaves the last two bytes zero.
  auto* block = static_cast<uint8_t*>(std::calloc(1, 36));
  if (block == nullptr) return nullptr;
  // The same size that encode requires of its output buffer.
  put32(block, bytesPerFrame + 1);
  uint8_t* wfx = block + 4;
  put16(wfx, 0x55);
  put16(wfx + 2, channelCount);
  put32(wfx + 4, rate);
  put32(wfx + 8, bitsPerSecond / 8);
  put16(wfx + 12, 1);
  put16(wfx + 14, 0);
  // Counts the bytes from offset 18 on: 2 + 4 + 2 + 2 + 2 = 12.
  put16(wfx + 16, 12);
  put16(wfx + 18, 1);  // MPEG
  put32(wfx + 20, 2);  // padding off
  put16(wfx + 24, bytesPerFrame);
  put16(wfx + 26, 1);
  put16(wfx + 28, 0);
  return block;
}

uint8_t* JMP3Encoder::pcmWaveFormat() {
  auto* block = static_cast<uint8_t*>(std::calloc(1, 24));
  if (block == nullptr) return nullptr;
  put32(block, frameSamples);
  uint8_t* wfx = block + 4;
  put16(wfx, 1);
  put16(wfx + 2, channelCount);
  put32(wfx + 4, rate);
  // Bytes per second: stereo at 44100 Hz gives 2 x 44100 x 2 = 176400.
  put32(wfx + 8, channelCount * rate * 2);
  put16(wfx + 12, channelCount * 2);
  put16(wfx + 14, 16);
  put16(wfx + 16, 0);
  return block;
}
