// Tests of ASFOutput: the header and data size it leaves while recording and after closing, the
// index objects, the three output sockets, and streams that are neither video nor audio.
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kvutils/jfastio/JDirectIOSocket.h"
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"
#include "tests/support/ASFTestFiles.h"

using namespace asftest;

namespace {

// The layout of a written file, read back with the header-only FileInfo.
struct Layout {
  explicit Layout(const std::string& path) : socket(path.c_str(), 0, true), info(&socket, 0u, path.c_str()) {}
  const ASFFileProperties& file() const { return info.header->fileProperties; }
  // Must stay declared before info, whose constructor reads through it: members are initialised in
  // the order of declaration.
  JFileSocket socket;
  ASFFileInfo info;
};

uint64_t dataObjectSize(const std::vector<uint8_t>& bytes, uint64_t headerSize) {
  // The data object follows the header directly. The 16 bytes skipped are its GUID, and the 8
  // after them its size.
  ASFByteReader in(bytes.data() + headerSize + 16, 8);
  return in.u64();
}

std::unique_ptr<JSocket> openOrSkip(const std::function<JSocket*()>& open, std::string& why) {
  try {
    // JError is thrown as a pointer, so the handler has to delete it, after copying the text out.
    // The null result lets the caller skip: GTEST_SKIP returns from the function it stands in and
    // so belongs in the test body.
    return std::unique_ptr<JSocket>(open());
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    delete error;
    why = text;
    return nullptr;
  }
}

}  // namespace

TEST(ASFOutput, WriterWithoutFramesLeavesAnEmptyButClosedFile) {
  ScratchDir dir;
  const std::string path = dir.file("empty.asf");
  // Deleting the writer is what closes the recording, so the file is checked only afterwards.
  delete startRecording(new JFileSocket(path.c_str(), 2, false), "empty");
  Layout layout(path);
  EXPECT_EQ(0u, layout.file().totalFrames);
  // With no frames there is nothing to divide by, and the average must come out as 0.
  EXPECT_EQ(0u, layout.file().averageRecordSize);
  EXPECT_EQ(2u, layout.file().flags);
  EXPECT_EQ(0u, layout.info.dataSize);
  // No timed index object: the file ends with the data object's head.
  EXPECT_EQ(layout.info.dataStart, std::filesystem::file_size(path));
}

TEST(ASFOutput, HeaderAndSizesWhileRecordingAndAfterClosing) {
  ScratchDir dir;
  const std::string path = dir.file("rec.asf");
  const std::vector<Frame> frames = script(23, 20);
  ASFOutput* writer = startRecording(new JFileSocket(path.c_str(), 2, true), "rec");
  writeFrames(*writer, frames);
  {
    // Until the writer is closed the file says it is being written and has no data size.
    Layout open(path);
    EXPECT_EQ(3u, open.file().flags);
    EXPECT_EQ(0u, open.info.dataSize);
  }
  // Taken before the writer is deleted, so it shows what was on disk during recording: header and
  // records, but no index objects.
  const std::vector<uint8_t> during = readBytes(path);
  delete writer;

  const std::vector<uint8_t> bytes = readBytes(path);
  Layout layout(path);
  uint64_t records = 0;
  for (const Frame& f : frames) records += f.size + 32;
  EXPECT_EQ(during.size(), layout.info.dataStart + records);  // nothing buffered but the frames
  // The object's own size field includes its 24-byte head, whereas dataSize covers the records
  // alone.
  EXPECT_EQ(24 + records, dataObjectSize(bytes, layout.info.headerSize));
  EXPECT_EQ(records, layout.info.dataSize);
  EXPECT_EQ(2u, layout.file().flags);
  // Milliseconds from the first frame to the start of the last: 22 steps of 40. The length of the
  // last frame is not counted.
  EXPECT_EQ(880u, layout.file().mediaTime);
  EXPECT_EQ(880u, layout.file().mediaTime2);
  EXPECT_EQ(43u, layout.file().totalFrames);
  EXPECT_EQ(records / 43, layout.file().averageRecordSize);
  // The largest record is an audio frame, 640 bytes plus the 32-byte head. The peak rate assumes
  // that size 25 times a second: 672 * 8 * 25 = 134400.
  EXPECT_EQ(672u, layout.file().largestRecordSize);
  EXPECT_EQ(672u * 8 * 25, layout.file().peakBitRate);

  const ASFStreamProperties& video = layout.info.header->streams[0];
  EXPECT_TRUE(asfGuidEquals(kAsfVideoStream, video.streamType));
  EXPECT_EQ(kStart, video.firstTime);
  EXPECT_EQ(kStart + 22 * kFrameMicros, video.lastTime);
  EXPECT_EQ(7u, video.flags);
  EXPECT_EQ(1, video.streamNumber);
  const ASFStreamProperties& audio = layout.info.header->streams[1];
  // The divisor is the media time plus one, 881. Twenty records of 672 bytes give 107520000 / 881,
  // which is 122043 after integer division.
  EXPECT_EQ(20u * 672 * 8 * 1000 / 881, audio.averageBitRate);
  EXPECT_EQ(672u, audio.averageRecordSize);

  // After the data: one timed index object per stream, then the end of the file.
  ASFByteReader tail(bytes.data() + layout.info.dataStart + records, bytes.size() - layout.info.dataStart - records);
  // An index object is a 24-byte head and 16 bytes per frame: 392 bytes for video, 344 for audio.
  // They come in stream order, and the checks after the loop prove that nothing is missing or left
  // over.
  for (uint64_t count : {23u, 20u}) {
    EXPECT_TRUE(asfGuidEquals(kAsfTimedIndexObject, tail.guid()));
    EXPECT_EQ(24 + 16 * count, tail.u64());
    tail.skip(16 * count);
  }
  EXPECT_TRUE(tail.ok());
  EXPECT_EQ(0u, tail.remaining());
}

TEST(ASFOutput, StreamsWithoutFramesKeepTheIndexOrder) {
  ScratchDir dir;
  const std::string path = dir.file("three.asf");
  {
    ASFOutput writer(new JFileSocket(path.c_str(), 2, false), "three");
    writer.addStream(videoDescriptor());
    writer.addStream(audioDescriptor());
    writer.addStream(audioDescriptor());
    writer.begin(nullptr);
    // Only stream 2 gets frames, with an empty stream on either side. Its index must still be
    // assigned to it and not to stream 1.
    std::vector<Frame> frames = script(0, 6);
    writeFrames(writer, frames);
  }
  ASFInput reader(new JFileSocket(path.c_str(), 0, false), 0u);
  FileInfo* info = reader.getFileInfo();
  EXPECT_EQ(0u, info->streams[0].frameCount);
  EXPECT_EQ(6u, info->streams[1].frameCount);
  uint64_t time = 0;
  EXPECT_EQ(640u, reader.seekToIndex(2, 4, &time, nullptr, false));
  EXPECT_EQ(kStart + 4 * kFrameMicros + 1000, time);
  EXPECT_EQ("seek past end", thrownText([&] { reader.seekToIndex(3, 0, nullptr, nullptr, false); }));
  EXPECT_EQ("seek past end", thrownText([&] { reader.seekToTime(3, kStart, nullptr, nullptr, false); }));
}

TEST(ASFOutput, OtherStreamsHaveNoTypeDataAndNoDescriptor) {
  ScratchDir dir;
  const std::string path = dir.file("meta.asf");
  {
    ASFOutput writer(new JFileSocket(path.c_str(), 2, false), "meta");
    // calloc zeroes the fields that are not set here.
    auto* meta = static_cast<StreamInfo*>(std::calloc(1, sizeof(StreamInfo)));
    meta->type = kStreamTypeMetaData;
    meta->infoSize = sizeof(StreamInfo);
    writer.addStream(meta);
    writer.addStream(audioDescriptor());
    writer.begin(nullptr);
  }
  Layout layout(path);
  const ASFStreamProperties& s = layout.info.header->streams[0];
  EXPECT_TRUE(asfGuidEquals(kAsfOtherStream, s.streamType));
  EXPECT_TRUE(s.typeSpecific.empty());
  EXPECT_EQ(nullptr, layout.info.streams[0].descriptor);
  // 0 means that there is no such stream, which works because numbers start at 1. The metadata
  // stream takes number 1, so audio is 2.
  EXPECT_EQ(0, layout.info.videoStream);
  EXPECT_EQ(2, layout.info.audioStream);
}

TEST(ASFOutput, DirectIORecordsFillWholeBlocks) {
  ScratchDir dir;
  const std::string path = dir.file("direct.asf");
  std::string why;
  std::unique_ptr<JSocket> socket = openOrSkip([&] { return new JDirectIOSocket(path.c_str(), 2, false); }, why);
  if (!socket) GTEST_SKIP() << "no direct I/O here: " << why;
  // The sizes are chosen around the block limit. With the 32-byte head, 480 fills exactly 512
  // bytes, 481 needs 513 and so two blocks, and 100 is padded to one.
  const std::vector<Frame> frames = {{2, 480, kStart, 0, true, 0},
                                     {2, 481, kStart + kFrameMicros, 0, true, 40},
                                     {2, 100, kStart + 2 * kFrameMicros, 0, true, 80}};
  {
    auto* writer = new ASFOutput(socket.release(), "direct");
    StreamInfo* audio = StreamInfo::fromWaveFormat(8000, 16, 1, 320);
    writer->addStream(audio);
    writer->addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 320));
    writer->begin(nullptr);
    writeFrames(*writer, frames);
    delete writer;
  }
  const std::vector<uint8_t> bytes = readBytes(path);
  // The index and the header are padded as well, not just the records: the whole file is a
  // multiple of 512.
  ASSERT_EQ(0u, bytes.size() % 512);
  JFileSocket socketForInfo(path.c_str(), 0, true);
  auto* info = new ASFFileInfo(&socketForInfo, 0u, path.c_str(), false);
  socketForInfo.close();
  EXPECT_TRUE(info->directIO);
  EXPECT_EQ(512u, info->blockSize);
  EXPECT_EQ(0u, info->dataStart % 512);
  EXPECT_EQ(512u * 4, info->dataSize);  // 1 + 2 + 1 blocks
  const TimedIndexEntry* index = info->streams[1].timedEntries();
  ASSERT_NE(nullptr, index);
  EXPECT_EQ(512u, index[1].position & ~StreamRecord::kKeyFrameBit);
  // Record 1 starts at 512 and takes two blocks, so record 2 starts at 512 + 1024 = 1536.
  EXPECT_EQ(1536u, index[2].position & ~StreamRecord::kKeyFrameBit);
  // The 481-byte payload's second block ends in 511 zero bytes.
  const size_t second = static_cast<size_t>(info->dataStart) + 1536;
  for (size_t i = second - 511; i < second; ++i) ASSERT_EQ(0, bytes[i]) << i;

  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct);
    // This reader is built on an existing info without openInput, so the test counts it in itself,
    // before construction.
    info->addReader();
    JFileSocket* file = direct ? new JDirectIOSocket(path.c_str(), 0, true) : new JFileSocket(path.c_str(), 0, true);
    ASFInput reader(file, info, direct);
    reader.setLoop(false);
    std::vector<ReadFrame> got;
    EXPECT_EQ(-2, readAll(reader, got));
    ASSERT_EQ(3u, got.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(payloadOf(frames[i], i), got[i].payload) << i;
    uint64_t time = 0;
    EXPECT_EQ(481u, reader.seekToIndex(2, 1, &time, nullptr, false));
    EXPECT_EQ(kStart + kFrameMicros, time);
    if (direct) {
      // Makes the finished file appear to lack its index before fix is called. The direct reader
      // must refuse with an error.
      info->indexWhileReading = true;
      EXPECT_EQ("Fix does not work with fast i/o", thrownText([&] { reader.fix(false, nullptr); }));
    }
    // The info is shared with the next pass, which must again see a file with a complete index.
    info->indexWhileReading = false;
  }
  info->release();
}

TEST(ASFOutput, FastWriterIndexesEachFrameOnceWritten) {
  ScratchDir dir;
  const std::string path = dir.file("fast.asf");
  std::string why;
  std::unique_ptr<JSocket> socket = openOrSkip([&] { return new JFastIOSocket(path.c_str(), 2, 65536, 2); }, why);
  if (!socket) GTEST_SKIP() << "no fast writer here: " << why;
  const std::vector<Frame> frames = script(60, 55);
  ASFOutput* writer = startRecording(socket.release(), "fast");
  writeFrames(*writer, frames);
  // Frames and index entries must be on disk when the delete returns, since a plain socket reads
  // the file right after.
  delete writer;

  ASFInput reader(new JFileSocket(path.c_str(), 0, false), 0u);
  reader.setLoop(false);
  EXPECT_EQ(60u, reader.getFileInfo()->streams[0].frameCount);
  EXPECT_EQ(55u, reader.getFileInfo()->streams[1].frameCount);
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(reader, got));
  ASSERT_EQ(frames.size(), got.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].time, got[i].time) << i;
    EXPECT_EQ(payloadOf(frames[i], i), got[i].payload) << i;
  }
  uint64_t time = 0;
  // The target is exactly the start of audio frame 50, so that frame itself is found and not the
  // one before.
  EXPECT_EQ(640u, reader.seekToTime(2, kStart + 50 * kFrameMicros + 1000, &time, nullptr, false));
  EXPECT_EQ(kStart + 50 * kFrameMicros + 1000, time);
}

TEST(ASFOutput, RefusesFramesItCannotRecord) {
  ScratchDir dir;
  const std::string path = dir.file("bad.asf");
  ASFOutput writer(new JFileSocket(path.c_str(), 2, false), "bad");
  writer.addStream(audioDescriptor());
  writer.begin(nullptr);
  const uint8_t byte = 0;
  EXPECT_NE("", thrownText([&] { writer.writeSample(2, 1, &byte, 0, 40, true, kStart, 0); }));
  // 0x1000000 is one more than 24 bits can hold. Only one byte is supplied, so the size must be
  // refused before the payload is touched.
  EXPECT_NE("", thrownText([&] { writer.writeSample(1, 0x1000000, &byte, 0, 40, true, kStart, 0); }));
  // Stream numbers run from 1 to the number of streams. With one stream, 0 and 2 are the nearest
  // invalid values and give null instead of an error.
  EXPECT_EQ(nullptr, writer.streamParams(0));
  EXPECT_EQ(nullptr, writer.streamParams(2));
}
