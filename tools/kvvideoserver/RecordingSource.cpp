// RecordingSource.cpp - a file reader in a loop.
#include "tools/kvvideoserver/RecordingSource.h"

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/StreamRecord.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tools/kvvideoserver/MediaDatagrams.h"

namespace kvvideoserver {

namespace {

// Opens a recording, selects a stream by type and hands out its frames under headers built from
// the caller's frame numbers. The constructor proves that the stream can be served by reading one
// frame, which it keeps for the first call of next; later calls read from the looping reader. The
// reader is made from the file information, so it is dropped before that information is released,
// both on a refusal and in the destructor.
[[noreturn]] void refuse(const std::string& path, const char* why) {
  throw new JTextError((path + ": " + why).c_str(), __FILE__, __LINE__);
}

// The largest frame a stream chunk carries.
constexpr uint32_t kLargestFrame = 131040;

}  // namespace

RecordingSource::RecordingSource(const std::string& path, uint32_t streamType)
    : path(path), audio(streamType == kStreamTypeAudio) {
  {
    JFileSocket file(path.c_str(), 0, true);
    info = FileInfo::build(&file, path.c_str());
  }
  if (info == nullptr) refuse(path, "not a recording of a known kind");
  // Streams count from 1, which leaves 0 to mean that none has matched; the first match ends the
  // loop.
  for (int n = 1; n <= info->streamCount && stream == 0; ++n) {
    const StreamRecord* record = info->stream(n);
    if (record != nullptr && record->descriptor != nullptr && record->descriptor->type == streamType) stream = n;
  }
  // A constructor that throws does not get its destructor run, so what is held has to be given
  // back here before refusing.
  const auto fail = [&](const char* why) {
    reader.reset();
    info->release();
    refuse(path, why);
  };
  if (stream == 0) fail(audio ? "no audio stream" : "no video stream");
  const double ms = StreamInfo::frameDurationMs(descriptor());
  // Milliseconds become whole nanoseconds: 33.3667 ms gives 33366700.
  framePeriod = std::chrono::nanoseconds(static_cast<int64_t>(ms * 1e6));
  reader.reset(info->openInput());
  if (!reader || framePeriod.count() <= 0) fail("cannot be served");
  // Looping stays off for the trial read, so a file without a usable frame comes to its end
  // instead of starting over.
  reader->setLoop(false);
  if (!readFrame(first)) fail("no frame to serve");
  firstPending = true;
  reader->setLoop(true);
}

RecordingSource::~RecordingSource() {
  reader.reset();
  info->release();
}

const StreamInfo* RecordingSource::descriptor() const { return info->stream(stream)->descriptor; }

bool RecordingSource::readFrame(std::vector<uint8_t>& data) {
  int found = 0;
  uint32_t size = 0;
  // Bounded: a file that lost its frames of the stream since it was opened ends the search.
  for (int frames = 0; frames < 1 << 20; ++frames) {
    if (reader->readHeader(&found, &size, nullptr, nullptr) < 0) return false;
    // An oversized frame of the right stream is passed over like one of another stream. Its data
    // must be skipped to bring the reader to the next header.
    if (found != stream || size > kLargestFrame) {
      reader->skip(size);
      continue;
    }
    data.resize(size);
    // A short read counts as a failure, even though data already has its full size.
    return reader->read(data.data(), size) == size;
  }
  return false;
}

bool RecordingSource::next(uint32_t number, MediaFrame& frame) {
  try {
    if (firstPending)
      frame.data = std::move(first);  // read when the file was checked
    else if (!readFrame(frame.data))
      return false;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  firstPending = false;
  // The period is cut to whole microseconds before it is multiplied: 33366700 ns gives 33366, so
  // frame 3 is stamped 100098.
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(framePeriod).count();
  const FrameStamp stamp{number, 0, static_cast<uint64_t>(us) * number, number};
  frame.header = audio ? audioHeader(stamp) : videoHeader(stamp);
  return true;
}

}  // namespace kvvideoserver
