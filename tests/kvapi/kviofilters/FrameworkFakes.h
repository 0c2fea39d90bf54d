// FrameworkFakes.h - a scratch folder, a scripted reader, a recording writer and a FileInfo that
// reports its deletion, for the tests of the reader and writer framework.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace frametest {

// A folder of its own per test, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    path = std::filesystem::temp_directory_path() / ("kv-frame-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string file = (path / name).string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::filesystem::path path;
};

// A FileInfo that sets `*deleted` when destroyed.
class TrackedInfo : public FileInfo {
 public:
  TrackedInfo(const char* name, bool* deleted, bool indexing = true) : FileInfo(name, indexing), deleted(deleted) {}
  ~TrackedInfo() override {
    if (deleted) *deleted = true;
  }

 private:
  bool* deleted;
};

// A reader over a socket that reports the end at once; its constructor may be told to raise.
class FakeReader : public FileInput {
 public:
  FakeReader(JFileSocket* file, FileInfo* info, bool shared, bool raise = false) : FileInput(file, info, shared) {
    allocateFrameCounters(info ? info->streamCount : 0);
    if (raise) throw new JTextError("fake reader refused");
  }
  int readHeader(int*, uint32_t*, uint64_t*, uint32_t*) override { return -1; }
  bool looping() const { return loop; }
  void countFrame(int stream) { ++frameCounters[stream - 1]; }
};

// One writeSample call as the writer saw it.
struct Sample {
  int stream;
  uint32_t size;
  const void* data;
  uint32_t mediaTime;
  uint32_t frameDuration;
  bool keyFrame;
  uint64_t timestamp;
  uint32_t flags;
};

// A writer whose streams are stream records of its FileInfo (position index for the first,
// timed index for the others) and which records every sample.
class RecordingWriter : public FileOutput {
 public:
  explicit RecordingWriter(bool* infoDeleted = nullptr) : FileOutput(nullptr) {
    fileInfo = new TrackedInfo("recording", infoDeleted);
  }
  int addStream(StreamInfo* descriptor) override {
    const int n = fileInfo->streamCount + 1;
    std::vector<StreamInfo*> kept;
    for (int i = 1; i < n; ++i) {
      kept.push_back(fileInfo->stream(i)->descriptor);
      fileInfo->stream(i)->descriptor = nullptr;
    }
    kept.push_back(descriptor);
    fileInfo->setStreamCount(n);  // streams are added before any frame: nothing else to keep
    for (int i = 1; i <= n; ++i) {
      fileInfo->stream(i)->descriptor = kept[i - 1];
      fileInfo->stream(i)->indexKind = i == 1 ? StreamRecord::kIndexPosition : StreamRecord::kIndexTimed;
    }
    if (descriptor->type == kStreamTypeVideo && fileInfo->videoStream == 0) fileInfo->videoStream = n;
    if (descriptor->type == kStreamTypeAudio && fileInfo->audioStream == 0) fileInfo->audioStream = n;
    return n;
  }
  JParams* streamParams(int stream) override {
    StreamRecord* record = fileInfo->stream(stream);
    return record ? &record->params : nullptr;
  }
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                   bool keyFrame, uint64_t timestamp, uint32_t flags) override {
    samples.push_back({stream, size, data, mediaTime, frameDuration, keyFrame, timestamp, flags});
  }

  bool kvv1() const { return firstVideoIsKvv1; }
  uint32_t described() const { return describedStreams; }
  uint32_t lastTime() const { return lastMediaTime; }

  std::vector<Sample> samples;
};

// The text of a raised JTextError, which it deletes, or "" when `body` raised nothing.
template <typename Body>
std::string errorText(Body body, int* line = nullptr, std::string* file = nullptr) {
  try {
    body();
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    if (line) *line = static_cast<int>(error->line);
    if (file) *file = error->file;
    delete error;
    return text;
  }
  return "";
}

// The creation time the file system gives the file at `path`.
inline JTime creationTime(const std::string& path) {
  JFileSocket socket(path.c_str(), 0, true);
  JTime created;
  socket.getFileInfo(nullptr, nullptr, &created, nullptr, nullptr);
  return created;
}

// One readHeader call: its result and what it read.
struct Frame {
  int result;
  int stream;
  uint32_t size;
  uint64_t time;
  uint32_t flags;
};

inline Frame nextFrame(FileInput& in) {
  Frame f{};
  f.result = in.readHeader(&f.stream, &f.size, &f.time, &f.flags);
  return f;
}

// A reader of kind `Reader` as the factory builds it by content: the first four bytes read and
// handed over as the file's magic.
template <typename Reader>
Reader* openByContent(const std::string& path) {
  JFileSocket* socket = new JFileSocket(path.c_str(), 0, true);
  uint32_t magic = 0;
  socket->read(&magic, 4);
  return new Reader(socket, magic);
}

// The whole content of the file at `path`.
inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The little-endian value of type T at `offset` of `bytes`.
template <typename T>
T valueAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace frametest
