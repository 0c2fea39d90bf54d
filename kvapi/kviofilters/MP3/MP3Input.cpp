// MP3Input.cpp - frame headers, buffered reads bounded by the data size, loops and seeks.
#include "kvapi/kviofilters/MP3/MP3Input.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

// Walks an MP3 file frame by frame through one sliding buffer. readHeader has parseFrame bring a
// whole frame into the buffer and reports its size without consuming it; the caller then passes
// exactly that many bytes with read or skip, which leaves the read position on the next header.
// The seeks look up a position in the index, restart the buffer there and go through readHeader as
// well, so the frame counter and sample time are set in one place.
constexpr char kSource[] = "kvapi/kviofilters/MP3/MP3Input";
constexpr int kErrorLevel = 11;
constexpr int32_t kMpeg1LowestRate = 32000;

}  // namespace

MP3Input::MP3Input(JFileSocket* socket, uint32_t kind) : FileInput(socket) {
  setFileInfo(new MP3FileInfo(socket, kind, nullptr, kind != 0), false);
  allocateFrameCounters(1);
  moveTo(0);
}

MP3Input::MP3Input(JFileSocket* socket, MP3FileInfo* shared) : FileInput(socket, shared, true) {
  allocateFrameCounters(1);
  moveTo(0);
}

void MP3Input::moveTo(uint64_t position) {
  file->seek64(static_cast<int64_t>(position), 0);
  bufferEnd = position;
  readPosition = fill = 0;
  // Cleared so that a seek made after the end was reached can read again.
  endOfData = false;
}

void MP3Input::refill() {
  if (readPosition > 0) {
    std::memmove(buffer, buffer + readPosition, buffered());
    fill -= readPosition;
    readPosition = 0;
  }
  uint64_t room = kMp3ReadBufferSize - fill;
  // A full buffer has to leave here, because further down a room of 0 means that the data has
  // ended.
  if (room == 0) return;
  const uint64_t dataSize = fileInfo->dataSize;
  // bufferEnd is where the file stands: with a data size of 5000 and bufferEnd at 4096, at most
  // 904 bytes are read. The comparison keeps the unsigned difference from wrapping.
  if (dataSize != MP3FileInfo::kUnknownDataSize) room = dataSize > bufferEnd ? std::min(room, dataSize - bufferEnd) : 0;
  const int32_t got = room == 0 ? 0 : file->read(buffer + fill, static_cast<int32_t>(room));
  if (got <= 0) {
    endOfData = true;
    return;
  }
  fill += static_cast<uint32_t>(got);
  bufferEnd += static_cast<uint64_t>(got);
}

uint32_t MP3Input::parseFrame(int32_t* samples, int32_t* rate) {
  if (buffered() < 4) refill();
  if (buffered() < 4) return 0;
  int32_t bitrate;
  bool padding;
  if (!JMP3::parseHeader(buffer + readPosition, &bitrate, nullptr, rate, nullptr, &padding, nullptr)) return 0;
  int32_t bytes;
  JMP3::frameSize(*rate, bitrate, *rate >= kMpeg1LowestRate ? 1 : 2, samples, &bytes);
  const uint32_t size = static_cast<uint32_t>(bytes) + (padding ? 1 : 0);
  // Tests `bytes` rather than `size`, since padding alone would turn an empty frame into a size of
  // 1.
  if (bytes == 0 || !checkFrameSize(1, size)) {
    std::string line;
    formatString(line, "Invalid frame header in file %s: frame number=%i, frame size=%i bytes\n", fileName(),
                 frameCounters[0] + 1, static_cast<int>(size));
    log(kErrorLevel, line.c_str(), kSource, __LINE__, nullptr, nullptr);
    return 0;
  }
  if (buffered() < size) refill();
  return buffered() < size ? 0 : size;
}

int MP3Input::readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  bool wrapped = false;
  for (;;) {
    int32_t samples = 0, rate = 0;
    const uint32_t frameBytes = parseFrame(&samples, &rate);
    if (frameBytes != 0) {
      const uint32_t n = static_cast<uint32_t>(frameCounters[0] + 1);
      frameCounters[0] = static_cast<int32_t>(n);
      lastFramePosition = filePosition();
      StreamRecord& record = fileInfo->streams[0];
      // Multiplies before dividing, so rounding does not add up over the frames: frame 10 of 1152
      // samples at 44100 Hz lies 261224 microseconds after the first time.
      uint64_t stamp =
          record.firstTime.value + uint64_t{n} * static_cast<uint64_t>(samples) * 1000000 / static_cast<uint64_t>(rate);
      {
        JAutoLock guard(fileInfo->lock);
        if (fileInfo->indexWhileReading)
          fileInfo->addTimedEntry(1, n, lastFramePosition | StreamRecord::kKeyFrameBit, stamp);
        // A frame that the index covers takes its stored time, which may differ from the evenly
        // spaced estimate.
        if (record.index != nullptr && n < record.frameCount) stamp = record.timedEntries()[n].time;
      }
      if (stream) *stream = 1;
      if (size) *size = frameBytes;
      if (flags) *flags = n;
      if (time) *time = stamp;
      return wrapped ? 1 : 0;
    }
    {
      JAutoLock guard(fileInfo->lock);
      // Cleared before going back, otherwise a second pass would add the same frames to the index
      // again.
      fileInfo->indexWhileReading = false;
    }
    if (!loop || wrapped) return -1;
    moveTo(0);
    frameCounters[0] = -1;
    wrapped = true;
    refill();
    // Checked before the loop repeats, so that an unreadable first frame gives -2 and not the -1
    // of an ordinary end.
    if (buffered() < 4 || !JMP3::parseHeader(buffer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return -2;
  }
}

uint32_t MP3Input::take(uint8_t* out, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    if (buffered() == 0) {
      if (endOfData) break;
      refill();
      if (buffered() == 0) break;
    }
    const uint32_t n = std::min(size - done, buffered());
    if (out != nullptr) std::memcpy(out + done, buffer + readPosition, n);
    readPosition += n;
    done += n;
  }
  return done;
}

uint32_t MP3Input::read(void* out, uint32_t size) { return take(static_cast<uint8_t*>(out), size); }

void MP3Input::skip(uint32_t size) { take(nullptr, size); }

uint32_t MP3Input::positionAndRead(uint64_t position, uint32_t frame, uint64_t* time, uint32_t* flags) {
  moveTo(position);
  // One less than the target, because readHeader adds 1: a seek to frame 500 stores 499, and the
  // header then counts as 500.
  frameCounters[0] = static_cast<int32_t>(frame) - 1;
  uint32_t size = 0;
  return readHeader(nullptr, &size, time, flags) >= 0 ? size : 0;
}

uint32_t MP3Input::seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) {
  if (stream != 1) return 0;
  uint64_t position;
  {
    // Held for the lookup alone; readHeader takes the same lock itself.
    JAutoLock guard(fileInfo->lock);
    position = fileInfo->streams[0].seekByFrame(frame, toKeyFrame);
  }
  return positionAndRead(position, frame, time, flags);
}

uint32_t MP3Input::seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKeyFrame) {
  if (stream != 1) return 0;
  uint64_t position;
  uint32_t frame = 0;
  {
    JAutoLock guard(fileInfo->lock);
    position = fileInfo->streams[0].seekByTime(time, &frame, toKeyFrame);
  }
  return positionAndRead(position, frame, timeOut, flags);
}
