// Tests of the MP3 to PCM and PCM to MP3 gateways, fed by a test stream and read by a collector.
#include "kvapi/kvstream/audio/MP3Converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvapi/kvstream/audio/audioFrameGeometry.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"
#include "tests/support/AudioStreams.h"
#include "tests/support/MP3TestSignal.h"
#include "tests/support/ThrownText.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr uint64_t kFrameMicroseconds = 26122;  // 1152 samples at 44100 Hz, truncated

// MP3 frames of a 1 kHz stereo tone at 128 kbit/s.
std::vector<std::vector<uint8_t>> toneFrames(int32_t count) {
  JMP3Encoder encoder(128000, kRate, 2, false);
  std::vector<std::vector<uint8_t>> frames;
  uint8_t out[JMP3Encoder::kBufferSize];
  // The encoder holds one frame back, so one block more than the wanted count goes in, and calls
  // that yield no bytes add nothing to the list.
  for (int32_t f = 0; f < count + 1; ++f) {
    // The start offset f x 1152 lets each block continue the tone where the last one ended.
    // Without it the phase would jump at block borders and spread the tone's energy.
    const std::vector<int16_t> pcm = sineTone(1000, kRate, 2, 1152, int64_t{f} * 1152);
    if (int32_t n = encoder.encode(pcm.data(), out, 0, nullptr); n > 0) frames.emplace_back(out, out + n);
  }
  return frames;
}

// True once a reader holds a chunk of `stream` (the pump has read its first frame).
bool readerHolds(JStream& stream) {
  js_buffer* b = stream.getBuffer();
  // A slot's lock word holds the writer's bit beside those of the readers. Masking the writer's
  // bit out leaves a nonzero word only when a reader has the chunk.
  for (int32_t s = 0; s < b->slotCount.load(); ++s)
    if (b->slots[s].lock.load() & ~kJsWriterBit) return true;
  return false;
}

// Publishes `frames` into `source`; the rest only once the pump holds the first, so that it
// reads every one in order.
void feed(FedAudioStream& source, const std::vector<std::vector<uint8_t>>& frames, uint64_t spacing) {
  // Frame i gets number i and time i x spacing. The wait applies to the first frame alone and
  // gives up after 500 x 5 ms without reporting it. The other frames follow without a pause, so
  // the source's queue must have room for them: the tests use 40 frames at most.
  for (size_t i = 0; i < frames.size(); ++i) {
    source.put(frames[i].data(), static_cast<uint32_t>(frames[i].size()), static_cast<uint32_t>(i), i * spacing);
    for (int wait = 0; i == 0 && wait < 500 && !readerHolds(source); ++wait) Sleep(5);
  }
}

TEST(AudioFrameGeometry, GivesBytesRateAndDuration) {
  // 1152 samples x 2 channels x 2 bytes give 4608 bytes. 44100 x 4 bytes a second are 0.1764 per
  // microsecond, and 4608 / 0.1764 = 26122.4 is cut to 26122.
  const AudioFrameGeometry g = audioFrameGeometry(1152, 44100, 16, 2);
  EXPECT_EQ(4608, g.bytes);
  EXPECT_DOUBLE_EQ(0.1764, g.bytesPerMicrosecond);
  EXPECT_EQ(26122, g.duration);
}

TEST(MP32PCMConverter, DecodesOneFramePerChunkOrSplitsFramesAcrossChunks) {
  JMP3Encoder encoder(128000, kRate, 2, false);
  const std::vector<std::vector<uint8_t>> frames = toneFrames(30);
  // Zero asks for a whole MP3 frame of 1152 samples per chunk, and 576 makes each frame fill two
  // chunks.
  for (int32_t samples : {0, 576}) {
    SCOPED_TRACE(samples);
    FedAudioStream source(mp3Info(encoder), 1952, 60);
    MP32PCMConverter converter(samples, 80, true, 0);
    Collector collector(&converter);
    converter.listentoOne(&source);
    // The returned description belongs to the caller, who releases it with std::free.
    StreamInfo* out = converter.getStreamInfo();
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(kStreamTypeAudio, out->type);
    EXPECT_EQ(kWaveFormatPcm, out->audio.wfx.wFormatTag);
    EXPECT_EQ(samples == 0 ? 1152u : 576u, out->audio.chunk);
    std::free(out);

    feed(source, frames, kFrameMicroseconds);
    const size_t perFrame = samples == 0 ? 1 : 2;
    // The decoder holds the first frame back.
    ASSERT_TRUE(collector.collect((frames.size() - 1) * perFrame)) << collector.frames.size();
    EXPECT_EQ(0, collector.lost());
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < collector.frames.size(); ++i) {
      const CollectedFrame& f = collector.frames[i];
      ASSERT_EQ(samples == 0 ? 4608u : 2304u, f.payload.size());
      EXPECT_EQ(i, f.number);
      // The second half of a split frame is stamped from the first half plus its playing time. Any
      // other chunk starts a source frame, so its time must be a multiple of the spacing used by
      // feed.
      if (perFrame == 2 && i % 2 == 1)
        EXPECT_EQ(collector.frames[i - 1].timestamp + 13061, f.timestamp);  // 2304 / 0.1764
      else
        EXPECT_EQ(0u, f.timestamp % kFrameMicroseconds);
      const auto* samplesOut = reinterpret_cast<const int16_t*>(f.payload.data());
      pcm.insert(pcm.end(), samplesOut, samplesOut + f.payload.size() / 2);
    }
    // Leaves out the first four frames, each 1152 samples x 2 channels = 2304 values, so that the
    // decoder's start does not weigh on the measured tone.
    const std::vector<int16_t> steady(pcm.begin() + 4 * 2304, pcm.end());
    EXPECT_GT(goertzelPower(steady, 2, 0, 1000, kRate), 1.5e7);
    // Detaches the converter while the source, the converter and the collector all still exist.
    converter.listentoOne(nullptr);
  }
}

TEST(MP32PCMConverter, SkipsFramesThatDoNotDecode) {
  JMP3Encoder encoder(128000, kRate, 2, false);
  std::vector<std::vector<uint8_t>> frames = toneFrames(12);
  // An MP3 header starts with eleven set bits, which a run of 0x5A bytes cannot supply. The frame
  // keeps its size, so only its content is wrong.
  frames[6].assign(frames[6].size(), 0x5A);  // no frame at all
  FedAudioStream source(mp3Info(encoder), 1952, 60);
  MP32PCMConverter converter(0, 40, true, 0);
  Collector collector(&converter);
  converter.listentoOne(&source);
  feed(source, frames, kFrameMicroseconds);
  // Nine of the twelve frames must arrive, which allows for the one held back, the broken one and
  // one more.
  ASSERT_TRUE(collector.collect(frames.size() - 3));
  for (const CollectedFrame& f : collector.frames) EXPECT_EQ(4608u, f.payload.size());
  converter.listentoOne(nullptr);
}

TEST(PCM2MP3Converter, EncodesWholeChunksAndGathersFramesAcrossChunks) {
  // With 1152 samples each chunk is exactly one encoder frame. With 1000, a frame has to be
  // gathered from two chunks and the remainder carried on.
  for (int32_t chunkSamples : {1152, 1000}) {
    SCOPED_TRACE(chunkSamples);
    FedAudioStream source(StreamInfo::fromWaveFormat(kRate, 16, 2, chunkSamples), chunkSamples * 4, 80);
    PCM2MP3Converter converter(128000, 40, true, 0);
    Collector collector(&converter);
    converter.listentoOne(&source);
    StreamInfo* out = converter.getStreamInfo();
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(kWaveFormatMp3, out->audio.wfx.wFormatTag);
    EXPECT_EQ(16000u, out->audio.wfx.nAvgBytesPerSec);
    std::free(out);

    const int32_t chunks = chunkSamples == 1152 ? 30 : 35;
    const uint64_t chunkMicroseconds = uint64_t{1000000} * chunkSamples / kRate;
    std::vector<std::vector<uint8_t>> pcm;
    for (int32_t c = 0; c < chunks; ++c) {
      const std::vector<int16_t> tone = sineTone(1000, kRate, 2, chunkSamples, int64_t{c} * chunkSamples);
      pcm.emplace_back(reinterpret_cast<const uint8_t*>(tone.data()),
                       reinterpret_cast<const uint8_t*>(tone.data()) + tone.size() * 2);
    }
    feed(source, pcm, chunkMicroseconds);
    // Both sizes come to 28 frames: 30 x 1152 / 1152 - 2, and 35 x 1000 / 1152 = 30 after
    // truncation, less 2.
    const size_t expected = size_t(chunks) * chunkSamples / 1152 - 2;  // the encoder holds one back
    ASSERT_TRUE(collector.collect(expected));
    for (size_t i = 0; i < collector.frames.size(); ++i) {
      const CollectedFrame& f = collector.frames[i];
      SCOPED_TRACE(i);
      // A frame without padding has 144 x 128000 / 44100 = 417.9 bytes, cut to 417.
      ASSERT_EQ(417u, f.payload.size());
      EXPECT_TRUE(JMP3::parseHeader(f.payload.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
      EXPECT_EQ(i, f.number);
      EXPECT_TRUE(f.timestamp & FrameHeader::kTimestampFlag);
      // The time of the first sample of an encoder frame: a multiple of 1152 samples.
      const uint64_t t = f.timestamp & ~FrameHeader::kTimestampFlag;
      const uint64_t firstSample = (i + 1) * 1152;
      // The source's times are multiples of a truncated duration. For 1000 samples that is 22675
      // instead of 22675.7 microseconds, so by chunk 34 they are about 25 behind the exact time,
      // which the tolerance has to cover.
      EXPECT_NEAR(double(firstSample) * 1e6 / kRate, double(t), 25.0 + double(chunkMicroseconds) / 1000);
    }
    converter.listentoOne(nullptr);
  }
}

TEST(MP3Converters, RefuseWrongBitratesAndWrongSources) {
  EXPECT_EQ("unsupported MP3 bitrate(176000)", thrownText([] { PCM2MP3Converter converter(176000, 5, true, 0); }));
  PCM2MP3Converter encoder(128000, 5, true, 0);
  EXPECT_EQ(835, encoder.maxPayload());
  MP32PCMConverter decoder(0, 5, true, 0);
  JMP3Encoder lame(128000, kRate, 2, false);
  FedAudioStream mp3(mp3Info(lame), 1952, 5);
  FedAudioStream pcm(StreamInfo::fromWaveFormat(kRate, 16, 2, 1152), 4608, 5);
  FedAudioStream pcm8(StreamInfo::fromWaveFormat(kRate, 8, 2, 1152), 4608, 5);
  EXPECT_EQ("invalid stream", thrownText([&] { decoder.listentoOne(&pcm); }));
  EXPECT_EQ("invalid stream", thrownText([&] { encoder.listentoOne(&mp3); }));
  EXPECT_EQ("invalid stream", thrownText([&] { encoder.listentoOne(&pcm8); }));
  // Each of these streams was offered to the converter that cannot use it. A refusal must leave no
  // reader registered on the stream.
  EXPECT_EQ(0u, pcm.getBuffer()->readerBits.load());
  EXPECT_EQ(0u, mp3.getBuffer()->readerBits.load());
}

}  // namespace
