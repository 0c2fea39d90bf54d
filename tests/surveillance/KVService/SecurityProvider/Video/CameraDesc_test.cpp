// Camera descriptions: defaults, identity by kind, the grouped settings, video formats, the
// stream descriptor, copies, and the parameter form by kind.
#include "surveillance/KVService/SecurityProvider/Video/CameraDesc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"
#include "tests/support/ThrownText.h"
#include "tests/support/WireForm.h"

namespace {

using Desc = SharedCam::CameraDesc;

// Exercises camera descriptions, whose kind decides which fields count for equality, which
// settings group is in use and which keys are saved. Small builders make a description of a given
// kind, and tests then change one field at a time and compare. Stream descriptors come from a
// builder function, are sometimes edited as raw structures, and are then handed to a description,
// after which the tests no longer free them. The last tests send descriptions through the
// parameter form and back, and check which inputs refuse to load.
Desc network(const char* host, int32_t port, int32_t proto) {
  Desc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost(host);
  desc.setPort(port);
  desc.setProto(proto);
  desc.setTimeout(10000);
  return desc;
}

Desc ofKind(int32_t kind) {
  Desc desc;
  desc.setType(kind);
  return desc;
}

// Reads a descriptor by byte offset, so that tests pin the memory layout and not merely the field
// names.
uint32_t wordAt(const StreamInfo* info, size_t offset) {
  uint32_t word;
  std::memcpy(&word, info->bytes() + offset, sizeof word);
  return word;
}

TEST(CameraDesc, AFreshDescriptionHasTheClearedValues) {
  Desc desc;
  EXPECT_EQ(-1, desc.type());
  EXPECT_EQ(0u, desc.temporalLevel());
  EXPECT_EQ(0u, desc.bandwidth());
  EXPECT_EQ(100u, desc.fpsDenominator());
  EXPECT_EQ(nullptr, desc.streamInfo());
  EXPECT_STREQ("", desc.host());
  EXPECT_EQ(-1, desc.proto());
  EXPECT_EQ(-1, desc.port());
  EXPECT_EQ(-1, desc.timeout());
  EXPECT_EQ(-1, desc.settingsMode());
  EXPECT_EQ(0u, desc.paramCount());
  EXPECT_EQ(-1, desc.board());
  EXPECT_EQ(4614, desc.videoFormat());
  EXPECT_EQ(4614, desc.hardwareFormat());
  EXPECT_EQ(0, desc.temporalOption());
  EXPECT_STREQ("", desc.fileName());
  EXPECT_EQ(-1, desc.fileIndex());
  EXPECT_EQ(0.0, desc.fileSeconds());
  EXPECT_EQ(0, desc.fileFrames());
  EXPECT_EQ(0, desc.fileDuration());
  EXPECT_EQ(0u, desc.frameCount());
  EXPECT_EQ(1u, desc.sequenceStep());

  // Two descriptions of kind -1 are equal, unlike two of an unknown kind such as 7, which a later
  // test finds unequal.
  EXPECT_TRUE(desc == Desc());
  VariableList list;
  // A description without a kind has no parameter form: save returns false and adds nothing to the
  // list.
  EXPECT_FALSE(desc.save(list, -1));
  EXPECT_TRUE(list.empty());
}

// For the network kind, host, port and protocol decide, and the host ignores case. Timeout,
// quality and stream descriptor do not take part.
TEST(CameraDesc, IdentityDependsOnTheKindsOwnFieldsOnly) {
  Desc a = network("Cam7", 8000, 1), b = network("cAM7", 8000, 1);
  b.setTimeout(5);
  b.setQuality(200);
  b.setStreamInfo(SharedCam::buildVideoStreamInfo(4614, kCodecKvv1, 0));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != network("Cam8", 8000, 1));
  EXPECT_TRUE(a != network("Cam7", 8001, 1));
  EXPECT_TRUE(a != network("Cam7", 8000, 4));

  Desc local = ofKind(SharedCam::kLocal), otherLocal = ofKind(SharedCam::kLocal);
  local.setBoard(2);
  otherLocal.setBoard(2);
  otherLocal.setQuality(10);
  otherLocal.setFormats(8448, 8448);
  // For the local kind the board alone decides; differing quality and formats leave the two equal.
  EXPECT_TRUE(local == otherLocal);
  otherLocal.setBoard(3);
  EXPECT_FALSE(local == otherLocal);

  Desc file = ofKind(SharedCam::kFile), otherFile = ofKind(SharedCam::kFile);
  file.setFileName("C:\\Rec\\Cam 1.asf");
  otherFile.setFileName("c:\\rec\\CAM 1.ASF");
  EXPECT_TRUE(file == otherFile);
  // Tried in both directions, since the comparison must not depend on which side has the kind.
  EXPECT_FALSE(file == Desc());
  EXPECT_FALSE(Desc() == file);

  Desc strange = ofKind(7);
  // An unknown kind equals nothing, not even a description built the same way.
  EXPECT_FALSE(strange == ofKind(7));
  EXPECT_FALSE(ofKind(SharedCam::kLocal) == ofKind(SharedCam::kNetwork));
}

TEST(CameraDesc, SoftDescriptionsCompareTheirFrames) {
  // The arrays are static because a description keeps the pointer it is given and does not copy
  // the bytes. "same" holds equal bytes at another address, so it shows that contents are compared
  // and not pointers.
  static const uint8_t first[] = {1, 2, 3, 4}, same[] = {1, 2, 3, 4}, other[] = {1, 2, 3, 5};
  const auto soft = [](const uint8_t* data, uint32_t length, uint32_t tag, uint32_t period) {
    Desc desc = ofKind(SharedCam::kSoft);
    desc.addFrame(data, length, tag);
    desc.setFramePeriod(period);
    return desc;
  };
  EXPECT_TRUE(soft(first, 4, 9, 40) == soft(same, 4, 9, 40));
  EXPECT_FALSE(soft(first, 4, 9, 40) == soft(other, 4, 9, 40));
  EXPECT_FALSE(soft(first, 4, 9, 40) == soft(first, 3, 9, 40));
  EXPECT_FALSE(soft(first, 4, 9, 40) == soft(first, 4, 8, 40));
  EXPECT_FALSE(soft(first, 4, 9, 40) == soft(first, 4, 9, 80));
  Desc stepped = soft(first, 4, 9, 40);
  stepped.setSequenceStep(2);
  EXPECT_FALSE(soft(first, 4, 9, 40) == stepped);
  Desc empty = ofKind(SharedCam::kSoft), emptyOther = ofKind(SharedCam::kSoft);
  emptyOther.setFramePeriod(40);
  emptyOther.setSequenceStep(3);
  // With no frames on either side, the differing period and step are not considered.
  EXPECT_TRUE(empty == emptyOther);

  // Copies share the bytes.
  const Desc copy(stepped);
  uint32_t length = 0;
  EXPECT_EQ(first, copy.frame(0, &length));
  EXPECT_EQ(4u, length);
  // An index past the last frame gives null and leaves the length as it was, here the 4 from the
  // call before.
  EXPECT_EQ(nullptr, copy.frame(1, &length));
  EXPECT_EQ(4u, length);
}

// Setting a frame size resets quality to -1 and setting a quality resets the frame size, so at
// most one is in force. Kinds without a settings group ignore both setters and report -1.
TEST(CameraDesc, FrameSizeAndQualityExcludeEachOtherWithinTheKindsGroup) {
  const struct {
    int32_t kind;
    bool grouped;
  } kinds[] = {{SharedCam::kLocal, true},
               {SharedCam::kNetwork, true},
               {SharedCam::kFile, false},
               {SharedCam::kSoft, false},
               {-1, false}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    Desc desc = ofKind(k.kind);
    desc.setQuality(77);
    EXPECT_EQ(k.grouped ? 77 : -1, desc.quality());
    desc.setMaxFrameSize(0);
    // Frame sizes are held to 1..128: 0 becomes 1 and, below, 500 becomes 128. Quality is not
    // limited that way, as 300 is kept.
    EXPECT_EQ(k.grouped ? 1 : -1, desc.maxFrameSize());
    EXPECT_EQ(-1, desc.quality());
    desc.setMaxFrameSize(500);
    EXPECT_EQ(k.grouped ? 128 : -1, desc.maxFrameSize());
    desc.setQuality(300);
    EXPECT_EQ(k.grouped ? 300 : -1, desc.quality());
    EXPECT_EQ(-1, desc.maxFrameSize());
  }
  // The groups are apart: a local setting does not show once the kind is network.
  Desc desc = ofKind(SharedCam::kLocal);
  desc.setMaxFrameSize(64);
  desc.setType(SharedCam::kNetwork);
  EXPECT_EQ(-1, desc.maxFrameSize());
}

TEST(CameraDesc, VideoFormatsSetTheRateOrAreRefused) {
  Desc desc;
  // videoInfo raises while there is no descriptor, so one must be in place before any rate can be
  // read.
  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(8448, kCodecKvv1, 0));  // for videoInfo
  desc.setVideoFormat(4614);
  // Rates are in hundredths of a frame per second: 5000 means 50 and 5994 means 59.94.
  EXPECT_EQ(5000u, desc.videoInfo().framesPerSecond100);
  desc.setVideoFormat(8448);
  EXPECT_EQ(100u, desc.fpsDenominator());
  EXPECT_EQ(5994u, desc.videoInfo().framesPerSecond100);
  desc.setVideoFormat(4619);  // a 625-line code
  EXPECT_EQ(5000u, desc.videoInfo().framesPerSecond100);
  EXPECT_EQ("invalid video format", thrownText([&] { desc.setVideoFormat(0); }));
  // The refused value is stored all the same, and just the rate keeps its former value. A caller
  // that catches the error must not expect the old format back.
  EXPECT_EQ(0, desc.videoFormat());
  EXPECT_EQ(5000u, desc.videoInfo().framesPerSecond100);

  // 8453 is refused as a hardware format yet is stored; the setFormats call further down accepts
  // it as a video format.
  EXPECT_EQ("invalid video format", thrownText([&] { desc.setHardwareFormat(8453); }));
  EXPECT_EQ(8453, desc.hardwareFormat());
  for (const int32_t format : {4353, 4614, 4615, 4876, 8448, 8450, 8451, 8712, 8713, 8714}) {
    SCOPED_TRACE(format);
    EXPECT_EQ("", thrownText([&] { desc.setHardwareFormat(format); }));
    EXPECT_EQ(format, desc.hardwareFormat());
  }
  EXPECT_EQ("", thrownText([&] { desc.setFormats(8453, 8448); }));
  EXPECT_EQ(5994u, desc.videoInfo().framesPerSecond100);
  EXPECT_EQ("invalid video format", thrownText([&] { desc.setFormats(7, 4614); }));
  EXPECT_EQ(7, desc.videoFormat());
  // The call raised over the video format 7, yet its second argument was stored too: 4614 can come
  // from nowhere else, since the calls before passed 8714 and 8448.
  EXPECT_EQ(4614, desc.hardwareFormat());
}

TEST(CameraDesc, KindsFormatsAndLimits) {
  const struct {
    const char* name;
    int32_t kind;
  } names[] = {{"local", 0}, {"NETWORK", 1}, {"File", 2}, {"sOfT", 3}, {"", -1}, {"net", -1}, {"softs", -1}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(n.kind, SharedCam::typeFromName(n.name));
  }
  EXPECT_EQ(-1, SharedCam::typeFromName(nullptr));
  // The flag selects lower case when true and upper case when false; a kind out of range gives an
  // empty string, not null.
  EXPECT_STREQ("network", SharedCam::typeName(1, true));
  EXPECT_STREQ("SOFT", SharedCam::typeName(3, false));
  EXPECT_STREQ("", SharedCam::typeName(4, true));
  EXPECT_STREQ("", SharedCam::typeName(-1, false));

  const struct {
    int32_t code;
    int32_t format;
  } inputs[] = {{9, 8448},       {10, 4353},      {11, 8450}, {12, 8451}, {17, 4614},   {18, 4615},
                {19, 8712},      {20, 8713},      {21, 8714}, {25, 4876}, {0x51, 4619}, {9 | 64, 8453},
                {25 | 64, 4619}, {19 | 64, 8453}, {8, 8},     {64, 64},   {4614, 4614}, {0x100 | 17, 4614}};
  for (const auto& i : inputs) {
    SCOPED_TRACE(i.code);
    EXPECT_EQ(i.format, SharedCam::mapInputFormat(i.code));
  }
  EXPECT_EQ(625, SharedCam::linesOf(4619));
  EXPECT_EQ(525, SharedCam::linesOf(8453));
  // 4619 is 0x120B and 8453 is 0x2105. A value with both of their top bits set counts as 625
  // lines, so bit 0x1000 takes precedence.
  EXPECT_EQ(625, SharedCam::linesOf(0x3000));
  EXPECT_EQ(0, SharedCam::linesOf(0));
  EXPECT_EQ(1, SharedCam::clampFrameSize(-5));
  EXPECT_EQ(64, SharedCam::clampFrameSize(64));
  EXPECT_EQ(128, SharedCam::clampFrameSize(129));
}

// A KVV2 descriptor is 4 bytes longer than a KVV1 one, 88 against 84, and its inner header size
// grows from 40 to 44. Formats 4619 and 8453 get zero width, height and rate, and also a zero rate
// denominator.
TEST(CameraDesc, BuiltDescriptorsFollowTheFormatFamily) {
  const struct {
    int32_t format;
    uint32_t fourcc;
    uint32_t size, width, height, rate, bmiSize;
  } cases[] = {{4614, fourCC("KVV2"), 88, 720, 576, 5000, 44},
               {8448, kCodecKvv1, 84, 720, 486, 5994, 40},
               {4876, kCodecKvv1, 84, 720, 576, 5000, 40},
               {8451, fourCC("KVV2"), 88, 720, 486, 5994, 44},
               {4619, kCodecKvv1, 84, 0, 0, 0, 40},
               {8453, fourCC("KVV2"), 88, 0, 0, 0, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    StreamInfo* info = SharedCam::buildVideoStreamInfo(c.format, c.fourcc, 2);
    ASSERT_NE(nullptr, info);
    // Entry w is the 32-bit word at byte 4 * w, so these 14 entries cover bytes 0 to 55 and the
    // checks that follow start at 56.
    const uint32_t words[] = {
        1, 3, 6,         c.size,  c.width, c.height, static_cast<uint32_t>(c.format), c.rate, c.rate == 0 ? 0u : 100u,
        0, 0, c.bmiSize, c.width, c.height};
    for (size_t w = 0; w < std::size(words); ++w) EXPECT_EQ(words[w], wordAt(info, 4 * w)) << "word " << w;
    EXPECT_EQ(0x00100001u, wordAt(info, 56));  // 1 plane, 16 bits
    EXPECT_EQ(c.fourcc, wordAt(info, 60));
    if (c.size == 88) {
      // The extra word holds the third argument of the builder; the 84-byte form ends just before
      // it.
      EXPECT_EQ(2u, wordAt(info, 84));
    }
    // This descriptor was not handed to a description, so the test frees it itself, with
    // std::free.
    std::free(info);
  }
}

TEST(CameraDesc, TakingAStreamDescriptor) {
  Desc desc;
  EXPECT_EQ("stream info null pointer", thrownText([&] { desc.setStreamInfo(nullptr); }));
  EXPECT_EQ("invalid stream info pointer", thrownText([&] { desc.videoInfo(); }));

  StreamInfo* board = SharedCam::buildVideoStreamInfo(4614, kCodecKvv1, 0);
  board->video.videoFormat = 0x51;  // input code 17 with the black-and-white bit
  // This rate does not survive: the mapped format 4619 has 625 lines, so taking the descriptor
  // sets the rate to 5000.
  board->video.fpsNumerator = 2500;
  // A level is set beforehand so that its reset to 0 by a KVV1 descriptor can be seen.
  desc.setTemporalLevel(3);
  desc.setStreamInfo(board);
  EXPECT_EQ(4619u, desc.streamInfo()->video.videoFormat);
  const Desc::VideoInfo info = desc.videoInfo();
  EXPECT_EQ(720u, info.width);
  EXPECT_EQ(576u, info.height);
  EXPECT_EQ(4619u, info.videoFormat);
  EXPECT_EQ(5000u, info.framesPerSecond100);
  EXPECT_EQ(0u, desc.temporalLevel());  // KVV1

  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(4614, fourCC("KVV2"), 2));
  EXPECT_EQ(2u, desc.temporalLevel());
  EXPECT_EQ(88u, desc.streamInfo()->infoSize);

  // A format without a line count keeps the descriptor's own rate; another codec keeps the level.
  StreamInfo* other = SharedCam::buildVideoStreamInfo(4614, fourCC("MJPG"), 0);
  // Line count 0 means no rate is imposed, so 1500 over 100 is reported as it stands.
  other->video.videoFormat = 0;
  other->video.fpsNumerator = 1500;
  other->video.fpsDenominator = 100;
  other->video.fieldFlags = 2;
  desc.setStreamInfo(other);
  EXPECT_EQ(2u, desc.temporalLevel());
  EXPECT_EQ(1500u, desc.videoInfo().framesPerSecond100);
  // The scale reported here is the 2 written to fieldFlags above.
  EXPECT_EQ(2u, desc.videoInfo().scale);

  // A KVV2 descriptor too short for its level word leaves the level.
  StreamInfo* shortInfo = SharedCam::buildVideoStreamInfo(4614, kCodecKvv1, 0);
  // Only the codec tag changes; the block was built as KVV1 with 84 bytes, and a level word at
  // offset 84 would lie beyond its end.
  shortInfo->video.bmi.biCompression = fourCC("KVV2");
  desc.setStreamInfo(shortInfo);
  EXPECT_EQ(2u, desc.temporalLevel());
}

// The stream descriptor is duplicated, so the two pointers differ while their 88 bytes match.
TEST(CameraDesc, CopiesAreDeepExceptForFrameBytes) {
  Desc desc = network("cam7", 8000, 1);
  desc.addParam(5, 6);
  desc.addParam(7, 8);
  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(8448, fourCC("KVV2"), 1));
  desc.setFileSeconds(1.5);
  desc.setFileFrames(300);
  desc.setFileDuration(123456789);
  desc.setMaxFrameSize(32);
  Desc copy(desc);
  ASSERT_NE(nullptr, copy.streamInfo());
  EXPECT_NE(desc.streamInfo(), copy.streamInfo());
  EXPECT_EQ(0, std::memcmp(desc.streamInfo(), copy.streamInfo(), 88));
  uint32_t value = 0;
  EXPECT_EQ(2u, copy.paramCount());
  EXPECT_EQ(7u, copy.param(1, &value));
  EXPECT_EQ(8u, value);
  // A parameter index past the end returns 0 and leaves the output untouched, still 8 from the
  // call before.
  EXPECT_EQ(0u, copy.param(2, &value));
  EXPECT_EQ(8u, value);
  EXPECT_STREQ("cam7", copy.host());
  EXPECT_EQ(10000, copy.timeout());
  EXPECT_EQ(32, copy.maxFrameSize());
  EXPECT_EQ(1.5, copy.fileSeconds());
  EXPECT_EQ(300, copy.fileFrames());
  EXPECT_EQ(123456789, copy.fileDuration());
  EXPECT_EQ(5994u, copy.videoInfo().framesPerSecond100);

  // Texts longer than their room are cut.
  copy.setHost(std::string(300, 'h').c_str());
  copy.setFileName(std::string(300, 'f').c_str());
  // 300 characters are cut to 255, without an error.
  EXPECT_EQ(std::string(255, 'h'), copy.host());
  EXPECT_EQ(std::string(255, 'f'), copy.fileName());

  Desc local = ofKind(SharedCam::kLocal);
  local.copyParams(desc);
  EXPECT_EQ(2u, local.paramCount());
  // Assignment starts from a cleared description.
  copy = Desc();
  EXPECT_EQ(nullptr, copy.streamInfo());
  EXPECT_EQ(0u, copy.paramCount());
  EXPECT_STREQ("", copy.host());
  copy = desc;
  const Desc& same = copy;
  copy = same;  // self-assignment
  // Equality for this kind ignores the stream descriptor, so the next line checks separately that
  // self-assignment did not lose it.
  EXPECT_TRUE(copy == desc);
  EXPECT_NE(nullptr, copy.streamInfo());
  desc.clearParams();
  // Clearing the source's parameters must not reach the copy, which has its own.
  EXPECT_EQ(2u, copy.paramCount());
}

// An index of 0 or more is appended to each key, so board becomes board2, while -1 leaves the keys
// bare. The names are compared as a sequence, so their order counts too.
TEST(CameraDesc, EachKindSavesItsOwnKeys) {
  Desc local = ofKind(SharedCam::kLocal);
  local.setBoard(3);
  local.setFormats(8448, 8448);
  Desc file = ofKind(SharedCam::kFile);
  file.setFileName("/rec/cam 1.asf");
  const struct {
    Desc desc;
    int32_t index;
    std::vector<std::string> keys;
    std::vector<std::string> values;
  } cases[] = {
      {local, 2, {"type2", "board2", "informat2"}, {"0", "3", "8448"}},
      {network("cam7", 8000, 4), -1, {"type", "host", "proto", "port", "timeout"}, {"1", "cam7", "4", "8000", "10000"}},
      {file, 0, {"type0", "filename0"}, {"2", "/rec/cam 1.asf"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc.type());
    Desc saved(c.desc);
    VariableList list;
    ASSERT_TRUE(saved.save(list, c.index));
    ASSERT_EQ(c.keys, chainNames(list));
    for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(c.values[i], chainValue(list, c.keys[i]));

    JParams params;
    // The saved chain is turned into received parameters, so load is tested on what save produced
    // and must be given the same index.
    receive(list, params);
    Desc loaded;
    ASSERT_TRUE(loaded.load(params, c.index));
    EXPECT_TRUE(loaded == c.desc);
    // Format and timeout are compared on their own because equality does not look at them. For the
    // local kind the format is 8448, carried by informat.
    EXPECT_EQ(c.desc.videoFormat(), loaded.videoFormat());
    EXPECT_EQ(c.desc.timeout(), loaded.timeout());
    // Nothing else travels.
    EXPECT_EQ(4614, loaded.hardwareFormat());
  }
}

TEST(CameraDesc, SoftKindlessAndIncompleteParametersDoNotLoad) {
  static const uint8_t bytes[] = {1};
  Desc soft = ofKind(SharedCam::kSoft);
  soft.addFrame(bytes, 1, 0);
  VariableList list;
  // A soft description is refused even though it has a frame, and the list stays empty.
  EXPECT_FALSE(soft.save(list, -1));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(ofKind(9).save(list, -1));
  EXPECT_TRUE(list.empty());

  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> params;
  } cases[] = {
      {"no type", {{"board", "1"}, {"informat", "4614"}}},
      {"network without timeout", {{"type", "1"}, {"host", "cam7"}, {"proto", "1"}, {"port", "8000"}}},
      {"local without informat", {{"type", "0"}, {"board", "1"}}},
      {"file without filename", {{"type", "2"}}},
      {"soft", {{"type", "3"}}},
      {"unknown kind", {{"type", "7"}, {"board", "1"}, {"informat", "4614"}}},
      {"kind -1", {{"type", "-1"}}},
      {"keys of another index", {{"type1", "0"}, {"board1", "1"}, {"informat1", "4614"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JParams params;
    for (const auto& [name, value] : c.params) params.setString(name, value);
    Desc desc;
    EXPECT_FALSE(desc.load(params, -1));
  }
  // The fields list is rebuilt each time: a failed load leaves the next one unaffected.
  JParams good;
  good.setInt64("type", 2);
  good.setString("filename", "a.asf");
  Desc desc;
  // The empty parameters fail first, and the same object must then load the good set.
  desc.load(JParams(), -1);
  ASSERT_TRUE(desc.load(good, -1));
  EXPECT_STREQ("a.asf", desc.fileName());
}

}  // namespace
