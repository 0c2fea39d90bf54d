// Tests of the AVI writer and reader: the header fields and 512-byte chunk layout our writer
// makes, round trips with the idx1 index and seeks, unfinished recordings, loops, and a table of
// damaged headers.
#include "kvapi/kviofilters/AVIIO/AVIInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kviofilters/DamageSweep.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"
#include "tests/support/LogCapture.h"

namespace {

using frametest::creationTime;
using frametest::errorText;
using frametest::fileBytes;
using frametest::Frame;
using frametest::nextFrame;
using frametest::openByContent;
using frametest::ScratchDir;
using frametest::sweepDamage;
using frametest::valueAt;

// Time of the first sample handed to the writer, in microseconds. The readers do not give it back:
// they count from the file's creation time or from 0.
constexpr uint64_t kStart = 13000000000000000;
// The sizes cover the padding cases. With the 8-byte chunk header, 1000 leaves a gap before the
// next 512-byte boundary, 504 fills a block exactly, 13 is odd, and 4000 spans several blocks.
constexpr uint32_t kVideoSizes[] = {1000, 504, 13, 4000, 600};
// Key frames are 0 and 3, so a seek back to a key frame has to go from 2 to 0 and from 4 to 3.
constexpr bool kKeyFrames[] = {true, false, false, true, false};
constexpr uint32_t kAudioSize = 400;
constexpr uint32_t kFrames = 5;

// Copies the value in host byte order, which matches the file on a little-endian machine. The four
// bytes must already exist in the vector.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

// The length is tested first, so an offset at or past the end gives false instead of a read
// outside the vector.
bool idAt(const std::vector<uint8_t>& bytes, size_t offset, const char* id) {
  return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, id, 4) == 0;
}

// The seed shifts the byte pattern, so a frame read from the wrong place does not compare equal.
// Video uses seeds 0 to 4 and audio 100 to 104; seed 3 starts with byte 93.
std::vector<uint8_t> payload(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i);
  return bytes;
}

// A video frame as the file holds it: bytes 8 to 11 replaced by size / 4.
std::vector<uint8_t> storedVideo(uint32_t n) {
  std::vector<uint8_t> bytes = payload(kVideoSizes[n], n);
  // A frame under 12 bytes could not hold the whole field. The shortest one here has 13 bytes, and
  // its field becomes 13 / 4 = 3.
  if (bytes.size() >= 12) putU32(bytes, 8, static_cast<uint32_t>(bytes.size() / 4));
  return bytes;
}

// 352x288 wavelet video at 25 frames per second and 8 kHz 16-bit mono PCM; after each video
// frame one 400-byte audio frame. Over `socket`, a plain file socket when null.
std::string writeAvi(const ScratchDir& dir, bool withAudio = true, JSocket* socket = nullptr) {
  const std::string path = (dir.path / "movie.avi").string();
  // The writer is a local, so the file is finished when this function returns. Callers read it
  // only after that.
  AVIOutput out(socket ? socket : new JFileSocket(path.c_str(), 2, false), "movie");
  StreamInfo* video = StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0);
  StreamInfo* audio = StreamInfo::fromWaveFormat(8000, 16, 1, 200);
  out.open(&video->video, withAudio ? &audio->audio : nullptr, nullptr);
  // Descriptors given to open() are freed by the caller once it returns, unlike those passed to
  // addStream() in the tests below.
  std::free(video);
  std::free(audio);
  for (uint32_t n = 0; n < kFrames; ++n) {
    const std::vector<uint8_t> v = payload(kVideoSizes[n], n);
    out.writeSample(1, kVideoSizes[n], v.data(), n * 40, 40, kKeyFrames[n], kStart + n * 40000, 0);
    if (withAudio) {
      const std::vector<uint8_t> a = payload(kAudioSize, 100 + n);
      // 400 bytes are 200 samples of 2 bytes, which last 25 ms at 8 kHz. That is why audio times
      // step by 25000 while video times step by 40000.
      out.writeSample(2, kAudioSize, a.data(), n * 40, 25, true, kStart + n * 25000, 0);
    }
  }
  return path;
}

// The movi start of a file our writer made: after "LIST" size "movi", found by the walk.
size_t moviStartOf(const std::vector<uint8_t>& file) {
  // The walk starts behind the header list: 12 bytes of RIFF header, 8 of list header, then the
  // list size stored at 16. Each step passes one chunk header and its data, and the bound keeps
  // the 12 bytes read at `at` inside the file.
  for (size_t at = 12 + 8 + valueAt<uint32_t>(file, 16); at + 12 <= file.size();
       at += 8 + valueAt<uint32_t>(file, at + 4))
    if (idAt(file, at, "LIST") && idAt(file, at + 8, "movi")) return at + 12;
  // Zero cannot be a real movi start, so it stands for not found.
  return 0;
}

// Reads every frame and checks it against what writeAvi wrote; returns the frames read.
uint32_t readAndCheckAll(FileInput& in, uint64_t videoFirstTime, bool withAudio = true) {
  // Expects strict alternation of video and audio. A result other than 0 ends the loop early, so
  // callers must compare the returned count with 5 or 10 to notice missing frames.
  uint32_t count = 0;
  for (uint32_t n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    Frame f = nextFrame(in);
    if (f.result != 0) return count;
    ++count;
    EXPECT_EQ(1, f.stream);
    EXPECT_EQ(kVideoSizes[n], f.size);
    // For these files the flags carry the frame's number within its own stream, so both streams
    // count from 0.
    EXPECT_EQ(n, f.flags);
    EXPECT_EQ(videoFirstTime + n * 40000, f.time);
    std::vector<uint8_t> data(f.size);
    // The data is read in full before the next header is asked for, which leaves the reader at the
    // end of the chunk.
    EXPECT_EQ(f.size, in.read(data.data(), f.size));
    EXPECT_EQ(storedVideo(n), data);
    if (!withAudio) continue;
    f = nextFrame(in);
    if (f.result != 0) return count;
    ++count;
    EXPECT_EQ(2, f.stream);
    EXPECT_EQ(kAudioSize, f.size);
    EXPECT_EQ(n, f.flags);
    data.resize(f.size);
    EXPECT_EQ(f.size, in.read(data.data(), f.size));
    EXPECT_EQ(payload(kAudioSize, 100 + n), data);
  }
  return count;
}

TEST(AVIInput, SurvivesEveryTruncationAndRandomDamage) {
  ScratchDir dir;
  const std::vector<uint8_t> good = fileBytes(writeAvi(dir));
  // The same bytes go through both ways of opening: by content here, and below by a reader built
  // directly on the socket, which takes the headers without the index.
  sweepDamage(good, 600, [](const std::string& path) { return openByContent<AVIInput>(path); });
  sweepDamage(good, 0,
              [](const std::string& path) { return new AVIInput(new JFileSocket(path.c_str(), 0, true), 0u); });
}

TEST(AVIOutput, WritesTheHeadersOfAVideoAndAnAudioStream) {
  ScratchDir dir;
  const std::vector<uint8_t> file = fileBytes(writeAvi(dir));
  ASSERT_TRUE(idAt(file, 0, "RIFF") && idAt(file, 8, "AVI ") && idAt(file, 12, "LIST") && idAt(file, 20, "hdrl"));
  // A RIFF size does not count the 4-byte id and the size field itself.
  EXPECT_EQ(file.size() - 8, valueAt<uint32_t>(file, 4));
  ASSERT_TRUE(idAt(file, 24, "avih"));
  EXPECT_EQ(56u, valueAt<uint32_t>(file, 28));
  const AviMainHeader avih = valueAt<AviMainHeader>(file, 32);
  EXPECT_EQ(40000u, avih.dwMicroSecPerFrame);
  EXPECT_EQ(4000000u, avih.dwMaxBytesPerSec);
  // Of these AVI flags, 0x100 means interleaved. The file with video alone has 0x10030 instead.
  EXPECT_EQ(0x10130u, avih.dwFlags);
  EXPECT_EQ(kFrames, avih.dwTotalFrames);
  EXPECT_EQ(2u, avih.dwStreams);
  EXPECT_EQ(352u, avih.dwWidth);
  EXPECT_EQ(288u, avih.dwHeight);

  // The fixed offsets follow from the chunk sizes: the avih data at 32 is 56 bytes long, so the
  // first stream list begins at 88, its strh data at 108, its strf at 164 and the next list at
  // 212.
  ASSERT_TRUE(idAt(file, 88, "LIST") && idAt(file, 96, "strl") && idAt(file, 100, "strh"));
  const AviStreamHeader vids = valueAt<AviStreamHeader>(file, 108);
  EXPECT_EQ(fourCC("vids"), vids.fccType);
  EXPECT_EQ(fourCC("KVV1"), vids.fccHandler);
  EXPECT_EQ(100u, vids.dwScale);
  // Rate divided by scale is the frame rate: 2500 / 100 = 25.
  EXPECT_EQ(2500u, vids.dwRate);
  EXPECT_EQ(kFrames, vids.dwLength);
  EXPECT_EQ(0xFFFFFFFFu, vids.dwQuality);
  EXPECT_EQ(0u, vids.dwSampleSize);
  EXPECT_EQ(352, vids.rcFrame[2]);
  EXPECT_EQ(288, vids.rcFrame[3]);
  ASSERT_TRUE(idAt(file, 164, "strf"));
  EXPECT_EQ(40u, valueAt<uint32_t>(file, 168));
  EXPECT_EQ(352, valueAt<StreamBitmapHeader>(file, 172).biWidth);

  ASSERT_TRUE(idAt(file, 212, "LIST") && idAt(file, 220, "strl") && idAt(file, 224, "strh"));
  const AviStreamHeader auds = valueAt<AviStreamHeader>(file, 232);
  EXPECT_EQ(fourCC("auds"), auds.fccType);
  EXPECT_EQ(2u, auds.dwScale);
  // For audio the rate is in bytes and the scale is the size of a sample, so 16000 / 2 gives 8000
  // samples per second. The length is likewise in samples: 200 for each of 5 frames.
  EXPECT_EQ(16000u, auds.dwRate);
  EXPECT_EQ(200u * kFrames, auds.dwLength);
  EXPECT_EQ(400u, auds.dwSuggestedBufferSize);
  EXPECT_EQ(2u, auds.dwSampleSize);
  ASSERT_TRUE(idAt(file, 288, "strf"));
  EXPECT_EQ(18u, valueAt<uint32_t>(file, 292));
  EXPECT_EQ(8000u, valueAt<StreamWaveFormat>(file, 296).nSamplesPerSec);
  // The audio format at 296 takes 18 bytes, so the filler that leads up to the aligned movi data
  // starts at 314.
  EXPECT_TRUE(idAt(file, 314, "JUNK"));
}

TEST(AVIOutput, StartsEveryChunkOnA512ByteBoundaryAndIndexesIt) {
  ScratchDir dir;
  const std::vector<uint8_t> file = fileBytes(writeAvi(dir));
  const size_t movi = moviStartOf(file);
  ASSERT_NE(0u, movi);
  EXPECT_EQ(0u, movi % 512);
  // `movi` points behind the list type, so the list size lies 8 bytes before it. That size
  // includes the 4 bytes of the type, hence the `- 4` wherever the end of the data is computed.
  const uint32_t moviSize = valueAt<uint32_t>(file, movi - 8);

  std::vector<size_t> chunks;
  size_t at = movi;
  for (uint32_t n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    // Walks the chunks in the order they were written and notes their offsets, so even entries of
    // `chunks` are video and odd ones audio.
    for (const char* id : {"00db", "01wb"}) {
      ASSERT_TRUE(idAt(file, at, id));
      EXPECT_EQ(0u, at % 512);
      const uint32_t size = valueAt<uint32_t>(file, at + 4);
      chunks.push_back(at);
      size_t next = at + 8 + size;
      // Filler is present only if the chunk with its header does not end on a boundary. A chunk of
      // 400 bytes ends at 408 and needs JUNK with 96 zero bytes: 408 + 8 + 96 = 512.
      if ((size + 8) % 512 != 0) {
        ASSERT_TRUE(idAt(file, next, "JUNK"));
        const uint32_t junk = valueAt<uint32_t>(file, next + 4);
        EXPECT_EQ(std::vector<uint8_t>(junk, 0),
                  std::vector<uint8_t>(file.begin() + next + 8, file.begin() + next + 8 + junk));
        next += 8 + junk;
      }
      at = next;
    }
  }
  EXPECT_EQ(1024u, chunks[1] - chunks[0]);  // 1000 bytes: JUNK of 8 zero bytes
  EXPECT_EQ(8u, valueAt<uint32_t>(file, movi + 1008 + 4));
  EXPECT_EQ(512u, chunks[3] - chunks[2]);                     // 504 bytes: no JUNK
  EXPECT_EQ(3u, valueAt<uint32_t>(file, chunks[4] + 8 + 8));  // bytes 8..11 of a 13-byte frame: 13 / 4
  // The last chunk's filler ends exactly where the movi list ends, and idx1 follows at once.
  EXPECT_EQ(at, movi + moviSize - 4);

  ASSERT_TRUE(idAt(file, at, "idx1"));
  // Ten chunks with a 16-byte entry each make 160 bytes, and the next check makes sure that
  // nothing comes after them.
  ASSERT_EQ(16u * 2 * kFrames, valueAt<uint32_t>(file, at + 4));
  ASSERT_EQ(at + 8 + 16 * 2 * kFrames, file.size());
  for (uint32_t i = 0; i < 2 * kFrames; ++i) {
    SCOPED_TRACE(i);
    const AviIndexEntry e = valueAt<AviIndexEntry>(file, at + 8 + 16 * i);
    const bool video = i % 2 == 0;
    EXPECT_EQ(fourCC(video ? "00db" : "01wb"), e.ckid);
    // Only video key frames get the key frame flag 0x10. Audio entries have 0 although the audio
    // was written with its key flag true.
    EXPECT_EQ(video && kKeyFrames[i / 2] ? 0x10u : 0u, e.dwFlags);
    // Index offsets count from the list type "movi" and not from the first chunk, so the first
    // entry holds 4.
    EXPECT_EQ(chunks[i] - (movi - 4), e.dwChunkOffset);
    EXPECT_EQ(video ? kVideoSizes[i / 2] : kAudioSize, e.dwChunkLength);
  }
}

TEST(AVIOutput, FinishesTheFileOverTheFastWriter) {
  // Both files are named movie.avi, so each writer needs a directory of its own.
  ScratchDir plainDir, fastDir;
  JSocket* socket = nullptr;
  try {
    socket = new JFastIOSocket((fastDir.path / "movie.avi").string().c_str(), 2, 65536, 2);
  } catch (JError* error) {
    delete error;
    GTEST_SKIP() << "no fast writer here";
  }
  EXPECT_EQ(fileBytes(writeAvi(plainDir)), fileBytes(writeAvi(fastDir, true, socket)));
}

TEST(AVIOutput, VideoOnlyFileHasOneStream) {
  ScratchDir dir;
  const std::vector<uint8_t> file = fileBytes(writeAvi(dir, false));
  const AviMainHeader avih = valueAt<AviMainHeader>(file, 32);
  EXPECT_EQ(0x10030u, avih.dwFlags);
  EXPECT_EQ(1u, avih.dwStreams);
  // A second stream list would begin here, right behind the 40 bytes of the video format.
  EXPECT_FALSE(idAt(file, 212, "LIST"));
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>((dir.path / "movie.avi").string()));
  EXPECT_EQ(1, in->getFileInfo()->streamCount);
  // Streams are numbered from 1, so 0 means that the file has no audio.
  EXPECT_EQ(0, in->getFileInfo()->audioStream);
  in->setLoop(false);
  EXPECT_EQ(kFrames, readAndCheckAll(*in, creationTime((dir.path / "movie.avi").string()).value, false));
  EXPECT_EQ(-2, nextFrame(*in).result);
}

TEST(AVIInput, RoundTripReadsEveryChunkWithTheIndexOfIdx1) {
  ScratchDir dir;
  const std::string path = writeAvi(dir);
  // With the file opened by content, the times of both streams start at its creation time, so the
  // test takes that time as its base.
  const JTime created = creationTime(path);
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
  AVIFileInfo& info = *static_cast<AVIFileInfo*>(in->getFileInfo());
  ASSERT_EQ(2, info.streamCount);
  EXPECT_EQ(1, info.videoStream);
  EXPECT_EQ(2, info.audioStream);
  EXPECT_EQ(0u, info.moviStart % 512);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(kFrames, info.streams[s].frameCount);
    EXPECT_EQ(StreamRecord::kIndexPosition, info.streams[s].indexKind);
    EXPECT_EQ(created.value, info.streams[s].firstTime.value);
  }
  // The last of 5 frames starts 4 frame times after the first, which gives 160000 microseconds for
  // video and 100000 for audio.
  EXPECT_EQ(created.value + 4 * 40000, info.streams[0].lastTime.value);
  EXPECT_EQ(created.value + 4 * 25000, info.streams[1].lastTime.value);
  EXPECT_TRUE(info.streams[0].positions()[0] & StreamRecord::kKeyFrameBit);
  EXPECT_FALSE(info.streams[0].positions()[1] & StreamRecord::kKeyFrameBit);
  // An index position combines the chunk's file offset with the key frame bit, so the bit must be
  // masked off before the offset is used.
  EXPECT_EQ(info.moviStart, info.streams[0].positions()[0] & ~StreamRecord::kKeyFrameBit);
  EXPECT_EQ(2500u, info.streams[0].descriptor->video.fpsNumerator);
  EXPECT_EQ(100u, info.streams[0].descriptor->video.fpsDenominator);
  EXPECT_EQ(200u, info.streams[1].descriptor->audio.chunk);
  uint32_t width = 0, height = 0;
  ASSERT_NE(nullptr, info.videoSize(&width, &height));
  EXPECT_EQ(352u, width);
  EXPECT_EQ(288u, height);

  // A reader loops unless told otherwise. Without this call the read after the last frame would
  // start again at the first one instead of giving -2.
  in->setLoop(false);
  EXPECT_EQ(2 * kFrames, readAndCheckAll(*in, created.value));
  EXPECT_EQ(-2, nextFrame(*in).result);

  uint64_t time = 0;
  uint32_t flags = 0;
  EXPECT_EQ(kVideoSizes[0], in->seekToIndex(1, 2, &time, &flags, true));  // back to key frame 0
  EXPECT_EQ(0u, flags);
  // The seek asks for frame 4 and lands on key frame 3; flags and time describe the frame that was
  // reached, not the one asked for.
  EXPECT_EQ(kVideoSizes[3], in->seekToIndex(1, 4, &time, &flags, true));
  EXPECT_EQ(3u, flags);
  EXPECT_EQ(created.value + 3 * 40000, time);
  std::vector<uint8_t> data(kVideoSizes[3]);
  in->read(data.data(), kVideoSizes[3]);
  EXPECT_EQ(storedVideo(3), data);
  // Reading goes on in file order after a seek: audio frame 3 comes next, then video frame 4.
  EXPECT_EQ(2, nextFrame(*in).stream);  // the audio chunk after it
  const Frame after = nextFrame(*in);
  EXPECT_EQ(1, after.stream);
  EXPECT_EQ(4u, after.flags);
  EXPECT_EQ(kAudioSize, in->seekToIndex(2, 1, &time, &flags, false));
  // Frame numbers start at 0, so 5 is the first one past the end. A stream that does not exist
  // gives the same error.
  EXPECT_EQ("seek past end", errorText([&] { in->seekToIndex(1, 5, &time, &flags, false); }));
  EXPECT_EQ("seek past end", errorText([&] { in->seekToIndex(3, 0, &time, &flags, false); }));
  // The index built from idx1 holds positions and no times, and a seek by time is expected to
  // return 0 here.
  EXPECT_EQ(0u, in->seekToTime(1, created.value, &time, &flags, false));
}

TEST(AVIFileInfo, OpensReadersThatShareIt) {
  ScratchDir dir;
  const std::string path = writeAvi(dir);
  JFileSocket* socket = new JFileSocket(path.c_str(), 0, true);
  uint32_t magic = 0;
  // The first four bytes are taken from the socket and handed over as `magic`, so the constructor
  // continues from offset 4.
  socket->read(&magic, 4);
  AVIFileInfo* info = new AVIFileInfo(socket, magic, path.c_str());
  // The socket is gone before any reader is opened, so the readers cannot depend on it.
  delete socket;
  std::unique_ptr<FileInput> first(info->openInput());
  std::unique_ptr<FileInput> second(info->openInput());
  EXPECT_EQ(2, info->readers());
  first->setLoop(false);
  EXPECT_EQ(2 * kFrames, readAndCheckAll(*first, creationTime(path).value));
  // The first reader is at its end by now, but the second still starts with the first video chunk:
  // they share the index, not the position.
  EXPECT_EQ(1, nextFrame(*second).stream);
  first.reset();
  second.reset();
  // The readers are destroyed before the release, so the count must be back at 0 while the object
  // still exists.
  EXPECT_EQ(0, info->readers());
  info->release();
}

TEST(AVIOutput, DetachedFileInfoReadsTheRecordingWhileItIsWritten) {
  ScratchDir dir;
  const std::string path = (dir.path / "live.avi").string();
  // Created on the heap so that the test can delete the writer while the reader and the file info
  // still exist.
  auto* out = new AVIOutput(new JFileSocket(path.c_str(), 2, true), path.c_str());
  out->addStream(StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0));
  out->begin(nullptr);
  for (uint32_t n = 0; n < 3; ++n) {
    const std::vector<uint8_t> v = payload(kVideoSizes[n], n);
    out->writeSample(1, kVideoSizes[n], v.data(), n * 40, 40, kKeyFrames[n], kStart + n * 40000, 0);
  }
  // Taken after three frames and before the writer is deleted, so the file has neither its final
  // sizes nor an idx1 when the reader opens it.
  FileInfo* info = out->detachFileInfo();
  uint32_t width = 0, height = 0;
  ASSERT_NE(nullptr, info->videoSize(&width, &height));
  EXPECT_EQ(352u, width);
  std::unique_ptr<FileInput> in(info->openInput());
  in->setLoop(false);
  uint64_t time = 0;
  uint32_t flags = 0;
  EXPECT_EQ(kVideoSizes[1], in->seekToIndex(1, 1, &time, &flags, false));
  std::vector<uint8_t> data(kVideoSizes[1]);
  EXPECT_EQ(kVideoSizes[1], in->read(data.data(), kVideoSizes[1]));
  EXPECT_EQ(storedVideo(1), data);
  // The seek went to frame 1 and its data was read, so the next header is that of frame 2.
  EXPECT_EQ(2u, nextFrame(*in).flags);
  in->skip(kVideoSizes[2]);
  EXPECT_EQ(-2, nextFrame(*in).result);  // the end of what was written so far
  // Order of teardown: the writer goes first, then the reader, and the file info that the reader
  // came from is released last.
  delete out;
  in.reset();
  info->release();
}

TEST(AVIInput, LoopingReaderGoesBackToTheFirstChunk) {
  ScratchDir dir;
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>(writeAvi(dir)));
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    for (uint32_t i = 0; i < 2 * kFrames; ++i) {
      const Frame f = nextFrame(*in);
      // Going back to the start is reported once, by result 1 on the first frame of every later
      // pass. That frame is still valid and its data has to be consumed like the others.
      EXPECT_EQ(i == 0 && pass > 0 ? 1 : 0, f.result);
      EXPECT_EQ(i % 2 == 0 ? 1 : 2, f.stream);
      EXPECT_EQ(i / 2, f.flags);
      // Skips the whole frame, which the loop must do before it asks for the next header.
      in->skip(f.size);
    }
  }
}

TEST(AVIInput, UnfinishedRecordingIsReadToTheEndAndIndexedWhileReading) {
  ScratchDir dir;
  std::vector<uint8_t> file = fileBytes(writeAvi(dir));
  const size_t movi = moviStartOf(file);
  const uint32_t moviSize = valueAt<uint32_t>(file, movi - 8);
  // `moviSize` includes the 4 bytes of the list type, so this is the end of the last chunk's
  // filler.
  file.resize(movi + moviSize - 4);  // no idx1
  putU32(file, movi - 8, 0);         // movi size not written yet
  const std::string path = dir.write("unfinished.avi", file);
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
  FileInfo* info = in->getFileInfo();
  EXPECT_TRUE(info->indexWhileReading);
  // With the stored size 0, the data size has to come from the file length and must equal the size
  // the finished file had.
  EXPECT_EQ(moviSize - 4, info->dataSize);
  EXPECT_EQ(0u, info->streams[0].frameCount);
  in->setLoop(false);
  // The times expected here start from 0 and not from the creation time.
  EXPECT_EQ(2 * kFrames, readAndCheckAll(*in, 0));
  EXPECT_EQ(-2, nextFrame(*in).result);
  // Reaching the end completes the index: the counts that were 0 on opening are now full, and the
  // seek below works because of it.
  EXPECT_FALSE(info->indexWhileReading);
  EXPECT_EQ(kFrames, info->streams[0].frameCount);
  EXPECT_EQ(kFrames, info->streams[1].frameCount);
  uint64_t time = 0;
  uint32_t flags = 0;
  EXPECT_EQ(kVideoSizes[2], in->seekToIndex(1, 2, &time, &flags, false));
}

TEST(AVIInput, FileWithoutIdx1IsReadButNotPositioned) {
  ScratchDir dir;
  std::vector<uint8_t> file = fileBytes(writeAvi(dir));
  const size_t movi = moviStartOf(file);
  // Only the index is cut off and the movi size stays as written. This is why the file does not
  // count as unfinished and no index is built while reading.
  file.resize(movi + valueAt<uint32_t>(file, movi - 8) - 4);
  const std::string path = dir.write("noindex.avi", file);
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
  EXPECT_FALSE(in->getFileInfo()->indexWhileReading);
  uint64_t time = 0;
  uint32_t flags = 0;
  // Even frame 0 cannot be reached by a seek, although reading straight through still delivers all
  // ten frames.
  EXPECT_EQ("seek past end", errorText([&] { in->seekToIndex(1, 0, &time, &flags, false); }));
  in->setLoop(false);
  EXPECT_EQ(2 * kFrames, readAndCheckAll(*in, 0));
}

TEST(AVIInput, ByTypeReadsTheHeadersOnly) {
  ScratchDir dir;
  const std::string path = writeAvi(dir);
  // A first argument of 0 bytes read, the `0u`, goes with a socket still at its start, unlike the
  // constructor call that passes on a `magic` read beforehand.
  AVIInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  EXPECT_EQ(nullptr, in.getFileInfo()->streams[0].index);
  EXPECT_EQ(kFrames, in.getFileInfo()->streams[0].frameCount);  // dwLength
  in.setLoop(false);
  EXPECT_EQ(2 * kFrames, readAndCheckAll(in, 0));
}

TEST(AVIInput, DamagedChunksEndTheData) {
  ScratchDir dir;
  const std::vector<uint8_t> good = fileBytes(writeAvi(dir));
  const size_t movi = moviStartOf(good);
  std::vector<uint8_t> oversized = good;
  putU32(oversized, movi + 1024 + 4, 1000);  // audio chunk 0 above its largest frame (432 bytes)
  std::vector<uint8_t> pastMovi = good;
  putU32(pastMovi, movi + 1024 + 4, 200000);  // runs past the movi data
  std::vector<uint8_t> cut = good;
  // Video chunk 0 takes up 1024 bytes with its filler. Four bytes more keep the id of the audio
  // chunk but none of its size.
  cut.resize(movi + 1024 + 4);  // inside the header of the first audio chunk
  std::vector<uint8_t> negative = good;
  // Taken as a signed number this size is below zero, so it must be refused and not pass a simple
  // upper limit.
  putU32(negative, movi + 1024 + 4, 0x80000000u);

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int end;  // result after the first video frame
    bool invalidLine;
  } cases[] = {{"oversized chunk", oversized, -1, true},
               {"chunk past the movi end", pastMovi, -2, false},
               {"cut chunk header", cut, -1, false},
               {"negative size", negative, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir caseDir;
    const std::string path = caseDir.write("x.avi", c.bytes);
    // A new capture for each case, so a log line from one case cannot satisfy the check of
    // another.
    ScopedLogCapture capture;
    std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
    in->setLoop(false);
    const Frame first = nextFrame(*in);
    ASSERT_EQ(0, first.result);
    in->skip(first.size);
    // The first video frame is intact in all four files. Only the chunk behind it is damaged: -1
    // reports an error and -2 an ordinary end of data.
    EXPECT_EQ(c.end, nextFrame(*in).result);
    EXPECT_EQ(c.invalidLine, !capture->linesContaining("Invalid frame header in file").empty());
  }
}

TEST(AVIFileInfo, RefusesDamagedHeaders) {
  ScratchDir dir;
  const std::vector<uint8_t> good = fileBytes(writeAvi(dir));
  // Replaces one 32-bit field in a copy of the good file, so each case differs from a valid file
  // in a single place.
  auto patched = [&good](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    putU32(bytes, offset, value);
    return bytes;
  };
  auto cutAt = [&good](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
  // The offsets are those checked in the header test above: 16 is the header list size, 28 the
  // avih size, 104 and 168 the sizes of the video strh and strf, and 288 the id of the audio strf.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"form AVIX", patched(8, fourCC("AVIX")), "Not an AVI file"},
      {"first list JUNK", patched(12, fourCC("JUNK")), "Invalid AVI file : no header"},
      {"first list not hdrl", patched(20, fourCC("movi")), "Invalid AVI file : no header"},
      {"header list cut", cutAt(200), "Invalid AVI file : no header"},
      {"header list of 2 MiB", patched(16, 2 << 20), "Invalid AVI file : header too bug"},
      {"avih of 40 bytes", patched(28, 40), "Missing AVI compatibility header"},
      {"avih past the list", patched(28, 4000), "Missing AVI compatibility header"},
      {"strh of 20 bytes", patched(104, 20), "bad type for stream header"},
      {"strl without strh", patched(100, fourCC("strf")), "bad type for stream header"},
      {"video strf of 20 bytes", patched(168, 20), "Missing stream format"},
      {"video strf past the list", patched(168, 400), "Missing stream format"},
      {"audio strf missing", patched(288, fourCC("JUNK")), "Missing audio stream format"},
      {"file ends before movi", cutAt(450), "Invalid AVI file : no movi"},
      {"just RIFF", cutAt(4), "Not an AVI file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir caseDir;
    const std::string path = caseDir.write("bad.avi", c.bytes);
    // Opening is expected to throw, so the delete matters only if a damaged file is accepted, and
    // then the test fails without a leak.
    EXPECT_EQ(c.error, errorText([&] { delete openByContent<AVIInput>(path); }));
  }
}

// "RIFF" "AVI " with two enabled "vids" streams, one disabled, and a chunk of each.
std::vector<uint8_t> twoVideoStreams() {
  auto append = [](std::vector<uint8_t>& out, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + length);
  };
  auto videoList = [&](uint32_t flags, uint32_t rate) {
    std::vector<uint8_t> list;
    AviStreamHeader strh{};
    strh.fccType = fourCC("vids");
    strh.dwFlags = flags;
    strh.dwScale = 1;
    strh.dwRate = rate;
    StreamBitmapHeader bmi{40, 176, 144, 1, 16, fourCC("KVV1"), 0, 0, 0, 0, 0};
    // The list size covers the 4-byte list type, the strh chunk of 8 + 56 bytes and the strf chunk
    // of 8 + 40 bytes, 116 in all.
    const uint32_t head[] = {fourCC("LIST"), 4 + 64 + 48, fourCC("strl"), fourCC("strh"), 56};
    append(list, head, sizeof head);
    append(list, &strh, sizeof strh);
    const uint32_t strf[] = {fourCC("strf"), 40};
    append(list, strf, sizeof strf);
    append(list, &bmi, sizeof bmi);
    return list;
  };
  std::vector<uint8_t> streams;
  AviMainHeader avih{};
  const uint32_t avihHead[] = {fourCC("avih"), 56};
  append(streams, avihHead, sizeof avihHead);
  append(streams, &avih, sizeof avih);
  // The disabled stream stands in the middle, so the test can tell whether it is left out of the
  // stream numbering. The three rates show which header a record came from.
  for (const auto& list : {videoList(0, 25), videoList(1, 30), videoList(0, 50)})
    append(streams, list.data(), list.size());
  std::vector<uint8_t> out;
  const uint32_t riff[] = {fourCC("RIFF"), 0, fourCC("AVI "), fourCC("LIST"), static_cast<uint32_t>(4 + streams.size()),
                           fourCC("hdrl")};
  append(out, riff, sizeof riff);
  append(out, streams.data(), streams.size());
  // Each chunk has an 8-byte header and 4 bytes of data, so the list size is 4 + 2 * 12 = 28. No
  // idx1 follows.
  const uint32_t movi[] = {fourCC("LIST"), 4 + 2 * 12, fourCC("movi"), fourCC("00dc"), 4, 1, fourCC("01dc"), 4, 2};
  append(out, movi, sizeof movi);
  return out;
}

TEST(AVIFileInfo, TwoVideoStreamsBothGetRecordsAndTheFirstIsTheVideoStream) {
  ScratchDir dir;
  const std::string path = dir.write("two.avi", twoVideoStreams());
  std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
  AVIFileInfo& info = *static_cast<AVIFileInfo*>(in->getFileInfo());
  ASSERT_EQ(2, info.streamCount);  // the disabled one has no record
  EXPECT_EQ(1, info.videoStream);
  EXPECT_EQ(0, info.audioStream);
  EXPECT_EQ(25u, info.streams[0].descriptor->video.fpsNumerator);
  EXPECT_EQ(50u, info.streams[1].descriptor->video.fpsNumerator);
  EXPECT_EQ(50u, info.videoHeader.dwRate);  // the last enabled "vids" header
  in->setLoop(false);
  EXPECT_EQ(1, nextFrame(*in).stream);
  in->skip(4);
  // Chunk "01dc" belongs to stream 2, whose record was made from the third header, since the
  // disabled one takes no number.
  EXPECT_EQ(2, nextFrame(*in).stream);
  in->skip(4);
  EXPECT_EQ(-2, nextFrame(*in).result);
}

TEST(AVIOutput, RefusesWhatAnAviFileCannotHold) {
  ScratchDir dir;
  AVIOutput out(new JFileSocket((dir.path / "x.avi").string().c_str(), 2, false), "x");
  // addStream returns the stream's number, starting at 1. The refused second video stream below
  // takes no number, so the audio stream still gets 2.
  EXPECT_EQ(1, out.addStream(StreamInfo::fromVideoInfo(352, 288, 0, 2500, 0)));
  EXPECT_EQ("Only one video stream per AVI file is supported",
            errorText([&] { out.addStream(StreamInfo::fromVideoInfo(176, 144, 0, 2500, 0)); }));
  EXPECT_EQ(2, out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)));
  EXPECT_EQ("Only one audio stream per AVI file is supported",
            errorText([&] { out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)); }));
  StreamInfo* meta = StreamInfo::fromWaveFormat(8000, 16, 1, 200);
  // Only the type is changed on an otherwise valid audio descriptor, so the type alone must cause
  // the refusal.
  meta->type = kStreamTypeMetaData;
  EXPECT_EQ("AVI files can only contain audio or video", errorText([&] { out.addStream(meta); }));
}

}  // namespace
