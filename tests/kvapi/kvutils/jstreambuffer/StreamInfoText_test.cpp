// Tests of the descriptor's text forms and the names of its codes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfoNames.h"
#include "tests/kvapi/kvutils/jstreambuffer/StreamInfoTest.h"

namespace {

// Compares the text forms of stream descriptors, character by character, with the expected
// strings. The descriptors come from the shared builders and from two local ones that add codec or
// format bytes. They pass through writeLog or writeAttributes with ';' as the separator, so that a
// whole form fits on one line. Further tests call the functions that name single codes, including
// codes that have no name.
std::string logForm(const InfoPtr& info) {
  std::string out;
  StreamInfo::writeLog(info.get(), out, ";");
  return out;
}

std::string attributeForm(const InfoPtr& info) {
  std::string out = "<";  // appended to, not replaced
  StreamInfo::writeAttributes(info.get(), out, ";");
  return out;
}

// Audio of format tag 2 with three extra bytes 1, 2, 3.
InfoPtr otherAudio() {
  // Packing puts the extra bytes directly behind the wave header, where cbSize = 3 says they are;
  // padding between the two members would shift them.
  struct {
    StreamWaveFormat wfx;
    uint8_t extra[3];
  } __attribute__((packed)) format{{2, 1, 8000, 4000, 1, 4, 3}, {1, 2, 3}};
  return own(StreamInfo::makeAudio(&format.wfx, 0, -1));
}

// A temporally coded picture: codec "KVV2" and the temporal level 3 after the bitmap header.
InfoPtr temporalVideo() {
  // biSize 44 is the 40-byte bitmap header plus the 4-byte level, and it is what marks the level
  // as codec data belonging to the descriptor.
  struct {
    StreamBitmapHeader bmi;
    uint32_t level;
  } header{{44, 720, 576, 1, 16, fourCC("KVV2"), 0, 0, 0, 0, 0}, 3};
  return own(StreamInfo::makeVideo(&header.bmi, -1));
}

TEST(StreamInfoText, LogFormOfAPalVideoDescriptor) {
  EXPECT_EQ(
      "type=Video;subtype=Compressed bitstream;content=ADV601;infoSize=84;vidx=720;vidy=576;vf=PAL(BGHI);fps=25.0;"
      "scale=FULL;bmi={;biSize=40;biWidth=720;biHeight=576;biPlanes=1;biBitCount=16;biCompression=Korvane 1;"
      "biSizeImage=0;biXPelsPerMeter=0;biYPelsPerMeter=0;biClrUsed=0;biClrImportant=0;}",
      logForm(pal()));
}

TEST(StreamInfoText, LogFormsOfCodecAndFormatBytes) {
  // infoSize grows with the bytes that follow the basic 84: 88 with the 4-byte temporal level, 96
  // with the 12 MP3 bytes, 87 with three extra bytes. The level 3 is listed byte by byte with the
  // lowest first, hence {3,0,0,0}.
  const struct {
    const char* what;
    InfoPtr info;
    const char* expected;
  } cases[] = {
      {"codec bytes after the bitmap header", temporalVideo(),
       "type=Video;subtype=Compressed bitstream;content=ADV601;infoSize=88;vidx=720;vidy=576;vf=PAL(BGHI);fps=50.0;"
       "scale=FULL;bmi={;biSize=44;biWidth=720;biHeight=576;biPlanes=1;biBitCount=16;biCompression=Korvane 2;"
       "biSizeImage=0;biXPelsPerMeter=0;biYPelsPerMeter=0;biClrUsed=0;biClrImportant=0;additional bytes = {3,0,0,0}"},
      {"PCM stops after the bits per sample", pcm(8000, 160),
       "type=Audio;subtype=Raw;content=PCM;infoSize=84;chunk=160;si={;wFormatTag=PCM;nChannels=1;"
       "nSamplesPerSec=8000;nAvgBytesPerSec=16000;nBlockAlign=2;wBitsPerSample=16;}"},
      {"MP3 names its extra fields", mp3(44100, 16000),
       "type=Audio;subtype=Compressed bitstream;content=MP3;infoSize=96;chunk=1152;si={;wFormatTag=MP3;nChannels=2;"
       "nSamplesPerSec=44100;nAvgBytesPerSec=16000;nBlockAlign=1;wBitsPerSample=0;cbSize=12;wId=ID_MPEG;"
       "fdwFlags=PADDING_ISO;nBlockSize=418;nFramesPerBlock=1;nCodecDelay=1393;}"},
      {"other formats list their extra bytes", otherAudio(),
       "type=Audio;subtype=Compressed bitstream;content=Unknown;infoSize=87;chunk=0;si={;wFormatTag=2;nChannels=1;"
       "nSamplesPerSec=8000;nAvgBytesPerSec=4000;nBlockAlign=1;wBitsPerSample=4;cbSize=3;Extra bytes={;1,2,3};}"},
      {"metadata has the common items only", metadata(2001),
       "type=MetaData;subtype=Unknown;content=GPS Coords;infoSize=16;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, logForm(c.info));
  }
}

TEST(StreamInfoText, AttributeForms) {
  // TemporalLevel comes from the codec bytes after the bitmap header and is 0 when there are none.
  // Fps is the quotient of the two numbers written after it: 5000 / 100 gives 50.0.
  const struct {
    const char* what;
    InfoPtr info;
    const char* expected;
  } cases[] = {
      {"PCM", pcm(8000, 160),
       "<Type=\"Audio\";SubType=\"Raw\";Content=\"PCM\";InfoSize=\"84\";Chunk=160;Compression=\"PCM\";Channels=1;"
       "BitsPerSamples=16;SamplesPerSec=8000;"},
      {"video without codec bytes has temporal level 0", pal(),
       "<Type=\"Video\";SubType=\"Compressed bitstream\";Content=\"ADV601\";InfoSize=\"84\";Vidx=720;Vidy=576;"
       "VideoFormat=\"PAL(BGHI)\";Fps=25.0;FpsNumerator=2500;FpsDenominator=100;Scale=\"FULL\";"
       "Compression=\"comp_kvv1\";TemporalLevel=0;"},
      {"temporal video", temporalVideo(),
       "<Type=\"Video\";SubType=\"Compressed bitstream\";Content=\"ADV601\";InfoSize=\"88\";Vidx=720;Vidy=576;"
       "VideoFormat=\"PAL(BGHI)\";Fps=50.0;FpsNumerator=5000;FpsDenominator=100;Scale=\"FULL\";"
       "Compression=\"comp_kvv2\";TemporalLevel=3;"},
      {"metadata ends after InfoSize", metadata(2001),
       "<Type=\"MetaData\";SubType=\"Unknown\";Content=\"GPS Coords\";InfoSize=\"16\";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, attributeForm(c.info));
  }
}

TEST(StreamInfoText, FrameRatesShowTheHundredthsWithoutALeadingZero) {
  // The whole part and the hundredths are written as two integers. 2505 / 100 is 25 and 5
  // hundredths, so it reads "25.5", not "25.05"; 30000 / 1001 is cut to 29.97. A zero denominator
  // gives 0.0 instead of a division. The ';' in the expected text makes sure that no further digit
  // follows.
  const struct {
    uint32_t numerator, denominator;
    const char* fps;
  } cases[] = {{2997, 100, "fps=29.97;"},
               {2500, 100, "fps=25.0;"},
               {2505, 100, "fps=25.5;"},
               {30000, 1001, "fps=29.97;"},
               {5, 0, "fps=0.0;"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    InfoPtr info = pal();
    info->video.fpsNumerator = c.numerator;
    info->video.fpsDenominator = c.denominator;
    EXPECT_NE(std::string::npos, logForm(info).find(c.fps));
  }
}

TEST(StreamInfoText, CodesWithoutANameAreWrittenAsNumbersOrUnknown) {
  // Types, subtypes and contents without a name become "Unknown", while codecs, scales and the
  // other codes here fall back to their decimal number. fourCC puts the first letter in the lowest
  // byte, so "ABCD" is 0x44434241, which is 1145258561.
  const struct {
    void (*append)(std::string&, uint32_t);
    uint32_t code;
    const char* expected;
  } cases[] = {{appendTypeName, 3, "Unknown"},      {appendSubtypeName, 4, "JParams"},
               {appendSubtypeName, 0, "Unknown"},   {appendContentName, 9, "Unknown"},
               {appendContentName, 5, "WAVELET97"}, {appendCodecName, fourCC("YUY2"), "Raw YUV"},
               {appendCodecName, 0, "Raw RGB"},     {appendCodecName, fourCC("ABCD"), "1145258561"},
               {appendVideoFormatName, 0, "0"},     {appendVideoFormatName, 4356, "NTSC(443,50Hz)"},
               {appendScaleName, 5, "QQQQCIF"},     {appendScaleName, 7, "7"},
               {appendFormatTagName, 2, "2"},       {appendMp3IdName, 2, "ID_CONSTANTFRAMESIZE"},
               {appendMp3IdName, 5, "5"},           {appendMp3PaddingName, 2, "PADDING_OFF"},
               {appendMp3PaddingName, 9, "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The text already present must survive, because these functions append.
    std::string out = "x";
    c.append(out, c.code);
    EXPECT_EQ(std::string("x") + c.expected, out);
  }
}

TEST(StreamInfoText, FieldFlagsAndFrameBufferFormats) {
  // The low four bits choose the first word and the bits above them the second. 0x31 splits into 1
  // and 3, giving ODD and TEMPORAL_HAAR; 0x22 splits into 2 and 2, giving EVEN and the bare number
  // 2, as that temporal value has no name. 0x0C is likewise written as 12.
  const struct {
    uint32_t flags;
    const char* text;
  } flags[] = {{0x00, "INTERLACED,TEMPORAL_NO"}, {0x02, "EVEN,TEMPORAL_NO"},
               {0x03, "EVEN,TEMPORAL_NO"},       {0x01, "ODD,TEMPORAL_NO"},
               {0x0C, "12,TEMPORAL_NO"},         {0x10, "INTERLACED,TEMPORAL_HAAR"},
               {0x31, "ODD,TEMPORAL_HAAR"},      {0x22, "EVEN,2"}};
  for (const auto& c : flags) EXPECT_EQ(c.text, fieldFlagsText(c.flags)) << c.flags;
  EXPECT_EQ("FRAMEBUF_565", frameBufferFormatName(0));
  EXPECT_EQ("FRAMEBUF_YUY2", frameBufferFormatName(3));
  EXPECT_EQ("FRAMEBUF_NB8M4", frameBufferFormatName(7));
  // 8 lies just past the last named format and is written as a number.
  EXPECT_EQ("8", frameBufferFormatName(8));
}

}  // namespace
