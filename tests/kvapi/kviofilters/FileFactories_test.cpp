// FileFactories_test.cpp - the reader chosen by content and by type code, the writer chosen by
// extension, and the FileInfo kind built and cached for a path, over small files that the
// writers make in the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFInput.h"
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"
#include "kvapi/kviofilters/AVIIO/AVIInput.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kviofilters/MP3/MP3Input.h"
#include "kvapi/kviofilters/MP3/MP3Output.h"
#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"
#include "kvapi/kviofilters/WAVEIO/WAVEInput.h"
#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::errorText;
using frametest::ScratchDir;

constexpr uint64_t kStart = 13'000'000'000'000'000ull;  // a JTime of these years
constexpr int kFrames = 5;

// The dynamic kind of a reader, writer or FileInfo, as a short name; "null" for none.
template <typename T>
std::string kindName(T* object) {
  if (!object) return "null";
  if (dynamic_cast<ASFInput*>(object) || dynamic_cast<ASFOutput*>(object) || dynamic_cast<ASFFileInfo*>(object))
    return "ASF";
  if (dynamic_cast<AVIInput*>(object) || dynamic_cast<AVIOutput*>(object) || dynamic_cast<AVIFileInfo*>(object))
    return "AVI";
  if (dynamic_cast<MP3Input*>(object) || dynamic_cast<MP3Output*>(object) || dynamic_cast<MP3FileInfo*>(object))
    return "MP3";
  if (dynamic_cast<WAVEInput*>(object) || dynamic_cast<WAVEOutput*>(object) || dynamic_cast<WAVEFileInfo*>(object))
    return "WAVE";
  return "other";
}

class FileFactories : public testing::Test {
 protected:
  static StreamInfo* video() { return StreamInfo::fromVideoInfo(352, 288, 0, 2500, 0); }
  static StreamInfo* pcm() { return StreamInfo::fromWaveFormat(8000, 16, 1, 320); }
  static StreamInfo* mp3() {
    const StreamWaveFormat wfx{kWaveFormatMp3, 1, 44100, 16000, 1, 0, 0};
    return StreamInfo::makeAudio(&wfx, 1152, 0);
  }

  // Writes kFrames frames of one stream through the writer that `name`'s extension chooses.
  std::string record(const std::string& name) {
    const std::string path = (dir.path / name).string();
    FileOutput* output = FileOutput::create(new JFileSocket(path.c_str(), 2, true), path.c_str(), name.c_str());
    EXPECT_NE(nullptr, output) << name;
    if (!output) return path;
    const std::string kind = kindName(output);
    std::vector<uint8_t> payload(640, 0);
    uint32_t duration = 40;
    if (kind == "WAVE") {
      StreamInfo* audio = pcm();
      output->openAudio(&audio->audio, nullptr, nullptr);
      std::free(audio);
    } else if (kind == "MP3") {
      const JMP3SilentFrame* silent = JMP3::silentFrame(128000);
      payload.assign(silent->frame, silent->frame + silent->length);
      output->addStream(mp3());
      output->begin(nullptr);
      duration = 26;
    } else {
      StreamInfo* picture = video();
      output->openVideo(&picture->video, nullptr, nullptr);
      std::free(picture);
      const uint32_t head[2] = {0xFFFFFFFF, 0x40000000};
      std::memcpy(payload.data(), head, sizeof head);
    }
    for (int i = 0; i < kFrames; ++i)
      output->writeSample(1, static_cast<uint32_t>(payload.size()), payload.data(), i * duration, duration, true,
                          kStart + i * duration * 1000ull, 0);
    delete output;
    return path;
  }

  // The reader that `make` builds over the file, or "error: <text>"; the reader's first frame
  // must be readable. The socket is deleted in every case, by the reader or here.
  std::string readerOf(const std::string& path, const std::function<FileInput*(JFileSocket*)>& make) {
    auto* file = new JFileSocket(path.c_str(), 0, true);
    FileInput* reader = nullptr;
    const std::string error = errorText([&] { reader = make(file); });
    if (!error.empty()) return "error: " + error;  // the partly built reader took the socket
    if (!reader) {
      file->tell();  // still the caller's, and open
      delete file;
      return "null";
    }
    int stream = 0;
    uint32_t size = 0;
    const int result = reader->readHeader(&stream, &size, nullptr, nullptr);
    EXPECT_EQ(0, result) << path;
    EXPECT_EQ(1, stream) << path;
    EXPECT_GT(size, 0u) << path;
    const std::string kind = kindName(reader);
    delete reader;
    return kind;
  }

  ScratchDir dir;
};

TEST_F(FileFactories, WriterFollowsTheExtensionInAnyCase) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {
      {"a.asf", "ASF"}, {"b.ASF", "ASF"},      {"c.AsfV2", "ASF"}, {"asf", "ASF"},
      {"d.avi", "AVI"}, {"e.Mp3", "MP3"},      {"f.WAV", "WAVE"},  {"g.wave", "null"},
      {"h", "null"},    {"i.asf.txt", "null"}, {"j.mp3.", "null"}, {"dir.avi/clip", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path / "out.bin").string();
    auto* file = new JFileSocket(path.c_str(), 2, true);
    FileOutput* output = FileOutput::create(file, c.name, "kept name");
    EXPECT_EQ(c.kind, kindName(output));
    if (output) {
      EXPECT_STREQ("kept name", output->getFileInfo()->fileName());
      delete output;
    } else {
      delete file;  // null leaves the socket to the caller
    }
  }
}

TEST_F(FileFactories, ReaderFollowsTheContent) {
  const std::string asf = record("clip.asf");
  const std::string avi = record("clip.avi");
  const std::string mp3 = record("clip.mp3");
  const std::string wav = record("clip.wav");
  const auto create = [](JFileSocket* file) { return FileInput::create(file, false); };
  EXPECT_EQ("ASF", readerOf(asf, create));
  EXPECT_EQ("AVI", readerOf(avi, create));  // RIFF, not WAVE: the reader finds the socket after "RIFF"
  EXPECT_EQ("MP3", readerOf(mp3, create));
  EXPECT_EQ("WAVE", readerOf(wav, create));
}

TEST_F(FileFactories, ContentOfNoKnownKindGivesNoReader) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"MPEG program stream", {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00}},
      {"published ASF", {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA}},
      {"no frame sync", {0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00}},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"short", {0xFF}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write("unknown.bin", c.bytes);
    EXPECT_EQ("null", readerOf(path, [](JFileSocket* file) { return FileInput::create(file, true); }));
    EXPECT_EQ("null", readerOf(path, [](JFileSocket* file) { return FileInput::createByType(file, true, 0); }));
    FileInfo::initCache(2);
    EXPECT_EQ(nullptr, FileInfo::get(path.c_str()));
    FileInfo::destroyCache();
  }
}

TEST_F(FileFactories, MpegSyncMakesAnMp3Candidate) {
  // FF E3: an MPEG-2.5 layer III frame sync.
  std::vector<uint8_t> bytes = {0xFF, 0xE3, 0x18, 0xC4};
  bytes.resize(2000, 0);
  const std::string path = dir.write("sync.bin", bytes);
  EXPECT_EQ("MP3", readerOf(path, [](JFileSocket* file) { return FileInput::create(file, false); }));
}

TEST_F(FileFactories, ReaderFollowsTheTypeCode) {
  const std::string asf = record("clip.asf");
  const std::string avi = record("clip.avi");
  const std::string mp3 = record("clip.mp3");
  const std::string wav = record("clip.wav");
  const struct {
    const std::string* path;
    int type;
    const char* kind;
  } cases[] = {
      {&asf, 1, "ASF"}, {&avi, 3, "AVI"},  {&mp3, 6, "MP3"},  {&wav, 7, "WAVE"}, {&asf, 0, "ASF"},   {&avi, 0, "AVI"},
      {&mp3, 0, "MP3"}, {&asf, 2, "null"}, {&avi, 4, "null"}, {&mp3, 5, "null"}, {&wav, 99, "null"}, {&wav, -1, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << *c.path << " type=" << c.type);
    EXPECT_EQ(c.kind,
              readerOf(*c.path, [&](JFileSocket* file) { return FileInput::createByType(file, false, c.type); }));
  }
  // The reduced test of code 0 takes every RIFF file for AVI: the AVI reader refuses a WAVE file.
  EXPECT_EQ("error: Not an AVI file",
            readerOf(wav, [](JFileSocket* file) { return FileInput::createByType(file, false, 0); }));
}

// The results of up to `count` readHeader calls (each payload skipped), ending at the first
// negative one.
std::vector<int> headerResults(FileInput* reader, int count) {
  std::vector<int> results;
  for (int i = 0; i < count; ++i) {
    int stream = 0;
    uint32_t size = 0;
    results.push_back(reader->readHeader(&stream, &size, nullptr, nullptr));
    if (results.back() < 0) break;
    reader->skip(size);
  }
  return results;
}

TEST_F(FileFactories, LoopFlagIsApplied) {
  // name, frames in the file (the WAVE reader cuts its PCM into its own 400-byte frames)
  const std::pair<const char*, int> files[] = {{"loop.asf", kFrames}, {"loop.mp3", kFrames}, {"loop.wav", 8}};
  for (const auto& [name, frames] : files) {
    SCOPED_TRACE(name);
    const std::string path = record(name);
    FileInput* once = FileInput::create(new JFileSocket(path.c_str(), 0, true), false);
    ASSERT_NE(nullptr, once);
    const std::vector<int> plain = headerResults(once, 3 * frames);
    ASSERT_EQ(size_t(frames + 1), plain.size());
    EXPECT_LT(plain.back(), 0);  // the end, without loop
    delete once;

    FileInput* looping = FileInput::create(new JFileSocket(path.c_str(), 0, true), true);
    ASSERT_NE(nullptr, looping);
    std::vector<int> expected;
    for (int i = 0; i < 3 * frames; ++i) expected.push_back(i > 0 && i % frames == 0 ? 1 : 0);
    EXPECT_EQ(expected, headerResults(looping, 3 * frames));  // 1 once per pass, never the end
    delete looping;
  }
}

class FileInfoBuild : public FileFactories {
 protected:
  void TearDown() override { FileInfo::destroyCache(); }
};

TEST_F(FileInfoBuild, GetBuildsTheKindOfTheFileOnceAndCachesIt) {
  FileInfo::initCache(8);
  const struct {
    const char* name;
    const char* kind;
    const char* extension;
  } cases[] = {{"k.asf", "ASF", "asf"}, {"k.avi", "AVI", "avi"}, {"k.mp3", "MP3", nullptr}, {"k.wav", "WAVE", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = record(c.name);
    FileInfo* info = FileInfo::get(path.c_str());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(c.kind, kindName(info));
    EXPECT_STREQ(path.c_str(), info->fileName());
    EXPECT_EQ(c.extension == nullptr, info->extension(true) == nullptr);
    if (c.extension) {
      EXPECT_STREQ(c.extension, info->extension(true));
    }
    EXPECT_GE(info->streamCount, 1);
    EXPECT_EQ(info, FileInfo::get(path.c_str()));  // the cached one
    info->release();
    info->release();
  }
}

TEST_F(FileInfoBuild, CapacityOneKeepsOnlyTheLastReleasedFile) {
  FileInfo::initCache(1);
  const std::string first = record("first.wav");
  const std::string second = record("second.wav");
  FileInfo* a = FileInfo::get(first.c_str());
  FileInfo* b = FileInfo::get(second.c_str());
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  a->release();
  b->release();  // a is evicted
  // Replace the first file by one of another kind: a cached description would still say WAVE.
  std::filesystem::remove(first);
  std::filesystem::rename(record("other.mp3"), first);
  FileInfo* again = FileInfo::get(first.c_str());
  EXPECT_EQ("MP3", kindName(again));
  again->release();
  FileInfo* kept = FileInfo::get(second.c_str());
  EXPECT_EQ("WAVE", kindName(kept));
  kept->release();
}

TEST_F(FileInfoBuild, UncachedInfoLivesWhileItsReaderReads) {
  FileInfo::initCache(4);
  const std::string path = record("shared.asf");
  FileInfo* info = FileInfo::get(path.c_str());
  ASSERT_NE(nullptr, info);
  FileInput* reader = info->openInput();
  ASSERT_NE(nullptr, reader);
  EXPECT_EQ(1, info->readers());
  EXPECT_EQ(info, reader->getFileInfo());
  FileInfo::uncache(info, true);  // the reader's use keeps it
  int stream = 0;
  uint32_t size = 0;
  EXPECT_EQ(0, reader->readHeader(&stream, &size, nullptr, nullptr));
  EXPECT_GE(info->streamCount, 1);
  FileInfo* fresh = FileInfo::get(path.c_str());  // no longer cached: built anew
  EXPECT_NE(nullptr, fresh);
  delete reader;  // the last use: the uncached description goes with it
  fresh->release();
}

TEST_F(FileInfoBuild, ReadersOnSeveralThreadsShareCachedDescriptions) {
  FileInfo::initCache(1);  // the two files push each other out while idle
  const std::string paths[] = {record("churn-a.asf"), record("churn-b.wav")};
  std::vector<std::thread> threads;
  std::atomic<int> frames{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        FileInfo* info = FileInfo::get(paths[(i + t) % 2].c_str());
        ASSERT_NE(nullptr, info);
        FileInput* reader = info->openInput();
        ASSERT_NE(nullptr, reader);
        info->release();  // the reader's use keeps it
        int stream = 0;
        uint32_t size = 0;
        if (reader->readHeader(&stream, &size, nullptr, nullptr) == 0) ++frames;
        delete reader;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(4 * 30, frames.load());
}

}  // namespace
