// Mp3Slices.h - real slice files for the archive tests: MP3 files of silent frames with their
// time index, and a FileInfo cache for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3.h"

namespace archive_test {

inline constexpr uint64_t kMp3FrameMicroseconds = 26122;  // 1152 samples at 44100 Hz

// Writes `frames` silent 128 kbit/s frames stamped from `start` on, one frame duration apart.
inline void writeMp3(const std::string& path, const JTime& start, int frames) {
  FileOutput* output = FileOutput::create(new JFileSocket(path.c_str(), 2, true), path.c_str(), path.c_str());
  ASSERT_NE(nullptr, output);
  const JMP3SilentFrame* silent = JMP3::silentFrame(128000);
  const StreamWaveFormat wfx{85, 2, 44100, 16000, 1, 0, 0};
  output->addStream(StreamInfo::makeAudio(&wfx, 1152, 0));
  output->begin(nullptr);
  for (int i = 0; i < frames; ++i)
    output->writeSample(1, static_cast<uint32_t>(silent->length), silent->frame, static_cast<uint32_t>(i * 26), 26,
                        true, start.value + i * kMp3FrameMicroseconds, 0);
  delete output;
}

// The FileInfo cache, created for the test and destroyed after it.
class ScopedFileInfoCache {
 public:
  ScopedFileInfoCache() { FileInfo::initCache(64); }
  ~ScopedFileInfoCache() { FileInfo::destroyCache(); }
  ScopedFileInfoCache(const ScopedFileInfoCache&) = delete;
  ScopedFileInfoCache& operator=(const ScopedFileInfoCache&) = delete;
};

}  // namespace archive_test
