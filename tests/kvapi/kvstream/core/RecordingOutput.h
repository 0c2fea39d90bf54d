// RecordingOutput.h - a file writer that keeps what it is given, for the stream recorder tests:
// the descriptors it is opened with and every sample, with waits for a number of samples.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Takes the place of a real file writer and keeps descriptors and samples in memory. A recorder
// calls begin, addStream and writeSample, while the test thread waits in waitFor and reads copies
// through taken. The mutex guards the samples and the attempt count, which both threads use;
// descriptors and the two failure switches are not guarded, so set the switches before the
// recorder can read them.
class RecordingOutput : public FileOutput {
 public:
  struct Sample {
    int stream;
    uint32_t size;
    uint32_t mediaTime;
    uint32_t duration;
    bool key;
    uint64_t timestamp;
    uint32_t flags;
    uint32_t word1;  // the payload's second word
  };

  RecordingOutput() : FileOutput(nullptr) { fileInfo = new FileInfo("recording", false); }
  ~RecordingOutput() override {
    // addStream takes over the descriptors, which are released with free, not delete.
    for (StreamInfo* d : descriptors) std::free(d);
  }

  void begin(const FileAttributes* attributes) override {
    if (refuseOpen) throw new JTextError("cannot open the recording");
    FileOutput::begin(attributes);
  }
  int addStream(StreamInfo* descriptor) override {
    descriptors.push_back(descriptor);
    const int n = static_cast<int>(descriptors.size());
    // The first stream of each type becomes the file's main one; 0 means none yet, which works
    // because stream numbers start at 1.
    if (descriptor->type == kStreamTypeVideo && fileInfo->videoStream == 0) fileInfo->videoStream = n;
    if (descriptor->type == kStreamTypeAudio && fileInfo->audioStream == 0) fileInfo->audioStream = n;
    return n;
  }
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t duration, bool key,
                   uint64_t timestamp, uint32_t flags) override {
    Sample s{stream, size, mediaTime, duration, key, timestamp, flags, 0};
    if (size >= 8) std::memcpy(&s.word1, static_cast<const uint8_t*>(data) + 4, 4);
    std::lock_guard<std::mutex> lock(mutex);
    // Counted before the failure, so a test can see that a write was tried although no sample was
    // kept.
    ++attempts;
    if (failWrites) throw new JTextError("disk full");
    samples.push_back(s);
    changed.notify_all();
  }

  // True once `count` samples arrived (at most 3 s).
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked under the lock before waiting, so samples that came earlier count
    // too.
    return changed.wait_for(lock, std::chrono::seconds(3), [&] { return samples.size() >= count; });
  }
  std::vector<Sample> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return samples;
  }
  int writeAttempts() {
    std::lock_guard<std::mutex> lock(mutex);
    return attempts;
  }

  std::vector<StreamInfo*> descriptors;
  bool refuseOpen = false;
  bool failWrites = false;

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Sample> samples;
  int attempts = 0;
};
