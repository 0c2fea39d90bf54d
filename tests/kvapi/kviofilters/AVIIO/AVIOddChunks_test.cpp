// Tests of AVI chunks of odd size: our writer puts the next chunk straight after an odd-sized
// one, writers that pad chunks to even sizes put a zero byte between; the reader takes both
// forms, in file order, after seeks, across the loop, and over a long recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kviofilters/AVIIO/AVIInput.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::fileBytes;
using frametest::Frame;
using frametest::nextFrame;
using frametest::openByContent;
using frametest::ScratchDir;
using frametest::valueAt;

struct Sample {
  int stream;  // 1 video, 2 audio
  uint32_t size;
};

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

// The bytes of sample `n` as the file holds them: a video frame's bytes 8 to 11 are size / 4.
std::vector<uint8_t> content(const Sample& s, uint32_t n) {
  std::vector<uint8_t> bytes(s.size);
  for (uint32_t i = 0; i < s.size; ++i) bytes[i] = static_cast<uint8_t>(n * 131 + i * 7 + 1);
  if (s.stream == 1 && s.size >= 12) putU32(bytes, 8, s.size / 4);
  return bytes;
}

// A recording of `samples` by our writer: 352x288 video at 25 frames/s, 8 kHz 16-bit mono audio
// in frames of up to 400 bytes.
std::string record(const ScratchDir& dir, const std::vector<Sample>& samples) {
  const std::string path = (dir.path / "odd.avi").string();
  AVIOutput out(new JFileSocket(path.c_str(), 2, false), "odd");
  StreamInfo* video = StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0);
  StreamInfo* audio = StreamInfo::fromWaveFormat(8000, 16, 1, 200);
  out.open(&video->video, &audio->audio, nullptr);
  std::free(video);
  std::free(audio);
  for (uint32_t n = 0; n < samples.size(); ++n) {
    const std::vector<uint8_t> bytes = content(samples[n], n);
    out.writeSample(samples[n].stream, samples[n].size, bytes.data(), n * 40, 40, true, n * 40000ull, 0);
  }
  return path;
}

bool idAt(const std::vector<uint8_t>& bytes, size_t offset, const char* id) {
  return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, id, 4) == 0;
}

// The file position after the "movi" list type.
size_t moviStartOf(const std::vector<uint8_t>& file) {
  for (size_t at = 12; at + 12 <= file.size(); at += 8 + riffPadded(valueAt<uint32_t>(file, at + 4)))
    if (idAt(file, at, "LIST") && idAt(file, at + 8, "movi")) return at + 12;
  return 0;
}

// Our writer's file with a zero byte after every odd-sized chunk of the movi list, as writers
// that pad chunks to even sizes lay it out; the list sizes and the idx1 offsets follow.
std::vector<uint8_t> padded(const std::vector<uint8_t>& file) {
  const size_t movi = moviStartOf(file);
  const size_t moviEnd = movi + valueAt<uint32_t>(file, movi - 8) - 4;
  std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<ptrdiff_t>(movi));
  std::map<uint32_t, uint32_t> offsets;  // idx1 offset before and after padding
  for (size_t at = movi; at < moviEnd;) {
    const uint32_t size = valueAt<uint32_t>(file, at + 4);
    offsets[static_cast<uint32_t>(at - (movi - 4))] = static_cast<uint32_t>(out.size() - (movi - 4));
    out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(at),
               file.begin() + static_cast<ptrdiff_t>(at + 8 + size));
    if (size & 1) out.push_back(0);
    at += 8 + size;
  }
  putU32(out, movi - 8, static_cast<uint32_t>(out.size() - movi + 4));
  const size_t idx1 = out.size();
  out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(moviEnd), file.end());
  for (size_t entry = idx1 + 8; entry + 16 <= out.size(); entry += 16)
    putU32(out, entry + 8, offsets.at(valueAt<uint32_t>(out, entry + 8)));
  putU32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

// The same file as a recording that was not finished: no idx1, movi size 0.
std::vector<uint8_t> unfinished(const std::vector<uint8_t>& file) {
  const size_t movi = moviStartOf(file);
  std::vector<uint8_t> out(file.begin(),
                           file.begin() + static_cast<ptrdiff_t>(movi + valueAt<uint32_t>(file, movi - 8) - 4));
  putU32(out, movi - 8, 0);
  return out;
}

// Reads the next frame and checks it is sample `n`, frame `frame` of its stream.
bool readSample(FileInput& in, const std::vector<Sample>& samples, size_t n, uint32_t frame) {
  SCOPED_TRACE(n);
  const Sample& s = samples[n];
  const Frame f = nextFrame(in);
  if (f.result != 0 || f.stream != s.stream || f.size != s.size || f.flags != frame) {
    ADD_FAILURE() << "result " << f.result << " stream " << f.stream << " size " << f.size << " frame " << f.flags;
    return false;
  }
  std::vector<uint8_t> data(f.size);
  EXPECT_EQ(f.size, in.read(data.data(), f.size));
  const bool same = data == content(s, static_cast<uint32_t>(n));
  EXPECT_TRUE(same) << "content differs";
  return same;
}

// Reads every sample in order; stops at the first mismatch. Returns the samples read whole.
size_t readInOrder(FileInput& in, const std::vector<Sample>& samples) {
  uint32_t frames[2] = {0, 0};
  for (size_t n = 0; n < samples.size(); ++n)
    if (!readSample(in, samples, n, frames[samples[n].stream - 1]++)) return n;
  return samples.size();
}

// Odd sizes of every remainder modulo 8, around the 512-byte boundaries (JUNK of 1 and 511
// bytes), one whose JUNK size makes a letter one byte late (175: 0x141), the largest odd video
// frame; odd and even audio frames between them.
std::vector<Sample> oddTable() {
  const uint32_t video[] = {1, 3, 5, 7, 9, 11, 13, 15, 175, 495, 497, 503, 505, 1001, 1000, 4093, 4095, 131071};
  const uint32_t audio[] = {399, 1, 400, 7};
  std::vector<Sample> samples;
  for (size_t i = 0; i < std::size(video); ++i) {
    samples.push_back({1, video[i]});
    samples.push_back({2, audio[i % std::size(audio)]});
  }
  samples.push_back({1, 21});  // the movi data end after an odd chunk
  return samples;
}

struct Form {
  const char* name;
  std::vector<uint8_t> (*make)(const std::vector<uint8_t>&);
};

const Form kForms[] = {
    {"written", [](const std::vector<uint8_t>& file) { return file; }},
    {"padded", padded},
    {"padded, unfinished", [](const std::vector<uint8_t>& file) { return unfinished(padded(file)); }},
    {"written, unfinished", unfinished}};

TEST(AVIInput, ReadsOddSizedChunksWithAndWithoutPadBytes) {
  const std::vector<Sample> samples = oddTable();
  ScratchDir dir;
  const std::vector<uint8_t> written = fileBytes(record(dir, samples));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string path = dir.write("form.avi", form.make(written));
    std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
    in->setLoop(false);
    EXPECT_EQ(samples.size(), readInOrder(*in, samples));
    EXPECT_EQ(-2, nextFrame(*in).result);

    in->setLoop(true);
    const Frame again = nextFrame(*in);
    EXPECT_EQ(1, again.result);
    EXPECT_EQ(samples[0].size, again.size);
  }
}

TEST(AVIInput, SeeksToOddSizedChunksAndReadsOnFromThem) {
  const std::vector<Sample> samples = oddTable();
  ScratchDir dir;
  const std::vector<uint8_t> written = fileBytes(record(dir, samples));
  for (const Form& form : {kForms[0], kForms[1]}) {
    SCOPED_TRACE(form.name);
    const std::string path = dir.write("form.avi", form.make(written));
    std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
    in->setLoop(false);
    uint32_t frames[2] = {0, 0};
    for (size_t n = 0; n + 1 < samples.size(); ++n) {
      SCOPED_TRACE(n);
      const Sample& s = samples[n];
      uint64_t time = 0;
      uint32_t flags = 0;
      ASSERT_EQ(s.size, in->seekToIndex(s.stream, frames[s.stream - 1]++, &time, &flags, false));
      in->skip(s.size);
      const int other = samples[n + 1].stream;
      EXPECT_TRUE(readSample(*in, samples, n + 1, frames[other - 1]));
    }
  }
}

TEST(AVIInput, RecordingBeingWrittenReadsOnAfterAnOddSizedFrame) {
  ScratchDir dir;
  const std::string path = (dir.path / "live.avi").string();
  auto out = std::make_unique<AVIOutput>(new JFileSocket(path.c_str(), 2, true), path.c_str());
  out->addStream(StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0));
  out->begin(nullptr);
  const std::vector<Sample> samples = {{1, 101}, {1, 7}, {1, 5000}, {1, 1}};
  auto write = [&](size_t n) {
    const std::vector<uint8_t> bytes = content(samples[n], static_cast<uint32_t>(n));
    out->writeSample(1, samples[n].size, bytes.data(), 0, 40, true, 0, 0);
  };
  write(0);
  FileInfo* info = out->detachFileInfo();
  std::unique_ptr<FileInput> in(info->openInput());
  in->setLoop(false);
  for (size_t n = 0; n < samples.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(readSample(*in, samples, n, static_cast<uint32_t>(n)));
    EXPECT_EQ(-2, nextFrame(*in).result);  // the end of what was written so far
    if (n + 1 < samples.size()) write(n + 1);
  }
  out.reset();
  in.reset();
  info->release();
}

TEST(AVIInput, LongRecordingOfOddSizedFramesReadsBackWhole) {
  std::mt19937 random(69);
  std::vector<Sample> samples;
  for (int n = 0; n < 400; ++n) {
    samples.push_back({1, static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, 40000)(random) | 1)});
    samples.push_back({2, static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, 200)(random) * 2 + 1)});
  }
  ScratchDir dir;
  const std::vector<uint8_t> written = fileBytes(record(dir, samples));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string path = dir.write("form.avi", form.make(written));
    std::unique_ptr<AVIInput> in(openByContent<AVIInput>(path));
    in->setLoop(false);
    EXPECT_EQ(samples.size(), readInOrder(*in, samples));
    EXPECT_EQ(-2, nextFrame(*in).result);
    EXPECT_EQ(400u, in->getFileInfo()->streams[0].frameCount);
    EXPECT_EQ(400u, in->getFileInfo()->streams[1].frameCount);
  }
}

}  // namespace
