// FileOutput_test.cpp - begin's flags and attributes, the three open forms, writeChunk's
// arguments to writeSample, the index entries, and the FileInfo's fate at destruction.
#include "kvapi/kviofilters/FileOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::RecordingWriter;

// The descriptor is a heap block to be released with std::free. A test that passes it to addStream
// gives it up, while one that only lends its video part to open or openVideo frees it itself.
StreamInfo* video(uint32_t fourcc) {
  StreamInfo* info = StreamInfo::fromVideoInfo(352, 288, 0, 1250, 0);
  info->video.bmi.biCompression = fourcc;
  return info;
}

TEST(FileOutput, OpenAddsVideoThenAudioFromTheirPartsAndBegins) {
  StreamInfo* v = video(kCodecKvv1);
  StreamInfo* a = StreamInfo::fromWaveFormat(16000, 16, 2, 640);
  // 77 is the scrambling value looked for afterwards. Cases that pass no attributes must end with
  // -1 there instead.
  const FileAttributes attributes{0, 1, 1, 0, 77};
  const struct {
    bool withVideo, withAudio;
    const FileAttributes* attributes;
    int streams;
    // Bit n - 1 stands for stream n, so video and audio together give 0x3. Audio alone becomes
    // stream 1 and gives 0x1, not 0x2.
    uint32_t described;
    bool kvv1;
    int32_t scrambling;
  } cases[] = {
      {true, true, &attributes, 2, 0x3, true, 77},
      {true, false, nullptr, 1, 0x1, true, -1},
      {false, true, nullptr, 1, 0x1, false, -1},
      {false, false, &attributes, 0, 0x0, false, 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.withVideo << c.withAudio);
    RecordingWriter writer;
    writer.open(c.withVideo ? &v->video : nullptr, c.withAudio ? &a->audio : nullptr, c.attributes);
    FileInfo* info = writer.getFileInfo();
    ASSERT_EQ(c.streams, info->streamCount);
    EXPECT_EQ(c.described, writer.described());
    EXPECT_EQ(c.kvv1, writer.kvv1());
    EXPECT_EQ(c.scrambling, info->attributes.scrambling);
    if (c.withVideo) {
      const StreamInfo* added = info->stream(1)->descriptor;
      EXPECT_EQ(kStreamTypeVideo, added->type);
      EXPECT_EQ(0, std::memcmp(&v->video, &added->video, sizeof(StreamVideoPart)));  // rate kept
    }
    if (c.withAudio) {
      // Audio is added after video, so it is the last stream: number 2 beside video, number 1
      // alone.
      const StreamInfo* added = info->stream(c.streams)->descriptor;
      EXPECT_EQ(kStreamTypeAudio, added->type);
      EXPECT_EQ(640u, added->audio.chunk);
      EXPECT_EQ(16000u, added->audio.wfx.nSamplesPerSec);
    }
  }
  // open builds descriptors of its own from the parts, so these two serve all four cases and still
  // belong to the test.
  std::free(v);
  std::free(a);
}

// Audio comes first here, so the video is stream 2 and begin has to look past the first stream.
// Both streams are marked as described, though neither sets the kvv1 flag.
TEST(FileOutput, BeginMarksOnlyWaveletVideoAsKvv1) {
  RecordingWriter writer;
  writer.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 320));
  writer.addStream(video(fourCC("KVV2")));
  writer.begin(nullptr);
  EXPECT_FALSE(writer.kvv1());
  EXPECT_EQ(0x3u, writer.described());
}

TEST(FileOutput, OpenVideoAndOpenAudioCopyTheirParameters) {
  StreamInfo* v = video(kCodecKvv1);
  StreamInfo* a = StreamInfo::fromWaveFormat(8000, 16, 1, 320);
  JParams params;
  params.setString("sourceName", "gate 3");
  params.setInt64("channel", 4);

  RecordingWriter videoWriter;
  // The parameters go to the new stream's own set, which is why they are read back through
  // streamParams(1).
  videoWriter.openVideo(&v->video, &params, nullptr);
  ASSERT_EQ(1, videoWriter.getFileInfo()->streamCount);
  std::string text;
  EXPECT_TRUE(videoWriter.streamParams(1)->getStdString("sourceName", text, false));
  EXPECT_EQ("gate 3", text);
  EXPECT_EQ(0x1u, videoWriter.described());

  RecordingWriter audioWriter;
  audioWriter.openAudio(&a->audio, nullptr, nullptr);  // no parameters: nothing copied
  ASSERT_EQ(1, audioWriter.getFileInfo()->streamCount);
  EXPECT_FALSE(audioWriter.streamParams(1)->getStdString("sourceName", text, false));
  // The same writer is used again, so the count of 1 is the stream left from the call before.
  audioWriter.openAudio(nullptr, &params, nullptr);  // no format: no stream, begin only
  EXPECT_EQ(1, audioWriter.getFileInfo()->streamCount);
  std::free(v);
  std::free(a);
}

TEST(FileOutput, WriteChunkPassesThePayloadWithTheStampCleared) {
  RecordingWriter writer;
  // The buffer is read through a FrameHeader pointer with a 64-bit time stamp, hence the
  // alignment. The 5 payload bytes follow the header directly.
  alignas(8) uint8_t chunk[FrameHeader::kSize + 5] = {};
  auto* header = reinterpret_cast<FrameHeader*>(chunk);
  header->length = 5;
  header->number = 0x41000000;  // the frame's flags word
  // The flag bit shares the word with the time. writeSample must receive the bare time, without
  // that bit.
  header->timestamp = FrameHeader::kTimestampFlag | 13'000'000'000'123'456ull;
  std::memcpy(header->payload(), "abcde", 5);
  writer.writeChunk(2, header, 1200, 40, true);
  // The same header goes in again with other arguments: the key frame mark comes from the call,
  // not from the header.
  writer.writeChunk(1, header, 0, 0, false);
  ASSERT_EQ(2u, writer.samples.size());
  const auto& s = writer.samples[0];
  EXPECT_EQ(2, s.stream);
  EXPECT_EQ(5u, s.size);
  // The pointer leads into the caller's chunk, just behind the header, so the payload is not
  // copied and is valid only as long as the chunk is.
  EXPECT_EQ(chunk + FrameHeader::kSize, s.data);
  EXPECT_EQ(1200u, s.mediaTime);
  EXPECT_EQ(40u, s.frameDuration);
  EXPECT_TRUE(s.keyFrame);
  EXPECT_EQ(13'000'000'000'123'456ull, s.timestamp);
  EXPECT_EQ(0x41000000u, s.flags);
  EXPECT_FALSE(writer.samples[1].keyFrame);
}

// An entry's position word carries the key frame mark in one bit and the file position in the
// rest. A key frame at position 0 is therefore the bit alone, and a plain frame at 1000 is just
// 1000.
TEST(FileOutput, IndexEntriesCarryTheKeyBitAndTheTimes) {
  RecordingWriter writer;
  writer.addStream(video(kCodecKvv1));                             // stream 1: position index
  writer.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 320));  // stream 2: timed index
  FileInfo* info = writer.getFileInfo();
  writer.addIndexEntry(1, 0, true, 0);
  writer.addIndexEntry(1, 40, false, 1000);
  EXPECT_EQ(40u, writer.lastTime());
  ASSERT_EQ(2u, info->stream(1)->frameCount);
  EXPECT_EQ(StreamRecord::kKeyFrameBit, info->stream(1)->positions()[0]);
  EXPECT_EQ(1000u, info->stream(1)->positions()[1]);

  // A stamp of 0 means that there is none. The entry still counts as a frame, so the stamped entry
  // after it is no longer the first and leaves firstTime at 0, while lastTime follows the later
  // stamps up to 5'040'000.
  writer.addTimedIndexEntry(2, 80, true, 2000, 0);  // no stamp: times untouched
  EXPECT_EQ(0u, info->stream(2)->firstTime.value);
  writer.addTimedIndexEntry(2, 120, true, 3000, 5'000'000);
  writer.addTimedIndexEntry(2, 160, false, 4000, 5'040'000);
  EXPECT_EQ(160u, writer.lastTime());
  const StreamRecord* audio = info->stream(2);
  ASSERT_EQ(3u, audio->frameCount);
  EXPECT_EQ(5'040'000u, audio->lastTime.value);
  EXPECT_EQ(0u, audio->firstTime.value);  // the first frame came without a stamp
  // The temporary entry is built only for its position member, the key bit joined with 3000.
  EXPECT_EQ((TimedIndexEntry{StreamRecord::kKeyFrameBit | 3000, 5'000'000}.position),
            audio->timedEntries()[1].position);
  EXPECT_EQ(5'040'000u, audio->timedEntries()[2].time);
  EXPECT_EQ(4000u, audio->timedEntries()[2].position);

  // A second writer shows the usual course: its first entry is stamped, so firstTime becomes
  // 7'000'000 and lastTime moves on to 7'040'000.
  RecordingWriter fresh;
  fresh.addStream(video(kCodecKvv1));
  fresh.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 320));
  fresh.addTimedIndexEntry(2, 0, true, 0, 7'000'000);
  fresh.addTimedIndexEntry(2, 40, true, 10, 7'040'000);
  EXPECT_EQ(7'000'000u, fresh.getFileInfo()->stream(2)->firstTime.value);
  EXPECT_EQ(7'040'000u, fresh.getFileInfo()->stream(2)->lastTime.value);
  fresh.addIndexEntry(9, 80, true, 0);  // no such stream: only the media time
  EXPECT_EQ(80u, fresh.lastTime());
}

TEST(FileOutput, DestructionDeletesTheFileInfoUnlessDetached) {
  bool deleted = false;
  delete new RecordingWriter(&deleted);
  EXPECT_TRUE(deleted);

  deleted = false;
  auto* writer = new RecordingWriter(&deleted);
  writer->addStream(video(kCodecKvv1));
  // Detaching hands over the FileInfo but does not stop the index. Collection goes on until the
  // writer is destroyed, so entries added before then still count.
  FileInfo* info = writer->detachFileInfo();
  EXPECT_TRUE(info->indexing);
  delete writer;
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(info->indexing);  // collection stopped: the new owner's index stays as written
  // With indexing off the call has no effect, hence the frame count of 0 below.
  info->addPositionEntry(1, 0, 1);
  EXPECT_EQ(0u, info->stream(1)->frameCount);
  // The detached FileInfo is the caller's to release, and this release is the one that destroys
  // it.
  info->release();
  EXPECT_TRUE(deleted);
}

TEST(FileOutput, BaseAddStreamTakesTheDescriptorAndAddsNothing) {
  class Bare : public FileOutput {
   public:
    // The base class starts without a FileInfo, so the derived constructor sets one, as
    // RecordingWriter does.
    Bare() : FileOutput(nullptr) { fileInfo = new FileInfo("bare", true); }
    void writeSample(int, uint32_t, const void*, uint32_t, uint32_t, bool, uint64_t, uint32_t) override {}
  } bare;
  EXPECT_EQ(0, bare.addStream(video(kCodecKvv1)));  // freed: the leak check would see it otherwise
  EXPECT_EQ(nullptr, bare.streamParams(1));
}

}  // namespace
