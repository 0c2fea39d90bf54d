// JMP3Encoder.h - PCM to MPEG audio Layer III, one frame per call, with ancillary bytes per frame.
//
// Built on the LAME encoder (constant bit rate, quality 5, joint stereo or mono, no information
// frame). Every frame handed out has the configured bit rate in its header and exactly
// frameBytes() bytes (padding off); its last ancillary-count bytes are the caller's ancillary
// bytes. To make room for them the library codes each frame's audio at the next lower bit rate
// of the same MPEG version, and the frame is laid out again at the configured size: header, side
// information, main data, zero bytes, ancillary bytes. Without that lower rate (the lowest rate of
// a version) or with the bit reservoir on, the library's frames pass unchanged (their length may
// include a padding byte), and the ancillary bytes are written only where the frame's own main
// data leaves room for them behind it (reservoir off); otherwise they are left out.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/mp3/JMP3.h"

struct lame_global_struct;

class JMP3Encoder : public JMP3 {
 public:
  static constexpr int32_t kBufferSize = 3392;

  // The library's encoder flags; not set up (every operation 0, encode must not be called).
  JMP3Encoder();
  // JMP3Encoder() and init.
  JMP3Encoder(int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir);
  JMP3Encoder(const JMP3BitrateInfo& info, bool useReservoir);
  virtual ~JMP3Encoder();
  JMP3Encoder(const JMP3Encoder&) = delete;
  JMP3Encoder& operator=(const JMP3Encoder&) = delete;

  // Sets the encoder up. Throws JTextError* "lame init params failed" when the library refuses
  // the settings or the bit rate has no frame header code at that sample rate; the object is
  // then unusable.
  void init(int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir);
  // Encodes exactly samplesPerFrame() sample frames (interleaved for stereo) and writes at most
  // one MP3 frame to `output`; returns its length, 0 while no whole frame is ready, or the
  // library's negative error code. Throws JTextError* "MP3 encoder jammed" when the library's
  // output does not begin with a Layer III header.
  // REQUIRES: init succeeded; `output` holds frameBytes() + 1 bytes; `ancillary` holds
  // `ancillaryCount` bytes.
  int32_t encode(const int16_t* pcm, uint8_t* output, int32_t ancillaryCount, const uint8_t* ancillary);

  // Heap blocks (the caller frees them with std::free): a 32-bit word followed by a wave format.
  // MP3 (36 bytes): frame bytes + 1, then tag 0x55, channels, rate, bit rate / 8, block align 1,
  // 0 bits, extra size 12, id 1, flags 2, block size = frame bytes, 1 frame per block, delay 0.
  // PCM (24 bytes): samples per frame, then tag 1, channels, rate, channels x rate x 2, block
  // align channels x 2, 16 bits, extra size 0. Null when memory is short.
  uint8_t* mp3WaveFormat();
  uint8_t* pcmWaveFormat();

  int32_t samplesPerFrame() override { return frameSamples; }
  int32_t frameBytes() override { return bytesPerFrame; }
  int32_t sampleRate() override { return rate; }
  int32_t channels() override { return channelCount; }
  int32_t bitrate() override { return bitsPerSecond; }
  int32_t version() override { return mpegVersion; }

 private:
  // The first frame of the output buffer laid out into `output`; 0 while it is incomplete.
  int32_t takeFrame(uint8_t* output, int32_t ancillaryCount, const uint8_t* ancillary);
  int32_t layOut(const uint8_t* frame, int32_t length, uint8_t* output, int32_t ancillaryCount,
                 const uint8_t* ancillary) const;

  lame_global_struct* encoder;
  int32_t frameSamples = 0;
  int32_t bytesPerFrame = 0;
  uint8_t buffer[kBufferSize];
  int32_t pending = 0;
  int32_t rate = 0;
  int32_t channelCount = 0;
  int32_t bitsPerSecond = 0;
  int32_t mpegVersion = 0;
  int32_t headerRateIndex = 0;  // of the configured bit rate
  bool relayOut = false;        // audio coded at a lower rate, laid out again at the configured size
};
