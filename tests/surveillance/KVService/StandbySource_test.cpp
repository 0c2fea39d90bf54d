// Stand-by silence: the silence blocks, the silent MP3 frames and the generated source built
// from a served source's description.
#include "surveillance/KVService/StandbySource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"
#include "surveillance/KVService/SilenceBlocks.h"
#include "tests/support/RecordingNotifier.h"
#include "tests/support/registry_fixture.h"

namespace {

// Each row's size is samples x channels x bits / 8, so 4096 x 2 x 16 / 8 gives 16384. The last
// four rows each break one rule: too many samples, three channels, 24 bits, no samples. A refusal
// is a null pointer together with a byte count of 0.
TEST(SilenceBlock, SizesAndRefusals) {
  struct Case {
    uint32_t samples, channels, bits, bytes;
  } cases[] = {{4096, 2, 16, 16384}, {4096, 2, 8, 8192}, {1, 1, 8, 1},     {1024, 1, 16, 2048},
               {4097, 2, 16, 0},     {1024, 3, 16, 0},   {1024, 2, 24, 0}, {0, 1, 16, 0}};
  for (const Case& c : cases) {
    // The start value 77 matches no row, so a refusal that left the count untouched would fail the
    // comparison with 0.
    uint32_t bytes = 77;
    const uint8_t* block = silenceBlock(c.samples, c.channels, c.bits, bytes);
    EXPECT_EQ(c.bytes, bytes) << c.samples << "/" << c.channels << "/" << c.bits;
    EXPECT_EQ(c.bytes != 0, block != nullptr) << c.samples << "/" << c.channels << "/" << c.bits;
  }
}

TEST(SilenceBlock, EightBitSilenceIsMidScaleAndSixteenBitIsZero) {
  uint32_t bytes = 0;
  const uint8_t* eight = silenceBlock(4096, 2, 8, bytes);
  ASSERT_EQ(8192u, bytes);
  // 8-bit PCM is unsigned, so its rest level is 0x80 and a block of zeros would be a full negative
  // swing; 16-bit PCM is signed and rests at 0.
  EXPECT_TRUE(std::all_of(eight, eight + bytes, [](uint8_t b) { return b == 0x80; }));
  const uint8_t* sixteen = silenceBlock(4096, 2, 16, bytes);
  ASSERT_EQ(16384u, bytes);
  EXPECT_TRUE(std::all_of(sixteen, sixteen + bytes, [](uint8_t b) { return b == 0; }));

  StreamWaveFormat wave{};
  wave.nChannels = 2;
  wave.wBitsPerSample = 8;
  // Equal pointers show that a shorter request gets the start of the same shared block, with only
  // the byte count cut down: 100 samples x 2 channels x 1 byte = 200. The count overwrites
  // `bytes`, so the scans of the whole blocks have to come first.
  EXPECT_EQ(eight, silenceBlockForWave(100, wave, bytes));
  EXPECT_EQ(200u, bytes);
  // Mono shares the block that was asked for as stereo, since silence is the same for both
  // layouts: 512 samples x 2 bytes = 1024.
  EXPECT_EQ(sixteen, silenceBlockForFormat({8000, 16, 1, 512}, bytes));
  EXPECT_EQ(1024u, bytes);
}

// The same four values go into the plain fields and into the stream info, so the two halves of the
// description agree.
MikeDesc pcmSource(int32_t rate, int32_t bits, int32_t channels, int32_t samplesPerFrame) {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  desc.setSamplesPerSec(rate);
  desc.setBitsPerSample(bits);
  desc.setChannels(channels);
  desc.setSamplesPerFrame(samplesPerFrame);
  desc.setStreamInfo(SharedMike::makePcmStreamInfo(rate, bits, channels, samplesPerFrame));
  return desc;
}

// The stream info is made for 64000 bit/s whatever `bitRate` says, so the 128000 case below can
// get its 417 bytes only from the bit rate field. Without stream info the description still names
// a bit rate, which is not enough for a stand-by source.
MikeDesc mp3Source(int32_t bitRate, bool withStreamInfo = true) {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  desc.setBitRate(bitRate);
  if (withStreamInfo) desc.setStreamInfo(SharedMike::makeMp3StreamInfo(64000));
  return desc;
}

// `frame` is borrowed, not copied. It is read after the description it came from has gone, so it
// has to point at storage that outlives that description.
struct Generated {
  uint32_t frameBytes;
  int32_t period;
  const uint8_t* frame;
  uint32_t formatTag;
};

// The checks here are EXPECT and not ASSERT because a fatal assertion can't be used in a function
// that returns a value; a mismatch is recorded and the fields are returned all the same.
Generated describe(kvsec_provider::AudioSoft& soft) {
  MikeDesc out;
  soft.getDesc(out);
  EXPECT_EQ(MikeDesc::kSoft, out.getType());
  EXPECT_EQ(1u, out.getFrameCount());
  uint32_t length = 0;
  const uint8_t* frame = out.getFrame(0, &length);
  return {length, out.getPeriod(), frame, out.getStreamInfo()->audio.wfx.wFormatTag};
}

class StandbySourceTest : public RegistryTest {};

TEST_F(StandbySourceTest, PcmSourceGetsSilenceBlocksAtItsFrameRate) {
  // The caller owns the source that is returned, so each one goes straight into the unique_ptr.
  std::unique_ptr<kvsec_provider::AudioSoft> soft(makeStandbySource(pcmSource(8000, 16, 1, 1024)));
  ASSERT_NE(nullptr, soft);
  const Generated g = describe(*soft);
  // 1024 samples of 2 bytes make 2048 bytes, and 1024 / 8000 s is a period of 128 ms.
  EXPECT_EQ(2048u, g.frameBytes);
  EXPECT_EQ(128, g.period);
  EXPECT_EQ(kWaveFormatPcm, g.formatTag);
  EXPECT_TRUE(std::all_of(g.frame, g.frame + g.frameBytes, [](uint8_t b) { return b == 0; }));

  // 22050 Hz, 8-bit stereo, 1000 samples: 45.35 ms rounds to 45.
  soft.reset(makeStandbySource(pcmSource(22050, 8, 2, 1000)));
  ASSERT_NE(nullptr, soft);
  const Generated stereo = describe(*soft);
  EXPECT_EQ(2000u, stereo.frameBytes);
  EXPECT_EQ(45, stereo.period);
  EXPECT_EQ(0x80, stereo.frame[0]);
}

TEST_F(StandbySourceTest, Mp3SourceGetsTheSilentFrameOfItsBitRate) {
  std::unique_ptr<kvsec_provider::AudioSoft> soft(makeStandbySource(mp3Source(64000)));
  ASSERT_NE(nullptr, soft);
  const Generated g = describe(*soft);
  // Size and period belong together: 64000 bit/s over 24 ms is 1536 bits, or 192 bytes.
  EXPECT_EQ(192u, g.frameBytes);
  EXPECT_EQ(24, g.period);
  EXPECT_EQ(kWaveFormatMp3, g.formatTag);
  // The same address, not just equal bytes: the source hands out the shared silent frame itself.
  EXPECT_EQ(JMP3::silentFrame(64000)->frame, g.frame);

  soft.reset(makeStandbySource(mp3Source(128000)));
  ASSERT_NE(nullptr, soft);
  // 417 bytes are 3336 bits, which last 26.06 ms at 128000 bit/s, hence the period of 26.
  EXPECT_EQ(417u, describe(*soft).frameBytes);
  EXPECT_EQ(26, describe(*soft).period);

  // 8000 bit/s has a silent frame but no MP3 stream descriptor to carry it.
  try {
    // The throw comes while the argument is evaluated, before reset() runs, so `soft` still holds
    // the 128000 source afterwards.
    soft.reset(makeStandbySource(mp3Source(8000)));
    ADD_FAILURE() << "no error";
  } catch (JError* error) {
    // The error is thrown as a pointer, so this handler owns it: its text is copied out first,
    // then it is deleted.
    char text[256] = "";
    error->describe(text, sizeof text);
    EXPECT_NE(nullptr, std::strstr(text, "unsupported MP3 bitrate")) << text;
    delete error;
  }
}

TEST_F(StandbySourceTest, NoStandbyWithoutAMatchingSilence) {
  // These sources give null, unlike the 8000 bit/s case, which throws. Callers have to be ready
  // for both outcomes.
  EXPECT_EQ(nullptr, makeStandbySource(mp3Source(72000)));
  EXPECT_EQ(nullptr, makeStandbySource(mp3Source(64000, false)));
  EXPECT_EQ(nullptr, makeStandbySource(MikeDesc()));
  EXPECT_EQ(nullptr, makeStandbySource(pcmSource(8000, 24, 1, 1024)));  // no 24-bit block
}

TEST_F(StandbySourceTest, StartedStandbyPublishesSilentFrames) {
  std::unique_ptr<kvsec_provider::AudioSoft> soft(makeStandbySource(pcmSource(8000, 16, 1, 512)));
  ASSERT_NE(nullptr, soft);
  RecordingNotifier notifier;
  // The 7 is the caller's context, which comes back in the notifier's event.
  soft->open(&notifier, 7, false, false);
  // The reader connects only after the source has reported itself up; the assertion also keeps
  // events()[0] from being read while the list is empty.
  ASSERT_TRUE(notifier.waitForEvents(1));
  ASSERT_TRUE(notifier.events()[0].up);
  EXPECT_EQ(7u, notifier.events()[0].context);

  StreamClient reader;
  reader.connect(soft->getStream(), nullptr);
  std::atomic<bool> stop{false};
  int frames = 0;
  // Several waits in a row show that the source goes on publishing rather than delivering one
  // frame. `stop` stays false throughout, so it ends none of the waits.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint8_t* chunk = reader.waitFrame(&stop, nullptr, 0, 0);
    ASSERT_NE(nullptr, chunk);
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
    // 512 samples of 2 bytes, the size described for this source.
    EXPECT_EQ(1024u, header->getLength());
    EXPECT_TRUE(std::all_of(header->payload(), header->payload() + 1024, [](uint8_t b) { return b == 0; }));
    ++frames;
  }
  // The reader gives back its last frame and leaves the stream before the source that supplies the
  // stream is closed.
  reader.releaseFrame();
  reader.connect(nullptr, nullptr);
  soft->close();
  EXPECT_EQ(3, frames);
}

}  // namespace
