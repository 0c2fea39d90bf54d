// Tests of the stream descriptor: builders, sizes and durations, compatibility, the RPC form.
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/core/doubleToFraction.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "tests/kvapi/kvutils/jstreambuffer/StreamInfoTest.h"
#include "tests/support/LogCapture.h"

namespace {

// A YUY2 picture with `extra` codec bytes, as a file reader would describe it.
InfoPtr yuy2(uint16_t bitCount, uint8_t extraByte) {
  // biSize 44 covers the 40-byte header and the four codec bytes. The two parameters let the
  // compatibility test vary the bit count or one codec byte alone.
  struct {
    StreamBitmapHeader bmi;
    uint8_t extra[4];
  } header{{44, 352, 288, 1, bitCount, fourCC("YUY2"), 0, 0, 0, 0, 0}, {extraByte, 2, 3, 4}};
  InfoPtr info = own(StreamInfo::makeVideo(&header.bmi, -1));
  // makeVideo marks its result as a compressed ADV601 stream, so the kind is overwritten here.
  // Being raw matters later: checkCompatible compares the bit count and codec bytes of raw
  // pictures.
  info->subtype = kStreamSubtypeRaw;
  info->content = 1;
  return info;
}

TEST(StreamInfo, FromWaveFormatBuildsAPcmDescriptor) {
  const InfoPtr info = pcm(8000, 160);
  const StreamWaveFormat& w = info->audio.wfx;
  EXPECT_EQ(kStreamTypeAudio, info->type);
  EXPECT_EQ(kStreamSubtypeRaw, info->subtype);
  EXPECT_EQ(kContentPcm, info->content);
  EXPECT_EQ(84u, info->infoSize);
  EXPECT_EQ(160u, info->audio.chunk);
  EXPECT_EQ(1, w.wFormatTag);
  EXPECT_EQ(1, w.nChannels);
  EXPECT_EQ(8000u, w.nSamplesPerSec);
  // 8000 samples of 2 bytes each make 16000 bytes a second.
  EXPECT_EQ(16000u, w.nAvgBytesPerSec);
  EXPECT_EQ(2, w.nBlockAlign);
  EXPECT_EQ(16, w.wBitsPerSample);
  EXPECT_EQ(0, w.cbSize);
  // The chunk counts samples: 160 of 2 bytes are 320 bytes, and 32 more make 352.
  EXPECT_EQ(352u, StreamInfo::maxFrameSize(info.get()));
}

TEST(StreamInfo, FromVideoInfoBuildsAWaveletDescriptor) {
  const InfoPtr info = own(StreamInfo::fromVideoInfo(352, 288, 0, 1250, 3));
  // Numbers are stored with the lowest byte first: 0x60, 1 is 352, 0x20, 1 is 288 and 0xE2, 4 is
  // the rate 1250, over the denominator 100. The 20 bytes not listed are zero and stand for the
  // five bitmap fields after the codec. A change in field order or padding breaks this comparison.
  const uint8_t expected[84] = {1,    0,   0,   0,  3,    0, 0, 0, 6,    0, 0, 0, 84,   0, 0,  0,  // common header
                                0x60, 1,   0,   0,  0x20, 1, 0, 0, 0,    0, 0, 0, 0xE2, 4, 0,  0,  // vidx vidy vf fps
                                100,  0,   0,   0,  3,    0, 0, 0, 0,    0, 0, 0,                  // den flags scale
                                40,   0,   0,   0,  0x60, 1, 0, 0, 0x20, 1, 0, 0, 1,    0, 16, 0,  // bitmap header
                                'K',  'V', 'V', '1'};
  EXPECT_EQ(0, std::memcmp(expected, info->bytes(), sizeof expected)) << "the bytes are the wire format";
}

TEST(StreamInfo, MakeVideoTakesTheFullPictureFromTheCodedSize) {
  // The coded size 352x288 is recognised as PAL at scale 1, so vidx and vidy become 720x576 while
  // the bitmap header keeps the coded width. The extra length is biSize less the header, 44 - 40 =
  // 4.
  const InfoPtr info = yuy2(16, 9);
  const StreamVideoPart& v = info->video;
  EXPECT_EQ(88u, info->infoSize);
  EXPECT_EQ(720u, v.vidx);
  EXPECT_EQ(576u, v.vidy);
  EXPECT_EQ(kVideoFormatPalBghi, v.videoFormat);
  EXPECT_EQ(5000u, v.fpsNumerator);
  EXPECT_EQ(100u, v.fpsDenominator);
  EXPECT_EQ(0u, v.fieldFlags);
  EXPECT_EQ(1u, v.scale);
  EXPECT_EQ(352, v.bmi.biWidth);
  ASSERT_EQ(4u, info->videoExtraLength());
  EXPECT_EQ(9, info->videoExtra()[0]);

  const InfoPtr copy = own(StreamInfo::fromVideoPart(&info->video));
  // The first 12 bytes are type, subtype and content, which yuy2 overwrote and fromVideoPart sets
  // afresh, so they are left out. The other 76 bytes reach to the end of the 88-byte descriptor.
  EXPECT_EQ(0, std::memcmp(info->bytes() + 12, copy->bytes() + 12, 76)) << "infoSize and the part";
  EXPECT_EQ(kContentAdv601, copy->content);
}

TEST(StreamInfo, AudioBuildersTakeTheKindFromTheFormatTag) {
  // Tag 1 gives raw PCM and tag 85 compressed MP3; tag 2 counts as compressed with the content
  // left at 0. The byte rate is filled in for PCM alone: block align 2 x 8000 = 16000.
  const struct {
    uint16_t tag;
    uint32_t subtype, content, averageBytes;
  } cases[] = {{1, 1, 1001, 16000}, {85, 3, 1002, 0}, {2, 3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    struct {
      StreamAudioPart part;
      uint8_t more[10];
    } __attribute__((packed)) source{{320, {c.tag, 1, 8000, 0, 2, 16, 50}, {7}}, {}};
    // The part itself has room for 46 extra bytes, so byte 49 falls on more[3]. Finding 42 there
    // in the result shows that the builders copy by cbSize, beyond the declared structure;
    // infoSize is then 84 + 50 = 134.
    source.more[3] = 42;  // extra byte 49
    for (const InfoPtr& info :
         {own(StreamInfo::makeAudio(&source.part.wfx, 320, -1)), own(StreamInfo::fromAudioPart(&source.part))}) {
      EXPECT_EQ(134u, info->infoSize);
      EXPECT_EQ(c.subtype, info->subtype);
      EXPECT_EQ(c.content, info->content);
      EXPECT_EQ(320u, info->audio.chunk);
      EXPECT_EQ(7, info->audioExtra()[0]);
      EXPECT_EQ(42, info->audioExtra()[49]);
    }
    EXPECT_EQ(c.averageBytes, own(StreamInfo::makeAudio(&source.part.wfx, 320, -1))->audio.wfx.nAvgBytesPerSec)
        << "PCM without a byte rate gets block align x rate";
  }
}

TEST(StreamInfo, ScaleFromSizeFindsTheFullPicture) {
  // Scale n means a picture halved n times in each direction. The first four rows match known PAL
  // or NTSC sizes, whose coded sizes are rounded: 44x30 at scale 4 belongs to 720x486, not to
  // 704x480. The others match no format, so the size is multiplied back, as in 100x50 at scale 3
  // to 800x400, with format 0 and a rate of 100.
  const struct {
    int32_t width, height, scale;
    uint32_t fullWidth, fullHeight, format, fps, flags;
  } cases[] = {{720, 576, 0, 720, 576, 4614, 5000, 0}, {352, 288, 1, 720, 576, 4614, 5000, 0},
               {176, 120, 2, 720, 486, 8448, 5994, 0}, {44, 30, 4, 720, 486, 8448, 5994, 0},
               {100, 50, 3, 800, 400, 0, 100, 3},      {20, 10, 4, 320, 160, 0, 100, 3},
               {640, 480, 1, 1280, 960, 0, 100, 3},    {90, 100, 2, 360, 400, 0, 100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    uint32_t fullWidth, fullHeight, format, fps, flags;
    EXPECT_EQ(c.scale, StreamInfo::scaleFromSize(c.width, c.height, &fullWidth, &fullHeight, &format, &fps, &flags));
    EXPECT_EQ(c.fullWidth, fullWidth);
    EXPECT_EQ(c.fullHeight, fullHeight);
    EXPECT_EQ(c.format, format);
    EXPECT_EQ(c.fps, fps);
    EXPECT_EQ(c.flags, flags);
  }
}

TEST(StreamInfo, MaxFrameSizeAndFrameDuration) {
  // The duration is a fraction in milliseconds. PAL gives 1000 x 100 / 2500 = 40. MP3 gives 1000 x
  // 1152 samples over the rate, but 576 samples at 22050 Hz. PCM gives 1000 x 320 bytes / 16000 =
  // 20. Metadata has 0 / 0, which must come out as 0 ms and not as NaN.
  const struct {
    const char* what;
    InfoPtr info;
    uint32_t maxFrameSize, numerator, denominator;
    double ms;
  } cases[] = {{"PAL video", pal(), 131072, 100000, 2500, 40.0},
               {"MP3 at 44100 Hz", mp3(44100, 16000), 1984, 1152000, 44100, 1152000.0 / 44100},
               {"MP3 at 22050 Hz", mp3(22050, 8000), 1984, 576000, 22050, 576000.0 / 22050},
               {"PCM", pcm(8000, 160), 352, 320000, 16000, 20.0},
               {"PCM without chunk", pcm(8000, 0), 96032, 0, 16000, 0.0},
               {"metadata", metadata(2001), 32, 0, 0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.maxFrameSize, StreamInfo::maxFrameSize(c.info.get()));
    // Starting from 1 shows that a zero result was really written.
    uint32_t numerator = 1, denominator = 1;
    StreamInfo::frameDuration(c.info.get(), &numerator, &denominator);
    EXPECT_EQ(c.numerator, numerator);
    EXPECT_EQ(c.denominator, denominator);
    EXPECT_DOUBLE_EQ(c.ms, StreamInfo::frameDurationMs(c.info.get()));
  }
}

// infoSize is 88 here, so the comparison also covers the four codec bytes behind the basic 84.
TEST(StreamInfo, DuplicateCopiesInfoSizeBytes) {
  const InfoPtr info = yuy2(16, 5);
  const InfoPtr copy = own(StreamInfo::duplicate(info.get()));
  EXPECT_EQ(0, std::memcmp(info.get(), copy.get(), info->infoSize));
  EXPECT_EQ(nullptr, StreamInfo::duplicate(nullptr));
}

TEST(StreamInfo, CheckCompatibleFollowsTheTypeThenTheDetails) {
  // The descriptor is taken by value and handed back, so one field can be changed inside the table
  // below.
  const auto modified = [](InfoPtr info, const std::function<void(StreamInfo&)>& change) {
    change(*info);
    return info;
  };
  // The type is compared even when only the type is asked for; the flag skips the rest. How deep
  // the comparison goes depends on the content: wavelet video ignores the bit count and MP3 the
  // bit rate, while raw video and PCM must agree in their format details, including the PCM chunk.
  const struct {
    const char* what;
    InfoPtr current, other;
    bool typeOnly;
    const char* error;  // null: compatible
  } cases[] = {
      {"video and audio", pal(), pcm(8000, 160), false, "Incompatible stream: differing type"},
      {"type only still compares types", pal(), pcm(8000, 160), true, "Incompatible stream: differing type"},
      {"type only accepts any video", pal(), own(StreamInfo::fromVideoInfo(352, 240, 0, 100, 3)), true, nullptr},
      {"picture size", pal(), own(StreamInfo::fromVideoInfo(352, 240, 0, 100, 3)), false,
       "Incompatible stream: differing image size"},
      {"subtype", pal(), modified(pal(), [](StreamInfo& i) { i.subtype = 2; }), false,
       "Incompatible stream: differing subtype"},
      {"content", pal(), modified(pal(), [](StreamInfo& i) { i.content = 7; }), false,
       "Incompatible stream: differing content"},
      {"codec", pal(), modified(pal(), [](StreamInfo& i) { i.video.bmi.biCompression = fourCC("KVV2"); }), false,
       "Incompatible stream: differing compression algorithm"},
      {"wavelet ignores bitmap details", pal(), modified(pal(), [](StreamInfo& i) { i.video.bmi.biBitCount = 8; }),
       false, nullptr},
      {"raw bit count", yuy2(16, 1), yuy2(24, 1), false, "Incompatible stream: differing video info"},
      {"raw codec bytes", yuy2(16, 1), yuy2(16, 2), false, "Incompatible stream: differing video info"},
      {"raw equal", yuy2(16, 1), yuy2(16, 1), false, nullptr},
      {"MP3 bit rates", mp3(44100, 16000), mp3(44100, 8000), false, nullptr},
      {"PCM chunk sizes", pcm(8000, 160), pcm(8000, 320), false, "Incompatible stream: differing audio info"},
      {"PCM equal", pcm(8000, 160), pcm(8000, 160), false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture capture;
    try {
      c.current->checkCompatible(c.other.get(), c.typeOnly);
      // Reaching this line means that nothing was raised, so the row must expect no error.
      EXPECT_EQ(nullptr, c.error);
    } catch (JError* error) {
      char text[256];
      error->describe(text, sizeof text);
      // The text has been copied out, and the error is freed before the ASSERT, which leaves the
      // test when it fails.
      delete error;
      ASSERT_NE(nullptr, c.error) << text;
      EXPECT_STREQ(c.error, text);
    }
  }
}

// A mismatch leaves two records: the exception line, and a dump at level 11 that holds both
// descriptors. The expected dump is built with writeLog and the separator "\r\n", so it follows
// changes of the text form; only the headings and their order are fixed here.
TEST(StreamInfo, AnIncompatibleStreamIsLoggedWithBothDescriptors) {
  const InfoPtr current = pcm(8000, 160);
  const InfoPtr other = pcm(8000, 320);
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  try {
    current->checkCompatible(other.get(), false);
    ADD_FAILURE() << "no error";
  } catch (JError* error) {
    delete error;
  }
  EXPECT_EQ(1u, capture->linesContaining("Exception CATCH|Incompatible stream: differing audio info").size());
  const auto dumps = capture->linesContaining("Current stream:");
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ(11, dumps[0].level);
  std::string currentLog, otherLog;
  StreamInfo::writeLog(current.get(), currentLog, "\r\n");
  StreamInfo::writeLog(other.get(), otherLog, "\r\n");
  EXPECT_NE(std::string::npos,
            dumps[0].line.find("|Current stream:\r\n" + currentLog + "\r\nOther stream:\r\n" + otherLog + "\r\n"));
}

TEST(StreamInfo, TheBinaryFormRoundTripsThroughAnRpcParameter) {
  // The four descriptors differ in what follows the basic part: nothing for PAL and PCM, codec
  // bytes for YUY2, format bytes for MP3. A transfer that dropped those bytes would fail on the
  // length or the comparison.
  for (const InfoPtr& info : {pal(), yuy2(16, 3), mp3(44100, 16000), pcm(8000, 160)}) {
    SCOPED_TRACE(info->infoSize);
    JParams sent;
    sent.setBinary("StreamInfo", info->bytes(), info->infoSize);
    std::string text;
    sent.toString(text, ',');
    JParams received;
    received.parse(text.c_str());
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(received.getBinary("StreamInfo", bytes, &length, true));
    // getBinary allocates the array, which is released with delete[]. The duplicate below is a
    // separate block that InfoPtr releases with free, so the two must not share an owner.
    const std::unique_ptr<uint8_t[]> owned(bytes);
    ASSERT_EQ(info->infoSize, length);
    const InfoPtr copy = own(StreamInfo::duplicate(reinterpret_cast<const StreamInfo*>(bytes)));
    EXPECT_EQ(0, std::memcmp(info.get(), copy.get(), length));
    EXPECT_NO_THROW(info->checkCompatible(copy.get(), false));
  }
}

TEST(DoubleToFraction, GivesTheRatesFraction) {
  // The continued fraction of 29.97 is 29; 1, 32, 3, and its steps 29/1, 30/1, 989/33 end at
  // 2997/100. The sign goes to the numerator, and a value as small as 0.00001 becomes 0/1.
  const struct {
    double value;
    int32_t numerator, denominator;
  } cases[] = {{29.97, 2997, 100}, {25.0, 25, 1}, {-0.5, -1, 2}, {12.5, 25, 2}, {0.00001, 0, 1}, {7.0 / 3, 7, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    int32_t numerator = 0, denominator = 0;
    doubleToFraction(c.value, &numerator, &denominator);
    EXPECT_EQ(c.numerator, numerator);
    EXPECT_EQ(c.denominator, denominator);
  }
}

TEST(DoubleToFraction, StaysInThirtyTwoBitsForAnyValue) {
  // The golden section's terms are all 1 and its remainders never fall below the cut, so the
  // fraction grows until it must stop; a file's rate can be anything.
  const double golden = (std::sqrt(5.0) - 1) / 2;
  int32_t numerator = 0, denominator = 0;
  doubleToFraction(golden, &numerator, &denominator);
  // The two checks fit together: a fraction of this kind misses the golden section by about 1 /
  // (2.236 x denominator squared), some 4e-13 at 2^20, which is within the tolerance.
  EXPECT_GT(denominator, 1 << 20);
  EXPECT_NEAR(golden, double(numerator) / denominator, 1e-12);
  // Values too large for 32 bits stop at the limit over 1. The negative limit is -INT32_MAX, not
  // INT32_MIN, so both signs are symmetric. NaN gives 0/1, which keeps the denominator usable.
  const struct {
    double value;
    int32_t numerator, denominator;
  } cases[] = {{1e12, INT32_MAX, 1}, {-1e300, -INT32_MAX, 1}, {std::nan(""), 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    doubleToFraction(c.value, &numerator, &denominator);
    EXPECT_EQ(c.numerator, numerator);
    EXPECT_EQ(c.denominator, denominator);
  }
}

}  // namespace
