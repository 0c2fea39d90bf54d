// Audio source descriptions: defaults and reset, the field rules, identity by kind, copies of
// the stream descriptor, the parameter form, and the MP3 and PCM descriptors.
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"
#include "tests/support/ThrownText.h"

namespace {

// Builds audio source descriptions and checks their rules: defaults, clamping, ownership of the
// stream descriptor, identity, and the form sent as parameters. The type set here decides which
// fields count when two descriptions are compared and whether a description can be serialised at
// all. The network and local helpers start from it and add the fields of their kind. The last test
// reads the raw descriptors that SharedMike makes, at fixed byte offsets.
MikeDesc ofType(int32_t type) {
  MikeDesc desc;
  desc.setType(type);
  return desc;
}

MikeDesc network(const char* host, int32_t port, int32_t proto, int32_t timeout) {
  MikeDesc desc = ofType(MikeDesc::kNetwork);
  desc.setHost(host);
  desc.setPort(port);
  desc.setProto(proto);
  desc.setTimeout(timeout);
  return desc;
}

MikeDesc local(int32_t board, int32_t connector) {
  MikeDesc desc = ofType(MikeDesc::kLocal);
  desc.setBoard(board);
  desc.setConnector(connector);
  return desc;
}

// Copies a field out of the descriptor's bytes, so the offset needs no alignment for T. T must
// have the exact width of the field, and offset plus that width must lie inside infoSize.
template <class T>
T at(const StreamInfo* info, size_t offset) {
  T value;
  std::memcpy(&value, info->bytes() + offset, sizeof value);
  return value;
}

TEST(MikeDesc, ResetRestoresDefaultsButKeepsClassAndSamplesPerFrame) {
  static const uint8_t frame[4] = {1, 2, 3, 4};
  // The fields that reset clears are mostly given values away from their defaults first; otherwise
  // a reset that did nothing would pass.
  MikeDesc desc = network("cam", 5000, 1, 300);
  desc.setAudioClass(2);
  desc.setSamplesPerFrame(2048);
  desc.setInputVolume(80);
  desc.setLooping(false);
  desc.addFrame(frame, sizeof frame);
  desc.setPeriod(40);
  desc.setStreamInfo(SharedMike::makePcmStreamInfo(8000, 16, 1, 1024));
  desc.reset();
  EXPECT_EQ(MikeDesc::kNone, desc.getType());
  EXPECT_EQ(nullptr, desc.getStreamInfo());
  EXPECT_EQ("", desc.getHost());
  EXPECT_EQ("", desc.getFileName());
  for (int32_t value : {desc.getProto(), desc.getPort(), desc.getTimeout(), desc.getSettingsMode(),
                        desc.getCompression(), desc.getConnector(), desc.getBoard(), desc.getBitRate(),
                        desc.getSamplesPerSec(), desc.getBitsPerSample(), desc.getChannels()})
    EXPECT_EQ(-1, value);
  EXPECT_EQ(0, desc.getPreAmpGain());
  // The volume returns to 25, not to 0 or to the -1 that marks unset fields.
  EXPECT_EQ(25, desc.getInputVolume());
  EXPECT_TRUE(desc.getLooping());
  EXPECT_EQ(0u, desc.getFrameCount());
  EXPECT_EQ(0, desc.getPeriod());
  // The audio class and the samples per frame survive the reset with the values set above.
  EXPECT_EQ(2, desc.getAudioClass());
  EXPECT_EQ(2048, desc.getSamplesPerFrame());
}

TEST(MikeDesc, SettersChooseTheCompressionAndClampTheirValues) {
  MikeDesc desc;
  const struct {
    int32_t requested;
    int32_t stored;
  } frames[] = {{100, 512}, {5000, 4096}, {1024, 1024}};
  for (const auto& c : frames) {
    // Setting the bit rate selects MP3, as the check further down shows. Doing it first in each
    // round means that setSamplesPerFrame has to switch back to PCM itself.
    desc.setBitRate(64000);
    desc.setSamplesPerFrame(c.requested);
    // Values are held between 512 and 4096: 100 becomes 512, 5000 becomes 4096, and 1024 stays.
    EXPECT_EQ(c.stored, desc.getSamplesPerFrame());
    EXPECT_EQ(MikeDesc::kPcm, desc.getCompression());
  }
  desc.setChannels(2);
  desc.setBitRate(64000);
  EXPECT_EQ(MikeDesc::kMp3, desc.getCompression());
  desc.setChannels(1);
  // The setter called last decides the compression: the bit rate gave MP3, and setting the
  // channels returns it to PCM.
  EXPECT_EQ(MikeDesc::kPcm, desc.getCompression());
  desc.setInputVolume(-5);
  EXPECT_EQ(0, desc.getInputVolume());
  desc.setInputVolume(150);
  EXPECT_EQ(100, desc.getInputVolume());
}

TEST(MikeDesc, StreamInfoIsOwnedCheckedAndCopiedDeeply) {
  MikeDesc desc;
  EXPECT_EQ("stream info null pointer", thrownText([&] { desc.setStreamInfo(nullptr); }));
  EXPECT_EQ("invalid stream info pointer", thrownText([&] { desc.copyStreamInfo(); }));
  // The description takes over the descriptor, so it is not freed here. Where a test keeps a
  // descriptor itself, as in the last one, it calls std::free.
  desc.setStreamInfo(SharedMike::makePcmStreamInfo(22050, 16, 2, 2206));
  const MikeDesc::AudioFormat format = desc.copyStreamInfo();
  EXPECT_EQ(22050u, format.samplesPerSec);
  EXPECT_EQ(16u, format.bitsPerSample);
  EXPECT_EQ(2u, format.channels);
  EXPECT_EQ(2206u, format.samplesPerChunk);

  MikeDesc target;
  {
    // The source lives in this block only. If the assignment had shared its descriptor, the target
    // would be left with a dangling pointer for the comparison below.
    MikeDesc source(desc);
    target = source;
    EXPECT_NE(source.getStreamInfo(), target.getStreamInfo());
  }
  ASSERT_NE(nullptr, target.getStreamInfo());
  // 84 bytes is the infoSize of a PCM descriptor, so this compares the whole of it.
  EXPECT_EQ(0, std::memcmp(desc.getStreamInfo(), target.getStreamInfo(), 84));
}

TEST(MikeDesc, IdentityFollowsTheKind) {
  static const uint8_t a[3] = {1, 2, 3};
  static const uint8_t b[3] = {1, 2, 4};
  MikeDesc softA = ofType(MikeDesc::kSoft);
  softA.addFrame(a, 3);
  softA.setPeriod(40);
  MikeDesc softA2 = ofType(MikeDesc::kSoft);
  // The same bytes at another address, so softA and softA2 can be equal only if the frames are
  // compared by content and not by pointer.
  static const uint8_t aCopy[3] = {1, 2, 3};
  softA2.addFrame(aCopy, 3);
  softA2.setPeriod(40);
  MikeDesc softB = softA2;
  softB.setPeriod(20);
  MikeDesc softC = ofType(MikeDesc::kSoft);
  softC.addFrame(b, 3);
  softC.setPeriod(40);
  MikeDesc emptySoft1 = ofType(MikeDesc::kSoft);
  // Only one of the two empty descriptions gets a period. They are still equal, so the period
  // counts only when there are frames.
  emptySoft1.setPeriod(10);
  MikeDesc emptySoft2 = ofType(MikeDesc::kSoft);
  MikeDesc fileA = ofType(MikeDesc::kFile);
  fileA.setFileName("A.wav,b.MP3");
  MikeDesc fileB = ofType(MikeDesc::kFile);
  fileB.setFileName("a.WAV,B.mp3");
  const struct {
    const char* what;
    MikeDesc existing;
    MikeDesc request;
    bool equal;
  } cases[] = {
      {"none and none", MikeDesc(), MikeDesc(), true},
      {"none and local", MikeDesc(), local(0, 1), false},
      {"host case and time-out differ", network("Cam7", 5000, 1, 100), network("cAM7", 5000, 1, 999), true},
      {"ports differ", network("cam7", 5000, 1, 100), network("cam7", 5001, 1, 100), false},
      {"protocols differ", network("cam7", 5000, 1, 100), network("cam7", 5000, 4, 100), false},
      {"request without connector", local(3, 3), local(3, -1), true},
      {"both wave-in", local(0, 0), local(0, 1), true},
      {"both board", local(1, 2), local(1, 4), true},
      {"wave-in against board", local(1, 2), local(1, 1), false},
      {"other board", local(1, 2), local(2, 2), false},
      {"existing without connector", local(1, -1), local(1, 2), false},
      {"file names by case", fileA, fileB, true},
      {"same frame bytes", softA, softA2, true},
      {"frames, other period", softA, softB, false},
      {"other frame bytes", softA, softC, false},
      {"no frames, any period", emptySoft1, emptySoft2, true},
      {"unknown kind", ofType(7), ofType(7), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order of the operands matters. A request with connector -1 matches an existing source on
    // any connector, local(3, 3) with local(3, -1), but an existing source with -1 does not match
    // a request for connector 2. Otherwise connectors 0 and 1 form one group and 2 and 4 another.
    EXPECT_EQ(c.equal, c.existing == c.request);
  }
}

TEST(MikeDesc, ParameterFormByKind) {
  {
    JParams params;
    JRPCSerialisation out(&params);
    network("cam7", 5000, 4, 300).serialise(out);
    int32_t port = 0;
    EXPECT_TRUE(
        params.getInt32("p\xF4"
                        "rt",
                        port, false));
    EXPECT_EQ(5000, port);
    // The plain spelling is not among the parameters, so a reader must use exactly the key bytes
    // that the writer uses.
    EXPECT_FALSE(params.getInt32("port", port, false));
    MikeDesc back;
    JRPCDeserialisation in(&params, false);
    back.deserialise(in, false);
    EXPECT_EQ("cam7", back.getHost());
    EXPECT_EQ(5000, back.getPort());
    EXPECT_EQ(4, back.getProto());
    EXPECT_EQ(300, back.getTimeout());
  }
  {
    JParams params;
    JRPCSerialisation out(&params);
    local(3, 2).serialise(out);
    MikeDesc back;
    JRPCDeserialisation in(&params, false);
    back.deserialise(in, false);
    EXPECT_EQ(MikeDesc::kLocal, back.getType());
    EXPECT_EQ(3, back.getBoard());
  }
  for (int32_t type : {MikeDesc::kSoft, MikeDesc::kNone}) {
    JParams params;
    JRPCSerialisation out(&params);
    // The refusal depends on the type alone; neither description has any other field set.
    EXPECT_EQ("cannot serialise, invalid type", thrownText([&] { ofType(type).serialise(out); }));
  }
  JParams soft;
  soft.setInt64("type", 3);
  JRPCDeserialisation in(&soft, false);
  MikeDesc back;
  EXPECT_EQ("cannot deserialise, invalid type", thrownText([&] { back.deserialise(in, false); }));
  // The type is stored before it is judged, so a failed deserialise leaves the description
  // changed. A caller that catches the error must not take the object as untouched.
  EXPECT_EQ(MikeDesc::kSoft, back.getType()) << "the type is kept";
}

TEST(MikeDesc, Mp3AndPcmDescriptors) {
  StreamInfo* mp3 = SharedMike::makeMp3StreamInfo(64000);
  // The MP3 descriptor is 12 bytes longer than the 84 of PCM, and the field at offset 36 gives
  // that extra size.
  EXPECT_EQ(96u, mp3->infoSize);
  EXPECT_EQ(1002u, mp3->content);
  EXPECT_EQ(1952u, at<uint32_t>(mp3, 16));
  // From offset 20 the fields lie as in WAVEFORMATEX: format tag, where 85 is MP3, then channels
  // and sample rate.
  EXPECT_EQ(85, at<uint16_t>(mp3, 20));
  EXPECT_EQ(2, at<uint16_t>(mp3, 22));
  EXPECT_EQ(22050u, at<uint32_t>(mp3, 24));
  // Bytes per second, from the bit rate: 64000 / 8 = 8000.
  EXPECT_EQ(8000u, at<uint32_t>(mp3, 28));
  EXPECT_EQ(12, at<uint16_t>(mp3, 36));
  EXPECT_EQ(1, at<uint16_t>(mp3, 38));
  EXPECT_EQ(2u, at<uint32_t>(mp3, 40));
  EXPECT_EQ(1, at<uint16_t>(mp3, 46));
  std::free(mp3);
  // An unsupported bit rate throws before a descriptor is returned; the free is there for the case
  // that none is thrown.
  EXPECT_EQ("unsupported MP3 bitrate", thrownText([] { std::free(SharedMike::makeMp3StreamInfo(20000)); }));

  StreamInfo* pcm = SharedMike::makePcmStreamInfo(22050, 16, 1, 1024);
  EXPECT_EQ(84u, pcm->infoSize);
  EXPECT_EQ(1024u, at<uint32_t>(pcm, 16));
  EXPECT_EQ(1, at<uint16_t>(pcm, 20));
  // Bytes per second are the rate times the block size: 22050 * 2 = 44100. The block size checked
  // next is 16 bits / 8 * 1 channel = 2.
  EXPECT_EQ(44100u, at<uint32_t>(pcm, 28));
  EXPECT_EQ(2, at<uint16_t>(pcm, 32));
  EXPECT_EQ(16, at<uint16_t>(pcm, 34));
  std::free(pcm);
}

}  // namespace
