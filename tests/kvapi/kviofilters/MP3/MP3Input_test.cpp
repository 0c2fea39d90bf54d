// Tests of the MP3 writer, reader and repair: the trailer's layout, the ID3v1 tag, round trips
// with index times and seeks, plain files indexed while reading, loops and damaged files.
#include "kvapi/kviofilters/MP3/MP3Input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kviofilters/MP3/MP3Output.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3.h"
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

constexpr uint64_t kStart = 13000000000000000;  // a recording's first time stamp
// 1152 x 1000000 / 44100 is 26122.4. The fraction is lost in each recorded stamp, so these stamps
// drift from derivedTime: frame 10 lies at 261220 here and at 261224 there.
constexpr uint64_t kFrameMicros = 26122;        // 1152 samples at 44.1 kHz, rounded down
// A frame holds 1152 / 8 x 128000 / 44100 = 417.96 bytes, cut to 417. Without padding, frame n
// starts at n x 417, and the tests compute their offsets from that.
constexpr uint32_t kFrameBytes = 417;           // 128 kbit/s at 44.1 kHz without padding

// Frame n's time in a file without index: n x 1152 samples at 44.1 kHz, rounded down once.
uint64_t derivedTime(uint64_t first, uint32_t n) { return first + uint64_t{n} * 1152 * 1000000 / 44100; }

const JMP3SilentFrame& silence() { return *JMP3::silentFrame(128000); }

StreamInfo* mp3Descriptor() {
  // Packing puts the MP3 fields straight behind the wave format, where the 12 extra bytes
  // announced by cbSize are expected. The average of 16000 bytes per second is 128000 / 8.
  struct __attribute__((packed)) {
    StreamWaveFormat wfx;
    StreamMp3Format mp3;
  } format{{kWaveFormatMp3, 2, 44100, 16000, 1, 0, 12}, {1, 2, kFrameBytes, 1, 0}};
  // format is a local variable, so makeAudio has to copy it, including the extra bytes behind wfx.
  return StreamInfo::makeAudio(&format.wfx, 1152, -1);
}

struct Recording {
  uint32_t frames = 10;
  std::string sourceName;
  std::string authoringApp;
};

// Writes `r.frames` silent frames stamped kStart + n x 26122 through MP3Output.
std::string writeMp3(const ScratchDir& dir, const Recording& r) {
  const std::string path = (dir.path / "sound.mp3").string();
  // The writer lives only inside this function. Its destructor has run by the time a caller opens
  // the path, so the tests see the finished file with its trailer.
  MP3Output out(new JFileSocket(path.c_str(), 2, false), "sound");
  EXPECT_EQ(1, out.addStream(mp3Descriptor()));
  out.begin(nullptr);
  // The parameters are set after begin and still reach the file, because they are written behind
  // the frames.
  if (!r.sourceName.empty()) out.streamParams(1)->setString("sourceName", r.sourceName);
  if (!r.authoringApp.empty()) out.getFileInfo()->params.setString("authoringApp", r.authoringApp);
  for (uint32_t n = 0; n < r.frames; ++n)
    out.writeSample(1, kFrameBytes, silence().frame, n * 26, 26, true, kStart + n * kFrameMicros, 0);
  return path;
}

// `count` silent frames back to back, nothing else.
std::vector<uint8_t> rawFrames(uint32_t count) {
  std::vector<uint8_t> bytes;
  for (uint32_t n = 0; n < count; ++n) bytes.insert(bytes.end(), silence().frame, silence().frame + kFrameBytes);
  return bytes;
}

// Reads frames until the end; returns their count, checking each frame's bytes.
uint32_t readAll(FileInput& in) {
  // A reader loops by default. Without this it would start over at the end instead of reporting
  // it.
  in.setLoop(false);
  uint32_t count = 0;
  std::vector<uint8_t> frame(2048);
  // The upper bound ends the loop even if a damaged file never leads to an end. The flags value is
  // the frame's number, counted from 0.
  for (Frame f = nextFrame(in); f.result == 0 && count < 100000; f = nextFrame(in), ++count) {
    EXPECT_EQ(count, f.flags);
    EXPECT_EQ(f.size, in.read(frame.data(), f.size));
    EXPECT_EQ(0, std::memcmp(frame.data(), silence().frame, f.size)) << count;
  }
  return count;
}

TEST(MP3Input, SurvivesEveryTruncationAndRandomDamage) {
  ScratchDir dir;
  const std::vector<uint8_t> good = fileBytes(writeMp3(dir, {6, "Gate 4", "Recorder"}));
  // The two sweeps take the reader's two ways in. Given the first four bytes as magic, it
  // evaluates the trailer. Given 0, it goes by the frames alone. Damage to the trailer matters
  // mostly to the first way.
  sweepDamage(good, 0, [](const std::string& path) { return openByContent<MP3Input>(path); });
  sweepDamage(good, 0,
              [](const std::string& path) { return new MP3Input(new JFileSocket(path.c_str(), 0, true), 0u); });
}

TEST(MP3Output, WritesFramesThenParametersIndexAndId3Tag) {
  ScratchDir dir;
  // 40 characters are more than the 30 of the tag's title field, so the full name has to be in the
  // parameter block and a cut one in the tag.
  const std::string longName(40, 'n');
  const std::vector<uint8_t> file = fileBytes(writeMp3(dir, {10, longName, "Recorder"}));
  const uint64_t d = 10 * kFrameBytes;
  // This must hold before the fixed offsets below are used: 28 bytes are the end record and 128
  // the ID3v1 tag.
  ASSERT_GT(file.size(), d + 28 + 128);
  EXPECT_EQ(0, std::memcmp(file.data(), rawFrames(10).data(), d));

  // Parameter block: file text NUL stream text NUL "KV_TAG_2" length.
  const std::string fileText = "authoringApp=\"Recorder\"";
  const std::string streamText = "sourceName=\"" + longName + "\"";
  // The length covers both texts with their NULs, here 23 + 1 + 53 + 1 = 78, but not the mark or
  // the length field behind them. A reader that knows where the mark is can step back by it to the
  // start of the block.
  const size_t blockLength = fileText.size() + 1 + streamText.size() + 1;
  // The string is built up to the first NUL, so a missing terminator would fail the comparison
  // too.
  EXPECT_EQ(fileText, std::string(reinterpret_cast<const char*>(file.data() + d)));
  EXPECT_EQ(streamText, std::string(reinterpret_cast<const char*>(file.data() + d + fileText.size() + 1)));
  EXPECT_EQ(0, std::memcmp(file.data() + d + blockLength, "KV_TAG_2", 8));
  EXPECT_EQ(blockLength, valueAt<uint32_t>(file, d + blockLength + 8));

  // The 12 bytes are the 8 of the mark and the 4 of the length.
  const size_t index = d + blockLength + 12;
  for (uint32_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    // An entry is 16 bytes, the position with the key frame mark in bit 63 and then the time
    // stamp. Frame 3 has position 1251, and its time is kStart + 78366.
    EXPECT_EQ((uint64_t{1} << 63) | (n * kFrameBytes), valueAt<uint64_t>(file, index + 16 * n));
    EXPECT_EQ(kStart + n * kFrameMicros, valueAt<uint64_t>(file, index + 16 * n + 8));
  }
  // Ten entries of 16 bytes lie before the end record. That record holds the size of the frame
  // data (8 bytes), two words of all ones (4 each), the mark (8) and the frame count (4), 28 bytes
  // in all.
  const size_t end = index + 160;
  EXPECT_EQ(d, valueAt<uint64_t>(file, end));
  EXPECT_EQ(0xFFFFFFFFu, valueAt<uint32_t>(file, end + 8));
  EXPECT_EQ(0xFFFFFFFFu, valueAt<uint32_t>(file, end + 12));
  EXPECT_EQ(0, std::memcmp(file.data() + end + 16, "KV_TAG_1", 8));
  EXPECT_EQ(10u, valueAt<uint32_t>(file, end + 24));

  ASSERT_EQ(end + 28 + 128, file.size());
  const uint8_t* tag = file.data() + end + 28;
  EXPECT_EQ(0, std::memcmp(tag, "TAG", 3));
  // The field takes the first 30 characters and has no terminator when it is full. The shorter
  // text in the next field is filled up with zeros.
  EXPECT_EQ(std::string(30, 'n'), std::string(reinterpret_cast<const char*>(tag + 3), 30));
  EXPECT_EQ(std::string("Recorder") + std::string(22, '\0'), std::string(reinterpret_cast<const char*>(tag + 33), 30));
  EXPECT_EQ(std::vector<uint8_t>(64, 0), std::vector<uint8_t>(tag + 63, tag + 127));  // album, year, comment
  EXPECT_EQ(43, tag[127]);
}

TEST(MP3Output, WithoutParametersTheFileEndsWithTheIndexAlone) {
  for (uint32_t frames : {0u, 1u, 7u}) {
    SCOPED_TRACE(frames);
    ScratchDir dir;
    const std::vector<uint8_t> file = fileBytes(writeMp3(dir, {frames, "", ""}));
    const uint64_t d = uint64_t{frames} * kFrameBytes;
    // Neither a parameter block nor a tag is written here. Seven frames give 2919 + 112 + 28 =
    // 3059 bytes, and a recording without frames is the end record alone.
    ASSERT_EQ(d + 16 * frames + 28, file.size());
    EXPECT_EQ(d, valueAt<uint64_t>(file, d + 16 * frames));
    EXPECT_EQ(frames, valueAt<uint32_t>(file, file.size() - 4));
  }
}

TEST(MP3Input, RoundTripGivesEveryFrameWithItsIndexTimeAndParameters) {
  ScratchDir dir;
  const std::string path = writeMp3(dir, {10, "Gate 4", "Recorder"});
  std::unique_ptr<MP3Input> in(openByContent<MP3Input>(path));
  FileInfo* info = in->getFileInfo();
  EXPECT_EQ(10u * kFrameBytes, info->dataSize);
  EXPECT_EQ(10u, info->streams[0].frameCount);
  EXPECT_EQ(kStart, info->streams[0].firstTime.value);
  EXPECT_EQ(kStart + 9 * kFrameMicros, info->streams[0].lastTime.value);
  // False means that the index came complete from the trailer, so time seeks work before any frame
  // has been read.
  EXPECT_FALSE(info->indexWhileReading);
  std::string text;
  EXPECT_TRUE(info->params.getStdString("authoringApp", text, false));
  EXPECT_EQ("Recorder", text);
  EXPECT_TRUE(info->streams[0].params.getStdString("sourceName", text, false));
  EXPECT_EQ("Gate 4", text);
  const StreamInfo* d = info->streams[0].descriptor;
  EXPECT_EQ(kContentMp3, d->content);
  EXPECT_EQ(44100u, d->audio.wfx.nSamplesPerSec);
  EXPECT_EQ(16000u, d->audio.wfx.nAvgBytesPerSec);
  EXPECT_EQ(12, d->audio.wfx.cbSize);
  EXPECT_EQ(1, info->audioStream);

  for (uint32_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    const Frame f = nextFrame(*in);
    ASSERT_EQ(0, f.result);
    EXPECT_EQ(1, f.stream);
    EXPECT_EQ(kFrameBytes, f.size);
    EXPECT_EQ(kStart + n * kFrameMicros, f.time);
    EXPECT_TRUE(in->isKeyFrame());
    in->skip(f.size);
  }
  in->setLoop(false);
  EXPECT_EQ(-1, nextFrame(*in).result);  // the trailer is not read as frames

  uint64_t time = 0;
  uint32_t flags = 0;
  // A seek does the work of readHeader as well: it returns the frame's size, fills in time and
  // number, and leaves the reader at the payload.
  EXPECT_EQ(kFrameBytes, in->seekToIndex(1, 7, &time, &flags, false));
  EXPECT_EQ(kStart + 7 * kFrameMicros, time);
  EXPECT_EQ(7u, flags);
  // A time between two frames leads to the earlier one: 100 microseconds after frame 5 is still
  // frame 5.
  EXPECT_EQ(kFrameBytes, in->seekToTime(1, kStart + 5 * kFrameMicros + 100, &time, &flags, true));
  EXPECT_EQ(5u, flags);
  EXPECT_EQ(kStart + 5 * kFrameMicros, time);
  std::vector<uint8_t> frame(kFrameBytes);
  // The payload follows the seek directly. A readHeader in between would move on to frame 6.
  EXPECT_EQ(kFrameBytes, in->read(frame.data(), kFrameBytes));
  EXPECT_EQ(0, std::memcmp(frame.data(), silence().frame, kFrameBytes));
  EXPECT_EQ(6u, nextFrame(*in).flags);
  // The last frame is number 9, so the time one step behind it and index 10 are both refused
  // rather than moved to the last frame.
  EXPECT_EQ("seek past end", errorText([&] { in->seekToTime(1, kStart + 10 * kFrameMicros, &time, &flags, false); }));
  EXPECT_EQ("seek before start", errorText([&] { in->seekToTime(1, kStart - 1, &time, &flags, false); }));
  EXPECT_EQ("seek past end", errorText([&] { in->seekToIndex(1, 10, &time, &flags, false); }));
}

TEST(MP3Output, DetachedFileInfoReadsTheRecordingWhileItIsWritten) {
  ScratchDir dir;
  const std::string path = (dir.path / "live.mp3").string();
  auto* out = new MP3Output(new JFileSocket(path.c_str(), 2, true), path.c_str());
  out->addStream(mp3Descriptor());
  out->begin(nullptr);
  for (uint32_t n = 0; n < 4; ++n)
    out->writeSample(1, kFrameBytes, silence().frame, n * 26, 26, true, kStart + n * kFrameMicros, 0);
  FileInfo* info = out->detachFileInfo();
  // The writer still exists, and the reader shares the FileInfo it filled. The seek below uses the
  // entries collected by writeSample, not a trailer.
  std::unique_ptr<FileInput> in(info->openInput());
  uint64_t time = 0;
  uint32_t flags = 0;
  EXPECT_EQ(kFrameBytes, in->seekToTime(1, kStart + 2 * kFrameMicros, &time, &flags, false));
  EXPECT_EQ(2u, flags);
  in->skip(kFrameBytes);
  in->setLoop(false);
  EXPECT_EQ(3u, nextFrame(*in).flags);
  in->skip(kFrameBytes);
  EXPECT_EQ(-1, nextFrame(*in).result);  // the end of what was written so far
  // The writer goes first, while the reader is still open, which must not harm the FileInfo they
  // share. The reference taken by detachFileInfo is given back last.
  delete out;
  in.reset();
  info->release();
}

TEST(MP3Input, LoopingReaderReturnsOneWithTheFirstFrame) {
  ScratchDir dir;
  std::unique_ptr<MP3Input> in(openByContent<MP3Input>(writeMp3(dir, {3, "", ""})));
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    for (uint32_t n = 0; n < 3; ++n) {
      const Frame f = nextFrame(*in);
      // The 1 marks the wrap and comes together with a valid frame, so a caller must not take
      // every nonzero result for the end.
      EXPECT_EQ(n == 0 && pass > 0 ? 1 : 0, f.result);
      EXPECT_EQ(n, f.flags);
      EXPECT_EQ(kStart + n * kFrameMicros, f.time);
      in->skip(f.size);
    }
  }
}

TEST(MP3Input, PlainFileWithId3TagIsIndexedWhileReading) {
  ScratchDir dir;
  std::vector<uint8_t> bytes = rawFrames(12);
  std::vector<uint8_t> tag(128, 0);
  std::memcpy(tag.data(), "TAG", 3);
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  const std::string path = dir.write("plain.mp3", bytes);
  const JTime created = creationTime(path);
  std::unique_ptr<MP3Input> in(openByContent<MP3Input>(path));
  FileInfo* info = in->getFileInfo();
  // The 128 bytes of the tag do not count as frame data.
  EXPECT_EQ(12u * kFrameBytes, info->dataSize);
  EXPECT_TRUE(info->indexWhileReading);
  EXPECT_EQ(created.value, info->streams[0].firstTime.value);
  // Until the frames have been read, the last time is an estimate from the size of the whole file,
  // tag included: 5132 bytes at 16000 per second give 320750 microseconds. Frame 11 really starts
  // at 287346.
  EXPECT_EQ(created.value + uint64_t{bytes.size()} * 1000000 / 16000, info->streams[0].lastTime.value);
  uint64_t time = 0;
  uint32_t flags = 0;
  // The index is still being built at this point, so a seek by time is refused instead of answered
  // from a part of it.
  EXPECT_EQ("time index not available", errorText([&] { in->seekToTime(1, created.value, &time, &flags, false); }));

  in->setLoop(false);
  for (uint32_t n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    const Frame f = nextFrame(*in);
    ASSERT_EQ(0, f.result);
    EXPECT_EQ(derivedTime(created.value, n), f.time);
    in->skip(f.size);
  }
  EXPECT_EQ(-1, nextFrame(*in).result);
  // Reaching the end completes the index, and from here on the file can be searched by time.
  EXPECT_FALSE(info->indexWhileReading);
  EXPECT_EQ(12u, info->streams[0].frameCount);
  EXPECT_EQ(26122u, derivedTime(0, 1));
  // Ten frames are 261224, not 10 x 26122 = 261220. The time comes from the frame number each
  // time, so rounding errors do not add up.
  EXPECT_EQ(261224u, derivedTime(0, 10));
  EXPECT_EQ(kFrameBytes, in->seekToTime(1, derivedTime(created.value, 10) + 5, &time, &flags, false));
  EXPECT_EQ(10u, flags);
}

TEST(MP3FileInfo, RepairRebuildsTheIndexCutsTheLastFrameAndWritesTheTrailer) {
  ScratchDir dir;
  const std::string path = dir.write("cut.mp3", rawFrames(6));
  {
    JFileSocket socket(path.c_str(), 0, true);
    MP3FileInfo info(&socket, 0, path.c_str());
    // The socket is closed before the repair, which therefore cannot read or write through it.
    socket.close();
    info.repair(true, nullptr, JTime(kStart));
    // Six whole frames go in and five remain. The repair drops the last frame even when it is
    // complete.
    EXPECT_EQ(5u * kFrameBytes, info.dataSize);
    EXPECT_EQ(5u, info.streams[0].frameCount);
    EXPECT_EQ(kStart, info.streams[0].firstTime.value);
    // The start time comes from the call and the others are derived from it, so frame 4 lies at
    // kStart + 104489.
    EXPECT_EQ(derivedTime(kStart, 4), info.streams[0].lastTime.value);
    EXPECT_EQ(0, info.readers());
  }
  const std::vector<uint8_t> file = fileBytes(path);
  // 2085 bytes of frames, 80 of index and 28 of end record make 2193. The mark checked below
  // starts 12 bytes before the end, ahead of the 4-byte count.
  ASSERT_EQ(5u * kFrameBytes + 16 * 5 + 28, file.size());
  EXPECT_EQ(0, std::memcmp(file.data() + file.size() - 12, "KV_TAG_1", 8));

  std::unique_ptr<MP3Input> in(openByContent<MP3Input>(path));
  EXPECT_FALSE(in->getFileInfo()->indexWhileReading);
  for (uint32_t n = 0; n < 5; ++n) {
    const Frame f = nextFrame(*in);
    ASSERT_EQ(0, f.result);
    EXPECT_EQ(derivedTime(kStart, n), f.time);
    in->skip(f.size);
  }
  in->setLoop(false);
  EXPECT_EQ(-1, nextFrame(*in).result);
}

TEST(MP3FileInfo, ReadsDamagedFilesWithoutTrustingThem) {
  ScratchDir dir;
  const std::string good = writeMp3(dir, {10, "", ""});
  const std::vector<uint8_t> written = fileBytes(good);
  const size_t d = 10 * kFrameBytes;

  std::vector<uint8_t> hugeCount = written;
  // At 16 bytes per entry this count asks for exactly 4 GiB of index, a product that becomes 0 in
  // 32 bits. It has to be compared with the file's size in wider arithmetic.
  const uint32_t huge = 0x10000000;
  std::memcpy(hugeCount.data() + hugeCount.size() - 4, &huge, 4);
  std::vector<uint8_t> wrongEnd = written;
  // Behind the data come 160 bytes of index and the 8-byte data size, so this is the first byte of
  // the all-ones words.
  wrongEnd[d + 160 + 8] ^= 1;  // the end record's marker
  std::vector<uint8_t> cutFrame = rawFrames(4);
  // Frame 3 keeps 317 of its 417 bytes. Its header is intact, but the frame must not be returned.
  cutFrame.resize(cutFrame.size() - 100);
  std::vector<uint8_t> freeFormat = rawFrames(5);
  // The upper four bits of a header's third byte select the bit rate. With 0 there, the frame's
  // length cannot be worked out from the header.
  freeFormat[2 * kFrameBytes + 2] &= 0x0F;  // bit-rate index 0 in frame 2
  std::vector<uint8_t> garbageInside = rawFrames(5);
  garbageInside[3 * kFrameBytes] = 0x00;  // frame 3 loses its sync

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t frames;   // readable before the data ends
    bool indexed;      // the trailer's index was taken
    bool invalidLine;  // "Invalid frame header" logged
  } cases[] = {
      {"written", written, 10, true, false},
      {"count past the file", hugeCount, 10, false, false},
      {"end record marker wrong", wrongEnd, 10, false, false},
      {"last frame cut", cutFrame, 3, false, false},
      {"free-format frame", freeFormat, 2, false, true},
      {"lost sync", garbageInside, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir caseDir;
    const std::string path = caseDir.write("x.mp3", c.bytes);
    ScopedLogCapture capture;
    std::unique_ptr<MP3Input> in(openByContent<MP3Input>(path));
    // This has to be checked before readAll, because reading to the end clears indexWhileReading
    // for files without a usable index too.
    EXPECT_EQ(c.indexed, !in->getFileInfo()->indexWhileReading);
    EXPECT_EQ(c.frames, readAll(*in));
    EXPECT_EQ(c.invalidLine, !capture->linesContaining("Invalid frame header in file").empty());
  }
}

TEST(MP3Input, ByTypeReadsWithoutTheTrailerUpToTheEndOfTheFrames) {
  ScratchDir dir;
  const std::string path = writeMp3(dir, {10, "", ""});
  MP3Input in(new JFileSocket(path.c_str(), 0, true), 0u);
  FileInfo* info = in.getFileInfo();
  EXPECT_EQ(MP3FileInfo::kUnknownDataSize, info->dataSize);
  EXPECT_EQ(0u, info->streams[0].frameCount);
  uint64_t time = 0;
  uint32_t flags = 0;
  EXPECT_EQ("time index not available", errorText([&] { in.seekToTime(1, 0, &time, &flags, false); }));
  in.setLoop(false);
  for (uint32_t n = 0; n < 10; ++n) {
    const Frame f = nextFrame(in);
    ASSERT_EQ(0, f.result);
    // The times start from 0 and not from kStart, since the recorded stamps are in the trailer,
    // which is not read here.
    EXPECT_EQ(derivedTime(0, n), f.time);
    in.skip(f.size);
  }
  EXPECT_EQ(-1, nextFrame(in).result);  // the index entries do not parse as frames
}

TEST(MP3FileInfo, BrokenParameterTextIsIgnored) {
  ScratchDir dir;
  std::vector<uint8_t> bytes = fileBytes(writeMp3(dir, {4, "", "Recorder"}));
  // The block starts right behind the four frames, and 12 characters into it is the equals sign.
  // The text can no longer be parsed, but the block's length is unchanged, so the index behind it
  // is still found.
  bytes[4 * kFrameBytes + std::string("authoringApp").size()] = '(';  // authoringApp("Recorder"
  const std::string path = dir.write("broken.mp3", bytes);
  std::unique_ptr<MP3Input> in(openByContent<MP3Input>(path));
  EXPECT_TRUE(in->getFileInfo()->params.getNames().empty());
  EXPECT_EQ(4u, in->getFileInfo()->streams[0].frameCount);
  EXPECT_EQ(4u, readAll(*in));
}

TEST(MP3FileInfo, RefusesAFileThatDoesNotStartWithAFrame) {
  const std::vector<std::vector<uint8_t>> cases = {
      {'I', 'D', '3', 3, 0, 0, 0, 0}, {0xFF, 0xFB}, {0xFF, 0xFD, 0x90, 0x64}, {}};  // layer II, short, empty
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    ScratchDir dir;
    const std::string path = dir.write("bad.mp3", bytes);
    // The constructor is expected to raise. Should it succeed, the delete frees the reader and the
    // empty text fails the comparison.
    EXPECT_EQ("not an mp3 file", errorText([&] { delete new MP3Input(new JFileSocket(path.c_str(), 0, true), 0u); }));
  }
}

TEST(MP3Output, RefusesWhatAnMp3FileCannotHold) {
  ScratchDir dir;
  MP3Output out(new JFileSocket((dir.path / "x.mp3").string().c_str(), 2, false), "x");
  EXPECT_EQ("MP3 files can only be used with MP3 encoded audio",
            errorText([&] { out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)); }));
  // The refused descriptor has left no stream behind, so the first accepted one still gets number
  // 1.
  EXPECT_EQ(1, out.addStream(mp3Descriptor()));
  EXPECT_EQ("MP3 files can only contain one stream", errorText([&] { out.addStream(mp3Descriptor()); }));
  EXPECT_EQ(nullptr, out.streamParams(2));
}

}  // namespace
