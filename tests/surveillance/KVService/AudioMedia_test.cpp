// Audio media: frame figures, media information and parameters of the live, file and generated
// kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

namespace {

using kvsec_provider::AudioFile;
using kvsec_provider::AudioLive;
using kvsec_provider::AudioSoft;
using kvsec_provider::MediaInfo;

// Takes over the error and deletes it once its text is in the local buffer; the returned string is
// a copy of that buffer.
std::string errorText(JError* error) {
  char text[256] = "";
  error->describe(text, sizeof text);
  delete error;
  return text;
}

// Returns an empty text when nothing is thrown. A find() on that gives npos, so a test expecting
// an error fails if none comes. Exceptions other than JError* pass through.
template <class Call>
std::string thrown(Call call) {
  try {
    call();
  } catch (JError* error) {
    return errorText(error);
  }
  return "";
}

// The smallest description that AudioLive accepts: only the type is set, and each test adds the
// figures it needs.
MikeDesc live() {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  return desc;
}

TEST(AudioMedia, FrameFiguresOfPcmAndMp3) {
  MikeDesc pcm = live();
  pcm.setSamplesPerSec(8000);
  pcm.setBitsPerSample(16);
  pcm.setChannels(1);
  pcm.setSamplesPerFrame(1024);
  AudioLive pcmMedium(pcm);
  // A frame holds 1024 samples * 2 bytes * 1 channel = 2048 bytes. The rate is 8000 / 1024 = 7.8,
  // rounded to 8 frames a second, and a frame lasts 1024 / 8000 s = 128 ms.
  EXPECT_EQ(2048u, pcmMedium.getFrameSize());
  EXPECT_EQ(8, pcmMedium.getFrameRate());
  EXPECT_EQ(128, pcmMedium.getFrameDuration());

  MikeDesc mp3 = live();
  mp3.setBitRate(128000);
  AudioLive mp3Medium(mp3);
  // These match an MPEG-1 Layer III frame of 1152 samples at 44100 Hz: 144 * 128000 / 44100 =
  // 417.96, cut to 417 bytes; 44100 / 1152 = 38.3 frames a second; 1152 / 44100 s = 26.1 ms.
  EXPECT_EQ(417u, mp3Medium.getFrameSize());
  EXPECT_EQ(38, mp3Medium.getFrameRate());
  EXPECT_EQ(26, mp3Medium.getFrameDuration());

  // The medium can be built with this bit rate; the error comes only when one of the figures is
  // asked for.
  mp3.setBitRate(100000);
  AudioLive unsupported(mp3);
  EXPECT_NE(std::string::npos, thrown([&] { unsupported.getFrameSize(); }).find("bit rate not supported"));
  EXPECT_NE(std::string::npos, thrown([&] { unsupported.getFrameRate(); }).find("bit rate not supported"));
  EXPECT_NE(std::string::npos, thrown([&] { unsupported.getFrameDuration(); }).find("bit rate not supported"));
}

// The type is checked in the constructors. The search is case-sensitive, so "Mike", "mike" and
// "camera" must stay as each constructor spells them.
TEST(AudioMedia, KindsRefuseDescriptionsOfAnotherType) {
  EXPECT_NE(std::string::npos, thrown([] { AudioFile medium(live()); }).find("invalid Mike desc type"));
  EXPECT_NE(std::string::npos, thrown([] { AudioSoft medium(live()); }).find("invalid mike desc type"));
  MikeDesc file;
  file.setType(MikeDesc::kFile);
  EXPECT_NE(std::string::npos, thrown([&] { AudioLive medium(file); }).find("invalid camera desc type"));
}

TEST(AudioMedia, MediaInfoBySize) {
  static const uint8_t frame[3] = {1, 2, 3};
  std::unique_ptr<AudioSoft> soft(
      AudioSoft::fromParameters(SharedMike::makePcmStreamInfo(8000, 16, 1, 512), frame, 3, 0));
  MediaInfo query;
  // Size 0 asks only for the size needed: 240 is both returned and stored, and no stream
  // information is handed out.
  query.size = 0;
  EXPECT_EQ(240, soft->getMediaInfo(query));
  EXPECT_EQ(240, query.size);
  EXPECT_EQ(nullptr, query.streamInfo);
  MediaInfo tooSmall;
  // A size that is neither 0 nor large enough is refused with -1, and the structure keeps its
  // size.
  tooSmall.size = 11;
  EXPECT_EQ(-1, soft->getMediaInfo(tooSmall));
  EXPECT_EQ(11, tooSmall.size);
  // The default size covers only the common head. The call still returns the full 240, but fills
  // no more than the head.
  MediaInfo head;
  EXPECT_EQ(240, soft->getMediaInfo(head));
  EXPECT_EQ(2u, head.type);
  ASSERT_NE(nullptr, head.streamInfo);
  EXPECT_EQ(kWaveFormatPcm, head.streamInfo->audio.wfx.wFormatTag);
  // The stream information is an allocation handed to the caller, who releases it with free; the
  // larger structure below gets one of its own.
  std::free(head.streamInfo);
  kvsec_provider::AudioMediaInfo full;
  full.size = 240;
  EXPECT_EQ(240, soft->getMediaInfo(full));
  EXPECT_EQ(MikeDesc::kSoft, full.desc.getType());
  EXPECT_EQ(1u, full.desc.getFrameCount());
  std::free(full.streamInfo);

  // A generated medium has no compression of its own: only its frame size is known.
  EXPECT_EQ(3u, soft->getFrameSize());
  EXPECT_NE(std::string::npos, thrown([&] { soft->getFrameRate(); }).find("invalid compression mode"));
}

TEST(AudioMedia, ParametersOfEachKind) {
  MikeDesc desc = live();
  desc.setSamplesPerSec(8000);
  desc.setBitsPerSample(16);
  desc.setChannels(1);
  desc.setConnector(4);
  desc.setBoard(2);
  // Without stream information getParams writes nothing, although the rate, connector and board
  // are set in the description.
  AudioLive noStream(desc);
  JParams empty;
  noStream.getParams(empty);
  std::string text;
  empty.toString(text, ',');
  EXPECT_EQ("", text);

  desc.setStreamInfo(SharedMike::makePcmStreamInfo(8000, 16, 1, 1024));
  AudioLive medium(desc);
  JParams in;  // 16 is out of range and ignored; the S/PDIF input takes a gain without a command
  in.setInt64("PreAmplificationGain", 16);
  medium.setParams(in);
  in.setInt64("PreAmplificationGain", 7);
  medium.setParams(in);
  JParams out;
  medium.getParams(out);
  int64_t value = 0;
  std::string connector;
  ASSERT_TRUE(out.getStdString("Compression", connector, true));
  // The variable named connector first holds the compression text and is then reused for the
  // connector's name.
  EXPECT_EQ("PCM", connector);
  ASSERT_TRUE(out.getStdString("InputConnector", connector, true));
  EXPECT_EQ("DOR2_SPDIFIN", connector);
  ASSERT_TRUE(out.getInt64("PreAmplificationGain", value, true));
  EXPECT_EQ(7, value);
  ASSERT_TRUE(out.getInt64("Channel", value, true));
  // The channel reported is the board number 2 from the description, not its channel count of 1.
  EXPECT_EQ(2, value);
  ASSERT_TRUE(out.getInt64("SamplesPerSec", value, true));
  EXPECT_EQ(8000, value);

  MikeDesc files;
  files.setType(MikeDesc::kFile);
  files.setFileName("a.mp3,b.mp3");
  AudioFile fileMedium(files);
  JParams fileParams;
  fileMedium.getRawParams(fileParams);
  std::string names;
  ASSERT_TRUE(fileParams.getStdString("Files", names, true));
  EXPECT_EQ("a.mp3,b.mp3", names);
  JParams fileStat;
  // The file list can be read from a closed medium, but its statistics cannot.
  EXPECT_NE(std::string::npos, thrown([&] { fileMedium.getStat(fileStat); }).find("medium is not open"));
}

}  // namespace
