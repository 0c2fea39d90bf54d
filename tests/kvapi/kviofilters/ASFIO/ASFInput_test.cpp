// Tests of ASFInput and ASFFileInfo over files written by ASFOutput: every frame back with its
// time, flags and key flag, loops, seeks through the stored indexes, files without index, and
// 12-byte-record files.
#include "kvapi/kviofilters/ASFIO/ASFInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"
#include "tests/support/ASFTestFiles.h"

using namespace asftest;

namespace {

// Records small ASF files into a scratch folder, reads them back through ASFInput and compares
// what arrives with the frames written. The fixture makes a fresh file of 23 video and 20 audio
// frames for each test, so a test may damage its copy. The frame list is in file order, video n at
// 2n and audio n at 2n+1 while both last, and a frame's place in that list also selects its
// expected payload. Calls number streams from 1, the streams array from 0. Some tests truncate the
// file or build it by hand, so that the reader has to make the index itself.
class ASFInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("clip.asf");
    frames = script(23, 20);
    record(path, frames);
  }
  std::unique_ptr<ASFInput> open() { return std::make_unique<ASFInput>(new JFileSocket(path.c_str(), 0, false), 0u); }

  ScratchDir dir;
  std::string path;
  std::vector<Frame> frames;
};

// Rewrites the file as a crash leaves it: data size 0, no index objects, the last `cut` bytes
// of the frame data missing.
void leaveAsCrashed(const std::string& path, size_t cut) {
  // The layout has to be taken from the intact file: once the size field is 0, dataSize no longer
  // tells where the frame data ends. The inner scope ends the probe and its info before the file
  // is rewritten.
  std::vector<uint8_t> bytes = readBytes(path);
  uint64_t dataStart = 0;
  uint64_t dataSize = 0;
  {
    JFileSocket probe(path.c_str(), 0, true);
    ASFFileInfo layout(&probe, 0u, "");
    dataStart = layout.dataStart;
    dataSize = layout.dataSize;
  }
  // Shortening to the end of the frame data drops the index objects behind it, and `cut` then eats
  // into the payload of the last record.
  bytes.resize(static_cast<size_t>(dataStart + dataSize) - cut);
  // The data object's head is a 16-byte GUID and an 8-byte size, so the size field lies in the 8
  // bytes just before dataStart.
  ASFByteWriter(bytes).patchU64(static_cast<size_t>(dataStart) - 8, 0);
  writeBytes(path, bytes);
}

}  // namespace

TEST_F(ASFInputTest, ReadsBackEveryFrameWithItsTimesFlagsAndPayload) {
  auto reader = open();
  // Without looping, readHeader reports the end as -2. With looping left on, it would go back to
  // the first record and return 1.
  reader->setLoop(false);
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(*reader, got));
  ASSERT_EQ(frames.size(), got.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].stream, got[i].stream);
    EXPECT_EQ(frames[i].time, got[i].time);
    EXPECT_EQ(frames[i].flags, got[i].flags);
    EXPECT_EQ(frames[i].key, got[i].key);
    EXPECT_EQ(payloadOf(frames[i], i), got[i].payload);
  }
  // The end is a lasting state: a further call gives -2 again instead of starting over.
  EXPECT_EQ(-2, reader->readHeader(&got[0].stream, &got[0].size, nullptr, nullptr));
}

TEST_F(ASFInputTest, DescribesStreamsParametersAndIndexes) {
  auto reader = open();
  FileInfo* info = reader->getFileInfo();
  ASSERT_EQ(2, info->streamCount);
  EXPECT_EQ(1, info->videoStream);
  EXPECT_EQ(2, info->audioStream);
  EXPECT_EQ(FileInfo::kKindAsf, info->kind);
  // The stored indexes were found, so reading need not build any.
  EXPECT_FALSE(info->indexWhileReading);

  // These descriptors are made afresh to compare against. They are released with std::free below,
  // while the ones in info->streams stay with info.
  StreamInfo* video = videoDescriptor();
  StreamInfo* audio = audioDescriptor();
  const StreamInfo* readVideo = info->streams[0].descriptor;
  const StreamInfo* readAudio = info->streams[1].descriptor;
  ASSERT_NE(nullptr, readVideo);
  ASSERT_NE(nullptr, readAudio);
  // Video: the bitmap header as written, the same rate, and the CIF scale of its size.
  ASSERT_EQ(video->infoSize, readVideo->infoSize);
  EXPECT_EQ(0, std::memcmp(&video->video.bmi, &readVideo->video.bmi, video->video.bmi.biSize));
  // The rate is compared as a quotient, so the numerator and denominator may be stored in another
  // proportion as long as they come to 25 frames a second.
  EXPECT_EQ(25u, readVideo->video.fpsNumerator / readVideo->video.fpsDenominator);
  EXPECT_EQ(1u, readVideo->video.scale);
  EXPECT_EQ(0, std::memcmp(audio, readAudio, audio->infoSize));
  std::free(video);
  std::free(audio);

  std::string camera;
  EXPECT_TRUE(info->streams[0].params.getStdString("camera", camera, false));
  EXPECT_EQ("Gate 4", camera);
  std::string site;
  EXPECT_TRUE(info->params.getStdString("site", site, false));
  EXPECT_EQ("North", site);

  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const StreamRecord& record = info->streams[s];
    EXPECT_EQ(StreamRecord::kIndexTimed, record.indexKind);
    ASSERT_NE(nullptr, record.index);
    EXPECT_EQ(s == 0 ? 23u : 20u, record.frameCount);
    EXPECT_EQ(40u, record.durationNumerator / record.durationDenominator);
  }
  EXPECT_EQ(kStart, info->streams[0].firstTime.value);
  // The last time is the start of the last frame, not its end: 23 frames give 22 steps.
  EXPECT_EQ(kStart + 22 * kFrameMicros, info->streams[0].lastTime.value);
  // The index positions are the records' offsets from the first record, in file order.
  const TimedIndexEntry* video0 = info->streams[0].timedEntries();
  const TimedIndexEntry* audio0 = info->streams[1].timedEntries();
  EXPECT_EQ(StreamRecord::kKeyFrameBit | 0, video0[0].position);
  // A record is a 32-byte head plus its payload. The first audio record follows the first video
  // record, hence at that frame's size plus 32. The key flag shares the 64-bit position, so it
  // must be masked off before the number is used as an offset.
  EXPECT_EQ(StreamRecord::kKeyFrameBit | (uint64_t{frames[0].size} + 32), audio0[0].position);
  // Video frame 1 is not a key frame, because the script has a key frame at every fifth video
  // frame only.
  EXPECT_EQ(0u, video0[1].position & StreamRecord::kKeyFrameBit);
}

TEST_F(ASFInputTest, SeeksByFrameAndByTimeLandWhereTheIndexSays) {
  auto reader = open();
  // A seek by time lands on the last frame that starts at or before the target. Audio frames start
  // 1000 after the video frame of the same number, so 3 * kFrameMicros + 999 is one short of audio
  // frame 3 and gives frame 2. With toKey the result moves back to the nearest key frame: 7
  // becomes 5, and 14 becomes 10.
  const struct {
    const char* name;
    int stream;
    bool byTime;
    uint64_t target;  // frame number or time
    bool toKey;
    uint32_t expectedFrame;
  } cases[] = {
      {"video frame 7", 1, false, 7, false, 7},
      {"video frame 7, to key", 1, false, 7, true, 5},
      {"audio frame 19", 2, false, 19, false, 19},
      {"video at frame 12's time", 1, true, kStart + 12 * kFrameMicros, false, 12},
      {"video between frames, to key", 1, true, kStart + 14 * kFrameMicros + 5, true, 10},
      {"audio just before frame 3", 2, true, kStart + 3 * kFrameMicros + 999, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t time = 0;
    uint32_t flags = 0;
    const uint32_t size = c.byTime
                              ? reader->seekToTime(c.stream, c.target, &time, &flags, c.toKey)
                              : reader->seekToIndex(c.stream, static_cast<uint32_t>(c.target), &time, &flags, c.toKey);
    // The script's n-th frame of a stream.
    size_t index = 0;
    // The count goes up only on frames of the wanted stream, because && skips the second test for
    // others. For video frame 7 the loop stops at list index 14, the eighth video frame.
    for (uint32_t seen = 0; index < frames.size(); ++index)
      if (frames[index].stream == c.stream && seen++ == c.expectedFrame) break;
    ASSERT_LT(index, frames.size());
    EXPECT_EQ(frames[index].size, size);
    // The time handed back is that of the frame found, not the target: the seek to frame 14 plus 5
    // reports the time of frame 10.
    EXPECT_EQ(frames[index].time, time);
    std::vector<uint8_t> payload(size);
    // A seek has already consumed the record's head, so the payload must be read before the next
    // readHeader.
    reader->read(payload.data(), size);
    EXPECT_EQ(payloadOf(frames[index], index), payload);
    // Reading goes on with the record after the one positioned.
    int stream = 0;
    uint32_t next = 0;
    uint64_t nextTime = 0;
    // Looping is still on here, and a wrap would return 1. No case lands on the last record: the
    // furthest is audio frame 19 at index 39 of 0 to 42.
    ASSERT_EQ(0, reader->readHeader(&stream, &next, &nextTime, nullptr));
    if (index + 1 < frames.size()) {
      EXPECT_EQ(frames[index + 1].stream, stream);
      EXPECT_EQ(frames[index + 1].time, nextTime);
    }
    reader->skip(next);
  }
  // Valid frame numbers are 0 to 22, so 23 is the first one refused. By time, the limit is one
  // frame length after the start of frame 22. A stream number the file does not have gives the
  // same error as a position past the end.
  EXPECT_EQ("seek past end", thrownText([&] { reader->seekToIndex(1, 23, nullptr, nullptr, false); }));
  EXPECT_EQ("seek before start", thrownText([&] { reader->seekToTime(1, kStart - 1, nullptr, nullptr, false); }));
  EXPECT_EQ("seek past end",
            thrownText([&] { reader->seekToTime(1, kStart + 23 * kFrameMicros, nullptr, nullptr, false); }));
  EXPECT_EQ("seek past end", thrownText([&] { reader->seekToIndex(3, 0, nullptr, nullptr, false); }));
}

TEST(ASFInputLong, RecordingOfManyBlocksReadsBackWholeInOrderAndAfterSeeks) {
  ScratchDir dir;
  const std::string path = dir.file("long.asf");
  // The fixed seed makes the generator yield the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 random(11);
  std::vector<Frame> frames;
  for (uint32_t i = 0; i < 300; ++i) {
    const bool key = i % 5 == 0;
    // Sizes average about 30000 bytes, so 300 video frames come to roughly 9 million, above the
    // 8388608 asserted below. Sizes from 1 to 60000 also place the record heads at irregular
    // offsets.
    frames.push_back({1, std::uniform_int_distribution<uint32_t>(1, 60000)(random), kStart + i * kFrameMicros,
                      key ? 1u : 2u, key, i * 40});
    frames.push_back({2, 640, kStart + i * kFrameMicros + 1000, 0, true, i * 40});
  }
  record(path, frames);
  ASSERT_GT(std::filesystem::file_size(path), 8u << 20);  // many read-ahead blocks

  auto reader = std::make_unique<ASFInput>(new JFileSocket(path.c_str(), 0, false), 0u);
  reader->setLoop(false);
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(*reader, got));
  ASSERT_EQ(frames.size(), got.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].stream, got[i].stream);
    EXPECT_EQ(frames[i].time, got[i].time);
    EXPECT_EQ(payloadOf(frames[i], i), got[i].payload);
  }
  // Jumps in random order go both forwards and backwards, so blocks read for an earlier position
  // must not be mistaken for the new one. Each seek is followed by the next record, to show that
  // sequential reading resumes from there.
  for (int n = 0; n < 40; ++n) {
    const uint32_t frame = std::uniform_int_distribution<uint32_t>(0, 299)(random);
    SCOPED_TRACE(frame);
    // Video and audio alternate without a gap here, so video frame n is at 2n and its audio
    // partner at 2n+1. The largest n, 299, uses entries 598 and 599, the last of the list.
    ASSERT_EQ(frames[2 * frame].size, reader->seekToIndex(1, frame, nullptr, nullptr, false));
    std::vector<uint8_t> payload(frames[2 * frame].size);
    EXPECT_EQ(payload.size(), reader->read(payload.data(), static_cast<uint32_t>(payload.size())));
    EXPECT_EQ(payloadOf(frames[2 * frame], 2 * frame), payload);
    int stream = 0;
    uint32_t size = 0;
    ASSERT_EQ(0, reader->readHeader(&stream, &size, nullptr, nullptr));
    EXPECT_EQ(2, stream);
    payload.resize(size);
    reader->read(payload.data(), size);
    EXPECT_EQ(payloadOf(frames[2 * frame + 1], 2 * frame + 1), payload);
  }
}

TEST_F(ASFInputTest, LoopGoesBackToTheFirstRecordOncePerPass) {
  auto reader = open();
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<ReadFrame> got;
    // readAll stops when readHeader returns 1. That call has already taken the head of the first
    // record, so its payload is still waiting to be read.
    const int result = readAll(*reader, got);
    EXPECT_EQ(1, result);
    // The first pass delivers all 43 frames. Later ones start behind the first record, whose
    // payload the test has read itself, and deliver 42.
    EXPECT_EQ(pass == 0 ? frames.size() : frames.size() - 1, got.size());
    // The frame that came with the 1 is the first record: its payload is next.
    std::vector<uint8_t> first(frames[0].size);
    reader->read(first.data(), frames[0].size);
    EXPECT_EQ(payloadOf(frames[0], 0), first);
  }
}

TEST_F(ASFInputTest, ReducedFormReadsWithoutLookingForTheIndex) {
  // The third argument switches off the search for the index. The header is still read, so the
  // stream records exist, but their index stays null.
  auto reader = std::make_unique<ASFInput>(new JFileSocket(path.c_str(), 0, false), 0u, false);
  reader->setLoop(false);
  const StreamRecord& video = reader->getFileInfo()->streams[0];
  EXPECT_EQ(nullptr, video.index);
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(*reader, got));
  EXPECT_EQ(frames.size(), got.size());
  // Without an index even frame 0 cannot be sought, although the file does hold one.
  EXPECT_EQ("seek past end", thrownText([&] { reader->seekToIndex(1, 0, nullptr, nullptr, false); }));
}

TEST(ASFInputMapped, MappedIndexesServeSharedReaders) {
  // Only an index at an 8-byte file offset is mapped: one of 8 consecutive recordings has it.
  ScratchDir dir;
  bool mappedOne = false;
  for (int videoFrames = 23; videoFrames < 31 && !mappedOne; ++videoFrames) {
    SCOPED_TRACE(videoFrames);
    const std::string path = dir.file("mapped" + std::to_string(videoFrames) + ".asf");
    const std::vector<Frame> frames = script(videoFrames, 20);
    record(path, frames);
    JFileSocket socket(path.c_str(), 0, true);
    auto* info = new ASFFileInfo(&socket, 0u, path.c_str(), true);
    // The socket is closed before any reader is opened, so the readers cannot depend on it and
    // need the path given to info.
    socket.close();
    mappedOne = info->mappedIndex[0] != 0;
    {
      std::unique_ptr<FileInput> reader(info->openInput());
      std::unique_ptr<FileInput> second(info->openInput());
      // Each reader from openInput is counted in info. Both use the same index, one seeking while
      // the other reads from the start, so neither may disturb the other's position.
      EXPECT_EQ(2, info->readers());
      uint64_t time = 0;
      EXPECT_EQ(frames[2 * 9].size, reader->seekToIndex(1, 9, &time, nullptr, false));
      EXPECT_EQ(kStart + 9 * kFrameMicros, time);
      std::vector<ReadFrame> got;
      second->setLoop(false);
      EXPECT_EQ(-2, readAll(*second, got));
      EXPECT_EQ(frames.size(), got.size());
    }
    // The readers must be gone before the test gives up its own hold on info, since they use it
    // until they are destroyed.
    EXPECT_EQ(0, info->readers());
    info->release();
  }
  EXPECT_TRUE(mappedOne);
}

TEST_F(ASFInputTest, FileWithoutIndexIsIndexedWhileRead) {
  // The file as a crash leaves it: header "being written", data size 0, no index objects.
  leaveAsCrashed(path, 0);

  auto reader = open();
  reader->setLoop(false);
  FileInfo* info = reader->getFileInfo();
  EXPECT_TRUE(info->indexWhileReading);
  // Until a pass has been made there are no entries, so even the time of the first frame counts as
  // past the end.
  EXPECT_EQ("seek past end", thrownText([&] { reader->seekToTime(1, kStart, nullptr, nullptr, false); }));
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(*reader, got));
  ASSERT_EQ(frames.size(), got.size());
  // Reaching the end completes the index and clears the flag. From then on the seeks below work as
  // with a stored index.
  EXPECT_FALSE(info->indexWhileReading);
  EXPECT_EQ(23u, info->streams[0].frameCount);
  EXPECT_EQ(20u, info->streams[1].frameCount);
  // Intra-coded (KVV1) video and audio: every frame is a key frame.
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(got[i].key) << i;

  uint64_t time = 0;
  EXPECT_EQ(frames[2 * 12].size, reader->seekToTime(1, kStart + 12 * kFrameMicros + 7, &time, nullptr, false));
  EXPECT_EQ(kStart + 12 * kFrameMicros, time);
  // Seeking to a key frame stays on 13 here, whereas the stored index would lead back to 10: the
  // index built from the records marks each frame as key.
  EXPECT_EQ(frames[2 * 13].size, reader->seekToIndex(1, 13, &time, nullptr, true));
  EXPECT_EQ(kStart + 13 * kFrameMicros, time);
}

TEST_F(ASFInputTest, RecordCutShortByTheEndIsNotDelivered) {
  leaveAsCrashed(path, 10);

  // The same damaged file is read in both forms. The last record, video frame 22, lacks the final
  // 10 bytes of its payload.
  for (bool scan : {true, false}) {
    SCOPED_TRACE(scan);
    ASFInput reader(new JFileSocket(path.c_str(), 0, false), 0u, scan);
    reader.setLoop(false);
    size_t count = 0;
    int stream = 0;
    uint32_t size = 0;
    int result = 0;
    // The bound on count ends the loop even if the reader never reports an end. The payload is
    // skipped, not read, so a cut record is counted once its head has been delivered.
    for (; count <= frames.size() && (result = reader.readHeader(&stream, &size, nullptr, nullptr)) == 0; ++count)
      reader.skip(size);
    EXPECT_EQ(-2, result);
    // The reduced form cannot know the data end before it meets it: it hands out the cut record;
    // the full form knows the file's end and stops before it.
    EXPECT_EQ(scan ? frames.size() - 1 : frames.size(), count);
  }
}

namespace {

// A file of 12-byte records: one audio stream whose stream properties carry number 5.
std::vector<uint8_t> shortRecordFile(int records) {
  ASFHeader* header = asfNewHeader();
  // Creation time is in units of 100 ns and frame times are in microseconds, hence the factor 10.
  // These records carry no time, so the reader starts from this value.
  header->fileProperties.creationTime = kStart * 10;
  header->streamCount = 1;
  header->streams.resize(1);
  ASFStreamProperties& s = header->streams[0];
  s.streamType = kAsfAudioStream;
  s.streamNumber = 5;
  StreamInfo* audio = audioDescriptor();
  s.typeSpecific = asfAudioTypeData(audio);
  std::free(audio);
  // The header is freed only after its bytes are built. `s` refers into it and must not be used
  // afterwards.
  std::vector<uint8_t> bytes = asfBuildHeader(header);
  asfFreeHeader(header);
  ASFByteWriter out(bytes);
  const size_t dataHead = bytes.size();
  out.guid(kAsfV2DataObject);
  out.u64(0);
  for (int i = 0; i < records; ++i) {
    // The 12-byte head is the record length including itself, the stream number, the frame number
    // and two zero bytes: 4 + 2 + 4 + 2. With the payload each record takes 112 bytes.
    out.u32(12 + 100);
    out.u16(5);
    out.u32(0xABC0 + i);
    out.u16(0);
    out.zeros(100);
  }
  // The size counts the 24-byte head of the data object too: six records give 24 + 6 * 112 = 696.
  // It is patched in last, when the length is known.
  out.patchU64(dataHead + 16, bytes.size() - dataHead);
  return bytes;
}

}  // namespace

TEST(ASFInputShortRecords, TimesFollowTheFrameNumber) {
  ScratchDir dir;
  const std::string path = dir.file("v2.asf");
  writeBytes(path, shortRecordFile(6));
  ASFInput reader(new JFileSocket(path.c_str(), 0, false), 0u);
  reader.setLoop(false);
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(reader, got));
  ASSERT_EQ(6u, got.size());
  for (uint32_t n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    // Stream number 5 in the file becomes 1 for the caller, its place among the streams.
    EXPECT_EQ(1, got[n].stream);
    EXPECT_EQ(100u, got[n].size);
    // The stored numbers begin at 0xABC0, yet the flags delivered run from 0 to 5, and the times
    // follow them in steps of one frame.
    EXPECT_EQ(n, got[n].flags);
    EXPECT_EQ(kStart + kFrameMicros * n, got[n].time);
  }
  // Read without stored index, it is indexed on the way: seeks work after one pass.
  uint64_t time = 0;
  EXPECT_EQ(100u, reader.seekToTime(1, kStart + 3 * kFrameMicros + 1, &time, nullptr, false));
  EXPECT_EQ(kStart + 3 * kFrameMicros, time);
}

TEST_F(ASFInputTest, FactoriesChooseTheASFReaderWriterAndInfo) {
  auto* file = new JFileSocket(path.c_str(), 0, false);
  std::unique_ptr<FileInput> reader(FileInput::create(file, false));
  ASSERT_NE(nullptr, dynamic_cast<ASFInput*>(reader.get()));
  std::vector<ReadFrame> got;
  // No setLoop call is needed: the reader made with false as second argument ends with -2.
  EXPECT_EQ(-2, readAll(*reader, got));
  EXPECT_EQ(frames.size(), got.size());
  reader.reset();

  JFileSocket socket(path.c_str(), 0, true);
  FileInfo* info = FileInfo::build(&socket, path.c_str());
  ASSERT_NE(nullptr, dynamic_cast<ASFFileInfo*>(info));
  EXPECT_EQ(23u, info->videoFrameCount());
  EXPECT_STREQ("asf", info->extension(true));
  info->release();

  const std::string written = dir.file("copy.AsfV2");
  std::unique_ptr<FileOutput> writer(
      FileOutput::create(new JFileSocket(written.c_str(), 2, false), written.c_str(), "copy"));
  EXPECT_NE(nullptr, dynamic_cast<ASFOutput*>(writer.get()));
}

TEST_F(ASFInputTest, ReadersOnTwoThreadsBuildOneIndex) {
  leaveAsCrashed(path, 0);
  JFileSocket socket(path.c_str(), 0, true);
  auto* info = new ASFFileInfo(&socket, 0u, path.c_str(), false);
  socket.close();
  // If the index were already there, the threads would have nothing to build and the test would
  // prove nothing.
  ASSERT_TRUE(info->indexWhileReading);
  std::vector<ReadFrame> got[2];
  {
    std::unique_ptr<FileInput> readers[2] = {std::unique_ptr<FileInput>(info->openInput()),
                                             std::unique_ptr<FileInput>(info->openInput())};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
      readers[t]->setLoop(false);
      // `t` is captured by value because the loop changes it while the thread may still be
      // starting. Each thread writes only to its own list, and the shared part is info.
      threads[t] = std::thread([&, t] { readAll(*readers[t], got[t]); });
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (const auto& frames : got) EXPECT_EQ(this->frames.size(), frames.size());
  // Both readers pass over the same records, but each frame may enter the index once only: a
  // double entry would give up to 46 and 40.
  EXPECT_EQ(23u, info->streams[0].frameCount);
  EXPECT_EQ(20u, info->streams[1].frameCount);
  for (uint32_t n = 0; n < 20; ++n)
    EXPECT_EQ(kStart + n * kFrameMicros + 1000, info->streams[1].timedEntries()[n].time) << n;
  info->release();
}
