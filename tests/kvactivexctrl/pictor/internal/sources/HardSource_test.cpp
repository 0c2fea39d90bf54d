// Tests of the board and sound-card parts: what their addresses set, how connecting programs the
// channel on each board family, their stream names, and connect/disconnect answers.
#include <gtest/gtest.h>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/sources/CAHardSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVHardSource.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/FakeBoardChannel.h"

namespace {

TEST(CVHardSource, TakesTheStandardAndParametersOfItsAddress) {
  // Declared before the parts, so it is destroyed after them; both hold a pointer to it.
  FakeBoardChannel channel(4, 2);
  CVHardSource pal("pci://video:2[PAL_BGHI,Composite,CBR:64]", &channel);
  EXPECT_EQ(3, pal.getCategory());
  EXPECT_EQ(5, pal.getProtocol());
  EXPECT_STREQ("KVBoard_2", pal.getName());
  EXPECT_EQ(720, *pal.getWidth());
  EXPECT_EQ(576, *pal.getHeight());
  EXPECT_EQ(0x1206, pal.video.standard);
  // Rates are in hundredths per second: 5000 is the 50 fields of PAL, and 5994 further down is the
  // 59.94 of NTSC.
  EXPECT_EQ(5000, pal.getFPS());
  EXPECT_EQ(5000, pal.getNominalRate());
  EXPECT_EQ(1, pal.getInput());
  EXPECT_EQ(64, pal.getBandwidthTarget());
  EXPECT_EQ(-1, pal.getQuality());

  CVHardSource ntsc("pci://video:2[ntsc_jp,y/c,ubr:0]", &channel);
  EXPECT_EQ(0x2103, ntsc.video.standard);
  EXPECT_EQ(486, *ntsc.getHeight());
  EXPECT_EQ(5994, ntsc.getFPS());
  EXPECT_EQ(0, ntsc.getQuality());
  // Asking for a name uses it up: the number after the board name goes from 1 to 2 on the second
  // call.
  EXPECT_STREQ("KVBoard_2_1", ntsc.makeStreamName());
  EXPECT_STREQ("KVBoard_2_2", ntsc.makeStreamName());
}

TEST(CVHardSource, ChangesItsStandardThroughTheChannel) {
  FakeBoardChannel channel(4, 1);
  CVHardSource part("pci://video:1[pal_bghi,composite,ubr:50]", &channel);
  part.setVideoFormat(0x2100);
  // The channel's record is decimal text, so 0x2100 appears as 8448. Height and nominal rate then
  // follow the new standard.
  EXPECT_TRUE(channel.has("setVideoFormat 8448"));
  EXPECT_EQ(486, *part.getHeight());
  EXPECT_EQ(5994, part.getNominalRate());
  try {
    part.setVideoFormat(0x1234);
    // Without this line a call that throws nothing would skip the handler and pass unnoticed.
    ADD_FAILURE() << "no error for a code outside the table";
  } catch (JTextError* error) {
    EXPECT_STREQ("Invalid params", error->text);
    delete error;
  }
  // The channel is given the code (0x1234 is 4660) even though the part then throws, while the
  // part's own standard stays at the last accepted one.
  EXPECT_TRUE(channel.has("setVideoFormat 4660"));
  EXPECT_EQ(0x2100, part.video.standard);
}

// A suite name of its own, because googletest wants one fixture class per suite and CVHardSource
// is already used with plain TEST.
class CVHardSourceConnect : public BoardFixture {};

TEST_F(CVHardSourceConnect, SelectsTheChannelInputOfEachFamily) {
  // The input number sent to the channel depends on the board kind as well as the address: s_video
  // is 4 on kind 4 but 0 on kind 1, and composite is 0 on kind 4 but 1 on kind 1.
  const struct {
    int kind;
    const char* input;
    int32_t selected;
  } cases[] = {{4, "s_video", 4}, {4, "composite", 0}, {2, "y/c", 4}, {1, "s_video", 0}, {1, "composite", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.input);
    // A new channel for each row, so a call recorded for an earlier row cannot satisfy the has()
    // checks of this one.
    FakeBoardChannel channel(c.kind, 1);
    CVHardSource part((std::string("pci://video:1[pal_bghi,") + c.input + ",cbr:64]").c_str(), &channel);
    ASSERT_EQ(KVERR_NOERROR, part.connect());
    EXPECT_EQ(c.selected, channel.input);
    // 4614 is 0x1206, the code that pal_bghi stands for in the address.
    EXPECT_TRUE(channel.has("setVideoFormat 4614"));
    EXPECT_TRUE(channel.has("setVideoFlag 1"));
    EXPECT_TRUE(channel.has("startVideoCapture"));
    // The address value is multiplied by 256 on its way to the channel: 64 * 256 = 16384.
    EXPECT_TRUE(channel.has("setBandwidth 16384"));
    EXPECT_NE(nullptr, part.getStream());
    EXPECT_TRUE(part.isConnected());
    // A second connect is refused but leaves the first connection usable, as the successful
    // disconnect on the next line shows.
    EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, part.connect());
    EXPECT_EQ(KVERR_NOERROR, part.disconnect());
    EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
    EXPECT_EQ(nullptr, part.getStream());
  }
}

TEST_F(CVHardSourceConnect, PassesOnlyAQualityAboveZero) {
  FakeBoardChannel channel(4, 1);
  CVHardSource none("pci://video:1[pal_bghi,y/c,ubr:0]", &channel);
  ASSERT_EQ(KVERR_NOERROR, none.connect());
  EXPECT_FALSE(channel.has("setQuality 0"));
  // Both parts use the same channel, so the first one lets go of it before the second connects.
  none.disconnect();
  CVHardSource some("pci://video:1[pal_bghi,y/c,ubr:70]", &channel);
  ASSERT_EQ(KVERR_NOERROR, some.connect());
  EXPECT_TRUE(channel.has("setQuality 70"));
}

TEST_F(CVHardSourceConnect, AFailedCaptureLeavesThePartDisconnected) {
  FakeBoardChannel channel(4, 1);
  channel.refuseCapture = true;
  CVHardSource part("pci://video:1[pal_bghi,y/c,ubr:10]", &channel);
  // The refused capture comes back as connect's own error number, and the part must then look as
  // if it had never connected: no stream is left and there is nothing to disconnect.
  EXPECT_EQ(KVERR_ALREADYPLAYING, part.connect());
  EXPECT_FALSE(part.isConnected());
  EXPECT_EQ(nullptr, part.getStream());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
}

TEST(CAHardSource, TakesTheSoundCardParametersOfItsAddress) {
  CAHardSource part("pci://audio:0[22050,16,1,1023]");
  EXPECT_STREQ("SoundCard_0", part.getName());
  EXPECT_EQ(3, part.getCategory());
  EXPECT_EQ(5, part.getProtocol());
  EXPECT_EQ(22050, part.audio.sampleRate);
  EXPECT_EQ(16, part.audio.bitsPerSample);
  EXPECT_EQ(1, part.audio.channels);
  // The odd chunk of 1023 is stored as 1022, the same reduction that the address parser's tests
  // expect.
  EXPECT_EQ(1022, part.audio.chunk);
  // Quality and rate have no meaning for this part, so both calls answer -1.
  EXPECT_EQ(-1, part.getQuality());
  EXPECT_EQ(-1, part.setRate(2.0f));
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
}

TEST(CAHardSource, CapturesFromTheSoundCard) {
  CAHardSource part("pci://audio:0[8000,16,1,800]");
  // This opens sound device 0, so the machine or platform layer running the test has to offer one.
  ASSERT_EQ(KVERR_NOERROR, part.connect());
  EXPECT_NE(nullptr, part.getStream());
  EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, part.connect());
  EXPECT_EQ(KVERR_NOERROR, part.disconnect());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
  // A device the card does not have.
  CAHardSource missing("pci://audio:99[8000,16,1,800]");
  // The constructor accepts device 99, since its number is well formed; that it does not exist
  // shows up at connect, as an error number and not as a thrown error.
  EXPECT_EQ(KVERR_UNKNOWNERROR, missing.connect());
  EXPECT_FALSE(missing.isConnected());
}

}  // namespace
