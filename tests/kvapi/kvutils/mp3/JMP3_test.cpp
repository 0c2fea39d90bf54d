/*
 * Checks the MP3 helpers from three sides: the static header, size and table lookups of JMP3, the
 * frames that JMP3Encoder produces, and the samples that JMP3Decoder gives back. Most encoder
 * tests go through encodeTone, which feeds a continuous sine wave and gathers the returned frames
 * with the ancillary bytes of the same calls. Those frames are then parsed again with
 * JMP3::parseHeader or decoded and measured at single frequencies. Encoder and decoder both keep
 * state between calls, so frames have to be passed on in order, and the first calls of either may
 * return nothing.
 */
#include "kvapi/kvutils/mp3/JMP3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/mp3/JMP3Decoder.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/support/MP3TestSignal.h"

namespace {

// The rows vary single header fields. In FF FB 90 64, the byte FB holds the end of the sync,
// MPEG-1, Layer III and a set protection bit, which means no CRC. 90 holds bit-rate index 9
// (128000), sample-rate index 0 (44100) and no padding, and 64 selects joint stereo, so two
// channels. FA in place of FB clears the protection bit, so crc is true. Version 3 stands for
// MPEG-2.5.
TEST(JMP3, ParsesLayerThreeHeadersAndRejectsTheRest) {
  const struct {
    uint8_t bytes[4];
    bool valid;
    int32_t bitrate, version, sampleRate, channels;
    bool padding, crc;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, 128000, 1, 44100, 2, false, false},
      {{0xFF, 0xE3, 0x18, 0xC4}, true, 8000, 3, 8000, 1, false, false},
      {{0xFF, 0xF3, 0x84, 0x64}, true, 64000, 2, 24000, 2, false, false},
      {{0xFF, 0xFA, 0x92, 0x64}, true, 128000, 1, 44100, 2, true, true},
      {{0xFF, 0xFB, 0x00, 0x64}, true, 0, 1, 44100, 2, false, false},  // free format
      {{0xFF, 0xFD, 0x90, 0x64}, false, 0, 0, 0, 0, false, false},     // Layer II
      {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0, false, false},     // bit-rate index 15
      {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0, false, false},     // sample-rate index 3
      {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0, false, false},     // reserved version
      {{0xFF, 0x1B, 0x90, 0x64}, false, 0, 0, 0, 0, false, false},     // no sync
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[1]) << ' ' << int(c.bytes[2]));
    // These starting values differ from what an unpadded frame without CRC must report, so an
    // output that parseHeader leaves unwritten shows up.
    int32_t bitrate = -1, version = -1, rate = -1, channels = -1;
    bool padding = true, crc = true;
    ASSERT_EQ(c.valid, JMP3::parseHeader(c.bytes, &bitrate, &version, &rate, &channels, &padding, &crc));
    if (!c.valid) continue;
    EXPECT_EQ(c.bitrate, bitrate);
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(c.sampleRate, rate);
    EXPECT_EQ(c.channels, channels);
    EXPECT_EQ(c.padding, padding);
    EXPECT_EQ(c.crc, crc);
    // Every output pointer is optional; the result alone tells whether the header is valid.
    EXPECT_TRUE(JMP3::parseHeader(c.bytes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  }
}

TEST(JMP3, SizesFramesAndLooksUpBitrates) {
  int32_t samples = 0, bytes = 0;
  // The byte count is rounded down: 1152 / 8 * 128000 / 44100 is 417.96, so 417. Version 2 has 576
  // samples per frame: 576 / 8 * 64000 / 22050 is 208.98, so 208.
  JMP3::frameSize(44100, 128000, 1, &samples, &bytes);
  EXPECT_EQ(1152, samples);
  EXPECT_EQ(417, bytes);
  JMP3::frameSize(22050, 64000, 2, &samples, &bytes);
  EXPECT_EQ(576, samples);
  EXPECT_EQ(208, bytes);

  int32_t rate = 0, channels = 0, version = 0;
  // This table is not a list of what can be encoded: 144000 has a row although JMP3Encoder refuses
  // it, and 192000 has none although a silent frame exists for it. Valid row indexes are 0 to 12;
  // 13 gives null.
  ASSERT_TRUE(JMP3::frameInfo(144000, &rate, &channels, &version));
  EXPECT_EQ(44100, rate);
  EXPECT_EQ(2, channels);
  EXPECT_EQ(1, version);
  EXPECT_FALSE(JMP3::frameInfo(192000, &rate, &channels, &version));
  EXPECT_EQ(13, JMP3::bitrateCount());
  EXPECT_EQ(24000, JMP3::bitrateRow(0)->bitrate);
  EXPECT_EQ(nullptr, JMP3::bitrateRow(13));
  EXPECT_EQ(nullptr, JMP3::findBitrate(12345));
}

TEST(JMP3, SilentFramesAreValidFramesOfSilence) {
  const JMP3SilentFrame* frame = JMP3::silentFrame(128000);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(417, frame->length);
  // The encoder's name follows the 4 header bytes and the 32 bytes of side information of an
  // MPEG-1 stereo frame.
  EXPECT_EQ(0, std::memcmp(frame->frame + 4 + 32, "LAME3.91", 8));
  EXPECT_EQ(0x55, frame->frame[416]);
  EXPECT_EQ(nullptr, JMP3::silentFrame(176000));

  for (int32_t bitrate : {8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000,
                          192000, 224000, 256000}) {
    SCOPED_TRACE(bitrate);
    const JMP3SilentFrame* row = JMP3::silentFrame(bitrate);
    ASSERT_NE(nullptr, row);
    int32_t headerRate = 0, version = 0, rate = 0, bytes = 0;
    bool padding = true;
    ASSERT_TRUE(JMP3::parseHeader(row->frame, &headerRate, &version, &rate, nullptr, &padding, nullptr));
    EXPECT_EQ(bitrate, headerRate);
    EXPECT_FALSE(padding);
    // The size is worked out from the frame's own header, which ties the stored length to the
    // stored bytes.
    JMP3::frameSize(rate, headerRate, version, nullptr, &bytes);
    EXPECT_EQ(row->length, bytes);
    JMP3Decoder decoder;
    // Filled with ones, so that the zeros checked below must have been written by the decoder.
    std::vector<int16_t> pcm(JMP3Decoder::kOutputBytes / 2, 1);
    // The decoder holds the first frames back until it has a few hundred bytes.
    int32_t decoded = 0;
    // A result of 0 means that the decoder wants more input, so the same frame is fed again, at
    // most eight times.
    for (int32_t i = 0; i < 8 && decoded == 0; ++i) decoded = decoder.decode(row->frame, row->length, pcm.data());
    ASSERT_GT(decoded, 0);
    for (int32_t i = 0; i < decoded; ++i) ASSERT_EQ(0, pcm[i]);
  }
}

// The two vectors run in parallel: ancillary[i] belongs to frames[i]. The index counts returned
// frames, not encode calls, because calls that return nothing are only tallied in zeroCalls.
struct EncodedStream {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::vector<uint8_t>> ancillary;  // as set for each frame's encode call
  int32_t zeroCalls = 0;
};

// Encodes one frame of samples per call. Each call's tone starts at sample f * spf, so the phase
// runs on without a jump at the frame borders.
EncodedStream encodeTone(JMP3Encoder& encoder, int32_t calls, double frequency) {
  EncodedStream out;
  const int32_t spf = encoder.samplesPerFrame();
  std::vector<uint8_t> frame(encoder.frameBytes() + 1);
  std::vector<std::vector<uint8_t>> asked;
  for (int32_t f = 0; f < calls; ++f) {
    const std::vector<int16_t> pcm =
        sineTone(frequency, encoder.sampleRate(), encoder.channels(), spf, int64_t{f} * spf);
    // The call number in 20 bits behind a fixed high nibble of 5, so each call has its own bytes:
    // call 39 gives 50 00 27.
    const std::vector<uint8_t> bytes = {uint8_t(0x50 | ((f >> 16) & 0x0F)), uint8_t(f >> 8), uint8_t(f)};
    const int32_t n = encoder.encode(pcm.data(), frame.data(), 3, bytes.data());
    EXPECT_GE(n, 0);
    // The encoder may return nothing only while it fills up at the start. Once a frame has come
    // out, each later call must return one.
    if (n == 0) {
      EXPECT_TRUE(out.frames.empty()) << "a gap after the first frame, at call " << f;
      ++out.zeroCalls;
      continue;
    }
    out.frames.emplace_back(frame.begin(), frame.begin() + n);
    out.ancillary.push_back(bytes);
  }
  return out;
}

TEST(JMP3Encoder, FramesKeepTheirLengthAndCarryTheAncillaryBytes) {
  const struct {
    // Lengths follow the rounded-down frame size, for example 144 * 80000 / 44100 = 261.2, so 261.
    // No frame is padded to make up for the lost fraction.
    int32_t bitrate, rate, channels, length;
  } cases[] = {{128000, 44100, 2, 417}, {24000, 22050, 1, 78}, {64000, 22050, 2, 208}, {80000, 44100, 2, 261}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitrate);
    JMP3Encoder encoder(c.bitrate, c.rate, c.channels, false);
    EXPECT_EQ(c.length, encoder.frameBytes());
    EXPECT_EQ(c.bitrate, encoder.bitrate());
    const EncodedStream stream = encodeTone(encoder, 40, 1000);
    EXPECT_GE(stream.zeroCalls, 1);
    // Of 40 calls, at least one and at most five may return nothing.
    ASSERT_GE(stream.frames.size(), 35u);
    for (size_t i = 0; i < stream.frames.size(); ++i) {
      const std::vector<uint8_t>& frame = stream.frames[i];
      ASSERT_EQ(size_t(c.length), frame.size()) << "frame " << i;
      int32_t bitrate = 0;
      bool padding = true;
      ASSERT_TRUE(JMP3::parseHeader(frame.data(), &bitrate, nullptr, nullptr, nullptr, &padding, nullptr));
      EXPECT_EQ(c.bitrate, bitrate);
      EXPECT_FALSE(padding);
      // Every frame is formatted by the call that returns it.
      EXPECT_TRUE(std::equal(stream.ancillary[i].begin(), stream.ancillary[i].end(), frame.end() - 3)) << "frame " << i;
    }
  }
}

TEST(JMP3Encoder, AToneDecodesWithItsEnergyAtItsFrequency) {
  for (int32_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const int32_t rate = channels == 2 ? 44100 : 22050;
    JMP3Encoder encoder(channels == 2 ? 128000 : 24000, rate, channels, false);
    const EncodedStream stream = encodeTone(encoder, 60, 1000);
    JMP3Decoder decoder;
    std::vector<int16_t> decoded;
    int16_t out[JMP3Decoder::kOutputBytes / 2];
    for (const std::vector<uint8_t>& frame : stream.frames) {
      const int32_t n = decoder.decode(frame.data(), static_cast<int32_t>(frame.size()), out);
      ASSERT_GE(n, 0);
      decoded.insert(decoded.end(), out, out + n);
    }
    EXPECT_EQ(channels, decoder.channels());
    EXPECT_EQ(rate, decoder.sampleRate());
    // Also keeps the skip below in range: it drops 4 * 1152 = 4608 samples per channel, while at
    // least 11025 per channel are present at the lower rate.
    ASSERT_GT(decoded.size(), size_t(rate / 2 * channels));
    // Skip the encoder's start-up; the tone's amplitude 10000 gives a power of 2.5e7.
    const std::vector<int16_t> steady(decoded.begin() + 4 * 1152 * channels, decoded.end());
    for (int32_t channel = 0; channel < channels; ++channel) {
      const double at1k = goertzelPower(steady, channels, channel, 1000, rate);
      EXPECT_GT(at1k, 1.5e7);
      // The neighbouring frequencies must stay at least 20 dB below the tone.
      for (double other : {500.0, 1500.0, 3000.0})
        EXPECT_LT(goertzelPower(steady, channels, channel, other, rate), at1k / 100) << other;
    }
  }
}

// The failure comes out of the constructor as a thrown JTextError, with the same text for an
// unsupported bit rate and an unsupported sample rate.
TEST(JMP3Encoder, RefusesSettingsWithoutAFrameHeaderCode) {
  for (int32_t bitrate : {144000, 176000, 12345}) {
    SCOPED_TRACE(bitrate);
    auto error = thrown<JTextError>([&] { JMP3Encoder encoder(bitrate, 44100, 2, false); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("lame init params failed", error->text);
  }
  auto error = thrown<JTextError>([] { JMP3Encoder encoder(64000, 12345, 2, false); });
  ASSERT_TRUE(error);
  EXPECT_STREQ("lame init params failed", error->text);
}

TEST(JMP3Encoder, BuildsTheWaveFormatBlocks) {
  JMP3Encoder encoder(128000, 44100, 2, false);
  uint8_t* mp3 = encoder.mp3WaveFormat();
  // Little-endian fields after a leading 32-bit 418: format tag 0x55, 2 channels, 44100 Hz, 16000
  // bytes per second (128000 / 8), then 12 extra bytes that include the frame length 0x01A1 = 417.
  // The caller owns the block and releases it with free.
  const uint8_t expectedMp3[36] = {0xA2, 0x01, 0,  0, 0x55, 0, 2, 0, 0x44, 0xAC, 0,    0,    0x80, 0x3E, 0, 0, 1, 0,
                                   0,    0,    12, 0, 1,    0, 2, 0, 0,    0,    0xA1, 0x01, 1,    0,    0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expectedMp3, mp3, sizeof expectedMp3));
  std::free(mp3);
  uint8_t* pcm = encoder.pcmWaveFormat();
  // A leading 32-bit 1152, the samples per frame, then the PCM format: 44100 Hz, 0x02B110 = 176400
  // bytes per second, 4 bytes per sample pair, 16 bits.
  const uint8_t expectedPcm[24] = {0x80, 0x04, 0,    0,    1, 0, 2, 0,  0x44, 0xAC, 0,
                                   0,    0x10, 0xB1, 0x02, 0, 4, 0, 16, 0,    0,    0};
  EXPECT_EQ(0, std::memcmp(expectedPcm, pcm, sizeof expectedPcm));
  std::free(pcm);
}

TEST(JMP3Decoder, SkipsBrokenInputWithoutCrashing) {
  JMP3Encoder encoder(64000, 22050, 2, false);
  const EncodedStream stream = encodeTone(encoder, 24, 1000);
  ASSERT_GE(stream.frames.size(), 20u);
  // One decoder takes the broken and the good input, so the test covers its recovery and not just
  // its error returns.
  JMP3Decoder decoder;
  int16_t out[JMP3Decoder::kOutputBytes / 2];
  std::vector<uint8_t> garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> wrongSync = stream.frames[1];
  wrongSync[0] = 0x12;
  std::vector<uint8_t> truncated(stream.frames[2].begin(), stream.frames[2].begin() + 40);
  for (std::vector<uint8_t>* input : {&garbage, &wrongSync, &truncated}) {
    const int32_t n = decoder.decode(input->data(), static_cast<int32_t>(input->size()), out);
    EXPECT_LE(n, 1152 * 2);
    EXPECT_GE(n, -1);
  }
  // Good frames after the broken ones decode again.
  int32_t good = 0;
  // Frames 1 and 2 went in damaged, so the good run starts at 3. At least 17 frames follow, and up
  // to seven may be lost while the decoder finds the sync again.
  for (size_t i = 3; i < stream.frames.size(); ++i)
    if (decoder.decode(stream.frames[i].data(), static_cast<int32_t>(stream.frames[i].size()), out) > 0) ++good;
  EXPECT_GE(good, 10);
}

}  // namespace
