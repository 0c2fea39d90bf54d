// Tests of the ASF type-specific data: descriptors through it and back, the older video layout,
// audio without a stored wave format, and data that must be refused.
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"

namespace {

// The descriptors are released with std::free, as they are wherever these tests own one, so a
// plain unique_ptr with its delete would not match.
struct Freed {
  void operator()(StreamInfo* info) const { std::free(info); }
};
using Descriptor = std::unique_ptr<StreamInfo, Freed>;

std::vector<uint8_t> videoData() {
  // The rate is given in hundredths, 1250 for 12.5 frames per second, while the type data takes
  // the same rate as a double.
  Descriptor video(StreamInfo::fromVideoInfo(176, 144, kVideoFormatPalBghi, 1250, 2));
  return asfVideoTypeData(video.get(), 12.5);
}

std::vector<uint8_t> audioData() {
  Descriptor audio(StreamInfo::fromWaveFormat(22050, 16, 2, 1152));
  return asfAudioTypeData(audio.get());
}

// Writes the low byte first, whatever the byte order of the host. The offset is not checked, so
// both bytes must lie inside the data.
void patch16(std::vector<uint8_t>& data, size_t offset, uint16_t value) {
  data[offset] = static_cast<uint8_t>(value);
  data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

TEST(ASFStreamFormats, VideoComesBackWithItsHeaderRateAndFields) {
  const std::vector<uint8_t> data = videoData();
  EXPECT_EQ(40u + 86, data.size());
  Descriptor back(asfVideoDescriptor(data));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(176, back->video.bmi.biWidth);
  EXPECT_EQ(144, back->video.bmi.biHeight);
  EXPECT_EQ(kCodecKvv1, back->video.bmi.biCompression);
  EXPECT_EQ(25u, back->video.fpsNumerator);  // 12.5 frames per second
  EXPECT_EQ(2u, back->video.fpsDenominator);
  EXPECT_EQ(2u, back->video.fieldFlags);
  // The scale follows from the picture size: 2 for 176x144 here, 1 for 352x288 in the next test.
  EXPECT_EQ(2u, back->video.scale);  // QCIF
}

TEST(ASFStreamFormats, OlderVideoLayoutGetsAHeaderOfTheStoredSize) {
  std::vector<uint8_t> data = videoData();
  // Drops the last 40 of the 126 bytes, so no full bitmap header is left. The picture size can
  // then come only from the values patched in at 66 and 68.
  data.resize(86);
  patch16(data, 76, 4);
  patch16(data, 66, 352);
  patch16(data, 68, 288);
  Descriptor back(asfVideoDescriptor(data));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(40u, back->video.bmi.biSize);
  EXPECT_EQ(352, back->video.bmi.biWidth);
  EXPECT_EQ(288, back->video.bmi.biHeight);
  EXPECT_EQ(16, back->video.bmi.biBitCount);
  EXPECT_EQ(1u, back->video.scale);
}

TEST(ASFStreamFormats, AudioWithAndWithoutStoredWaveFormat) {
  std::vector<uint8_t> data = audioData();
  EXPECT_EQ(78u, data.size());
  // The order matters: the second pass shortens the same vector for good, from 78 to 60 bytes, and
  // sets the stored wave format size at 58 to 0.
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    if (!stored) {
      data.resize(60);
      patch16(data, 58, 0);
    }
    Descriptor back(asfAudioDescriptor(data));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(kWaveFormatPcm, back->audio.wfx.wFormatTag);
    EXPECT_EQ(2, back->audio.wfx.nChannels);
    EXPECT_EQ(22050u, back->audio.wfx.nSamplesPerSec);
    // Two channels of 2 bytes each make 4 bytes per sample frame. Both passes must give the same
    // values, whether they were stored or worked out.
    EXPECT_EQ(4, back->audio.wfx.nBlockAlign);
    EXPECT_EQ(22050u * 4, back->audio.wfx.nAvgBytesPerSec);
    EXPECT_EQ(1152u, back->audio.chunk);
  }
}

TEST(ASFStreamFormats, RefusesDataItCannotTrust) {
  // Each case damages one thing. A wave format of 40 bytes, for example, would need 60 + 40 = 100
  // bytes where the data has 78.
  const struct {
    const char* name;
    bool video;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"video below 82 bytes", true, [](auto& d) { d.resize(81); }},
      {"another video codec", true, [](auto& d) { d[0] ^= 1; }},
      {"bitmap header past the data", true, [](auto& d) { patch16(d, 76, 40 + 8 + 100); }},
      {"bitmap header size below 40", true, [](auto& d) { patch16(d, 76, 20); }},
      {"bitmap header cut short", true, [](auto& d) { d.resize(100); }},
      {"audio below 60 bytes", false, [](auto& d) { d.resize(59); }},
      {"another audio codec", false, [](auto& d) { d[4] ^= 1; }},
      {"another audio media GUID", false, [](auto& d) { d[16] ^= 1; }},
      {"wave format past the data", false, [](auto& d) { patch16(d, 58, 40); }},
      {"wave format below 18 bytes", false, [](auto& d) { patch16(d, 58, 10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one case's damage cannot be the reason another is refused.
    std::vector<uint8_t> data = c.video ? videoData() : audioData();
    c.damage(data);
    Descriptor back(c.video ? asfVideoDescriptor(data) : asfAudioDescriptor(data));
    EXPECT_EQ(nullptr, back);
  }
}
