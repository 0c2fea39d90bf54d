// RecordingSource.h - the frames of one stream of a recording (ASF, AVI or MP3), served in a
// loop.
//
// The first stream of the kind asked for is served; each frame goes out as it was recorded,
// numbered by the server, with a time stamp of its number times the stream's frame duration
// (the loop keeps the time stamps rising) and its number as chunk number. Frames of the other
// streams are skipped.
//
// Failures: opening a file of no known kind, without a stream of that kind, or whose stream has
// no frame throws JTextError* naming the file; the reader's own errors pass through. A read
// error while serving ends nothing: that tick sends no frame.
//
// Thread safety: next is called by one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/kvvideoserver/FrameSource.h"

class FileInfo;
class FileInput;
struct StreamInfo;

namespace kvvideoserver {

class RecordingSource : public FrameSource {
 public:
  // `streamType`: kStreamTypeVideo or kStreamTypeAudio.
  RecordingSource(const std::string& path, uint32_t streamType);
  ~RecordingSource() override;

  const StreamInfo* descriptor() const;
  // One frame's duration.
  std::chrono::nanoseconds period() const { return framePeriod; }

  bool next(uint32_t number, MediaFrame& frame) override;

 private:
  // Reads the next frame of the stream served into `data`; false on a read failure.
  bool readFrame(std::vector<uint8_t>& data);

  std::string path;
  FileInfo* info = nullptr;
  std::unique_ptr<FileInput> reader;
  int stream = 0;
  bool audio = false;
  std::chrono::nanoseconds framePeriod{};
  std::vector<uint8_t> first;  // read when the file was opened, served as frame 1
  bool firstPending = false;
};

}  // namespace kvvideoserver
