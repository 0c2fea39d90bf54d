// ScriptedInput.h - a reader over a list of frames instead of a file, descriptors for its
// streams, and a file sequence over such readers; for the multi-file input and player tests.
//
// A frame's payload is its size in bytes of a pattern: word 0 is the frame's index in the script,
// word 1 its flags word, the rest bytes of the index. Seeks find the last frame of the stream at
// or before the time (or the frame of that number), moving back to a key frame when asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/FileSequence.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace scripted {

struct Frame {
  int stream;
  uint64_t time;
  uint32_t size;
  uint32_t flags;
  bool key;
};

inline constexpr uint32_t kKvv2 = fourCC("KVV2");

// A video descriptor: `codec`, frames per second x 100, broadcast standard, temporal level
// (written as the first codec word for KVV2), picture height.
inline StreamInfo* video(uint32_t codec = kCodecKvv1, uint32_t fps100 = 2500, uint32_t format = kVideoFormatPalBghi,
                         uint32_t level = 0, int32_t height = 288) {
  StreamInfo* base = StreamInfo::fromVideoInfo(352, height, format, fps100, 0);
  const uint32_t extra = codec == kKvv2 ? 4 : 0;
  auto* info = static_cast<StreamInfo*>(std::calloc(1, sizeof(StreamInfo) + extra));
  std::memcpy(info, base, sizeof(StreamInfo));
  std::free(base);
  info->video.bmi.biCompression = codec;
  info->video.bmi.biSize += extra;
  info->infoSize += extra;
  if (extra != 0) std::memcpy(reinterpret_cast<uint8_t*>(info) + StreamInfo::kVideoExtraOffset, &level, 4);
  return info;
}

// An MP3 audio descriptor at `bitrate` bits per second, 48000 Hz (24 ms frames).
inline StreamInfo* mp3(uint32_t bitrate = 64000) {
  StreamWaveFormat wfx{};
  wfx.wFormatTag = kWaveFormatMp3;
  wfx.nChannels = 1;
  wfx.nSamplesPerSec = 48000;
  wfx.nAvgBytesPerSec = bitrate / 8;
  wfx.nBlockAlign = 1;
  return StreamInfo::makeAudio(&wfx, 1152, 0);
}

// A FileInfo named `name` whose streams have these descriptors (taken over; null allowed).
inline FileInfo* info(const char* name, std::vector<StreamInfo*> descriptors) {
  auto* result = new FileInfo(name, false);
  result->setStreamCount(static_cast<int>(descriptors.size()));
  for (size_t i = 0; i < descriptors.size(); ++i) {
    result->streams[i].descriptor = descriptors[i];
    if (descriptors[i] == nullptr) continue;
    const int n = static_cast<int>(i + 1);
    if (descriptors[i]->type == kStreamTypeVideo && result->videoStream == 0) result->videoStream = n;
    if (descriptors[i]->type == kStreamTypeAudio && result->audioStream == 0) result->audioStream = n;
  }
  return result;
}

// `count` frames of one stream, `step` microseconds apart from `first`, every `keyEvery`-th a key.
inline std::vector<Frame> run(int stream, uint64_t first, uint64_t step, int count, uint32_t size = 64,
                              int keyEvery = 1) {
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(Frame{stream, first + step * i, size, static_cast<uint32_t>(i), i % keyEvery == 0});
  return frames;
}

// Frames of two lists in time order (the first list first on equal times).
inline std::vector<Frame> merge(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  std::vector<Frame> out;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].time <= b[j].time)) {
      out.push_back(a[i++]);
    } else {
      out.push_back(b[j++]);
    }
  }
  return out;
}

// Blocks a reader's seeks until opened, for tests that need the player thread held.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  bool reached = false;
  void pass() {
    std::unique_lock<std::mutex> lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(5), [this] { return open; });
  }
  bool waitReached() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [this] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

class Input : public FileInput {
 public:
  Input(FileInfo* owned, std::vector<Frame> script, bool looping = false)
      : FileInput(nullptr, owned, false), frames(std::move(script)) {
    loop = looping;
    allocateFrameCounters(owned->streamCount);
    std::vector<int32_t> seen(owned->streamCount + 1, 0);
    for (const Frame& f : frames) numbers.push_back(known(f.stream) ? seen[f.stream]++ : 0);
  }

  int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) override {
    int result = 0;
    if (next >= frames.size()) {
      if (!loop || frames.empty()) return -1;
      next = 0;
      result = 1;
    }
    announce(next, stream, size, time, flags);
    return result;
  }
  uint32_t seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKey) override {
    if (gate != nullptr) gate->pass();
    ++seeks;
    int found = -1;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].stream == stream && frames[i].time <= time) found = static_cast<int>(i);
    return position(found, stream, timeOut, flags, toKey);
  }
  uint32_t seekToIndex(int stream, uint32_t number, uint64_t* timeOut, uint32_t* flags, bool toKey) override {
    if (gate != nullptr) gate->pass();
    ++seeks;
    int found = -1;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].stream == stream && numbers[i] == static_cast<int32_t>(number)) found = static_cast<int>(i);
    return position(found, stream, timeOut, flags, toKey);
  }
  uint32_t read(void* buffer, uint32_t size) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint32_t index = static_cast<uint32_t>(current);
    std::memset(bytes, static_cast<int>(index & 0xFF), size);
    if (size >= 4) std::memcpy(bytes, &index, 4);
    if (size >= 8) std::memcpy(bytes + 4, &frames[current].flags, 4);
    ++reads;
    return size;
  }
  void skip(uint32_t) override { ++skips; }
  bool isKeyFrame() override { return current >= 0 && frames[current].key; }

  std::vector<Frame> frames;
  std::vector<int32_t> numbers;  // each frame's number within its stream
  size_t next = 0;
  int current = -1;
  int reads = 0;
  int skips = 0;
  int seeks = 0;
  Gate* gate = nullptr;

 private:
  // Damaged scripts name streams the file does not have.
  bool known(int stream) const { return stream >= 1 && stream <= fileInfo->streamCount; }
  void announce(size_t i, int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
    const Frame& f = frames[i];
    current = static_cast<int>(i);
    next = i + 1;
    if (known(f.stream)) frameCounters[f.stream - 1] = numbers[i];
    *stream = f.stream;
    *size = f.size;
    if (time != nullptr) *time = f.time;
    if (flags != nullptr) *flags = f.flags;
  }
  uint32_t position(int found, int stream, uint64_t* timeOut, uint32_t* flags, bool toKey) {
    while (toKey && found > 0 && !(frames[found].stream == stream && frames[found].key)) --found;
    if (found < 0 || frames[found].stream != stream) return 0;
    int s;
    uint32_t size;
    announce(static_cast<size_t>(found), &s, &size, timeOut, flags);
    return size;
  }
};

// Files that make one recording: each a script and its first and last times.
class Sequence : public FileSequence {
 public:
  struct File {
    std::vector<StreamInfo*> (*descriptors)();
    std::vector<Frame> frames;
    int audioStream = 0;  // when not 0, the FileInfo's audio stream number
  };

  FileInput* openAt(JTime at, JTime& start, JTime& end, bool) override {
    ++opens;
    for (const File& f : files) {
      if (f.frames.back().time < at.value) continue;
      start = JTime(f.frames.front().time);
      end = JTime(f.frames.back().time);
      FileInfo* described = info("part", f.descriptors());
      if (f.audioStream != 0) described->audioStream = f.audioStream;
      return new Input(described, f.frames);
    }
    return nullptr;
  }

  std::vector<File> files;
  int opens = 0;
};

}  // namespace scripted
