// The in-process parts: resolving published stream numbers, what they copy from the stream,
// and their connect and disconnect.
#include <gtest/gtest.h>

#include <string>

#include "kvactivexctrl/pictor/internal/sources/CARawSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVRawSource.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceStreams.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvstream/core/JStream.h"
#include "platform/kernel/pointerkeys.h"

namespace {

TEST(RawSource, VideoPartCopiesThePublishedStreamsDescription) {
  // Level 0 publishes a plain descriptor and level 2 one wrapped by makeTemporalInfo; the part
  // must read the same picture values from both.
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    JStream stream;
    StreamInfo* spatial = StreamInfo::fromVideoInfo(720, 576, 0x1206, 2500, 2);
    stream.setStreamInfo(level ? makeTemporalInfo(spatial, level) : StreamInfo::duplicate(spatial));
    // The stream was given a separate block in either case, so this one is still the test's to
    // free.
    std::free(spatial);
    const uint32_t number = publishRawStream(&stream);
    ASSERT_NE(0u, number);
    const std::string text = std::to_string(number);
    CVRawSource part(text.c_str());
    EXPECT_EQ(&stream, part.getStream());
    EXPECT_EQ("jstream://" + text, part.getUrl());
    EXPECT_EQ("RawVideo_" + text, part.getName());
    EXPECT_EQ(4, part.getCategory());
    EXPECT_EQ(0, part.getProtocol());
    EXPECT_EQ(720, *part.getWidth());
    EXPECT_EQ(576, *part.getHeight());
    EXPECT_EQ(0x1206, part.video.standard);
    EXPECT_EQ(2500, part.video.rate);
    // The nominal rate comes from the standard, not from the 2500 that the descriptor carries.
    EXPECT_EQ(5000, part.getNominalRate());
    EXPECT_EQ(level, part.getTemporalLevel());
    // This part measures no frame rate and makes no stream names, hence -1 and null.
    EXPECT_EQ(-1, part.getFPS());
    EXPECT_EQ(nullptr, part.makeStreamName());
    // Withdrawn before the stream is destroyed at the end of the round, so that the number cannot
    // lead to a dead object.
    withdrawRawStream(number);
  }
}

TEST(RawSource, AudioPartCopiesTheAudioDescription) {
  JStream stream;
  stream.setStreamInfo(StreamInfo::fromWaveFormat(22050, 16, 2, 512));
  const uint32_t number = publishRawStream(&stream);
  CARawSource part(std::to_string(number).c_str());
  EXPECT_EQ(&stream, part.getStream());
  EXPECT_EQ(22050, part.audio.sampleRate);
  EXPECT_EQ(16, part.audio.bitsPerSample);
  EXPECT_EQ(2, part.audio.channels);
  EXPECT_EQ(512, part.audio.chunk);
  // The tag is 1, PCM, without any connect: the description is copied by the constructor.
  EXPECT_EQ(1, part.getFormatTag());
  withdrawRawStream(number);
}

TEST(RawSource, NumbersThatNameNoPublishedStreamGiveNoStream) {
  JStream stream;
  // This number was valid once, which tests that withdrawing really ends it.
  const uint32_t withdrawn = publishRawStream(&stream);
  withdrawRawStream(withdrawn);
  int other = 0;
  // A key of the process that stands for something other than a published stream.
  const DWORD foreign = kvkernel::keyFromPointer(&other);
  // Zero, text that is no number, a withdrawn number and a key for another kind of object must end
  // alike: no stream, no video and no thrown error.
  for (const std::string& text :
       {std::string("0"), std::string("junk"), std::to_string(withdrawn), std::to_string(foreign)}) {
    SCOPED_TRACE(text);
    CVRawSource part(text.c_str());
    EXPECT_EQ(nullptr, part.getStream());
    EXPECT_FALSE(part.hasVideo());
  }
  // The key refers to a local variable, so it is given back before that variable disappears.
  kvkernel::revokePointerKey(foreign);
}

TEST(RawSource, ConnectMarksConnectedAndDisconnectChangesNothing) {
  CVRawSource video("0");
  CARawSource audio("0");
  // Connect succeeds even though the number 0 resolved to no stream, so a connected part of this
  // kind may still have a null stream.
  EXPECT_EQ(0, video.connect());
  EXPECT_EQ(0, audio.connect());
  EXPECT_EQ(0, video.disconnect());
  EXPECT_EQ(0, audio.disconnect());
  // Disconnect answered 0 yet the mark stays set, so isConnected does not tell whether disconnect
  // was called.
  EXPECT_TRUE(video.isConnected());
  EXPECT_TRUE(audio.isConnected());
}

}  // namespace
