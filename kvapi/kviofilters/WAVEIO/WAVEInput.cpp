// WAVEInput.cpp - 25 ms frames over the "data" chunk, with looping, growing files and silence.
#include "kvapi/kviofilters/WAVEIO/WAVEInput.h"

#include <cstring>

#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

// Delivers the data chunk frame by frame: readHeader advances the frame counter and reports the
// frame, then read or skip moves through its bytes. dataPosition must follow the socket's place in
// the data, because read uses it to find where the samples end. Frame count, data size and the
// growing flag live in the WAVEFileInfo, which other readers may share, so they are changed under
// its lock.
constexpr char kSource[] = "kvapi/kviofilters/WAVEIO/WAVEInput";

}  // namespace

WAVEInput::WAVEInput(JFileSocket* file, uint32_t kind) : FileInput(file) {
  // Parsing the header leaves the socket at the data, so no seek is needed here, unlike in the
  // sharing constructor.
  setFileInfo(new WAVEFileInfo(file, kind, nullptr), false);
  allocateFrameCounters(1);
}

WAVEInput::WAVEInput(JFileSocket* file, WAVEFileInfo* shared) : FileInput(file, shared, true) {
  file->seek64(shared->dataStart, 0);
  allocateFrameCounters(1);
}

WAVEFileInfo& WAVEInput::info() const { return *static_cast<WAVEFileInfo*>(fileInfo); }

int WAVEInput::readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  WAVEFileInfo& wave = info();
  StreamRecord& record = wave.streams[0];
  JAutoLock guard(wave.lock);
  int32_t& counter = frameCounters[0];
  bool wrapped = false;
  ++counter;
  while (static_cast<uint32_t>(counter) >= record.frameCount) {
    // A growing file may step one frame past the known end; this test comes before the loop test,
    // so it does not wrap while it grows.
    if (wave.indexWhileReading && static_cast<uint32_t>(counter) == record.frameCount) break;
    if (!loop || record.frameCount == 0) {
      // Stepping back lets a later call test the same end again; with no frames the counter
      // becomes -1.
      counter = static_cast<int32_t>(record.frameCount) - 1;
      return -1;
    }
    file->seek64(wave.dataStart, 0);
    counter = 0;
    dataPosition = 0;
    wrapped = true;
  }
  const uint32_t n = static_cast<uint32_t>(counter);
  if (stream) *stream = 1;
  if (size) *size = wave.frameSize;
  if (flags) *flags = n;
  if (time) {
    *time = record.durationDenominator == 0
                ? 0
                : uint64_t{n} * record.durationNumerator * 1000 / record.durationDenominator;
  }
  if (wave.indexWhileReading && n == record.frameCount) {
    // The frame is counted in full before its bytes are read; read ends the growth if they run
    // short.
    record.frameCount = n + 1;
    wave.dataSize = uint64_t{n + 1} * wave.frameSize;
  }
  return wrapped ? 1 : 0;
}

uint32_t WAVEInput::read(void* buffer, uint32_t size) {
  WAVEFileInfo& wave = info();
  uint32_t wanted = size;
  {
    JAutoLock guard(wave.lock);
    // Keeps chunks behind the data from being read as samples: with 10000 bytes of data, position
    // 8816 and size 4408, 1184 are read and 3224 filled.
    if (!wave.indexWhileReading && uint64_t{dataPosition} + size > wave.dataSize)
      wanted = dataPosition < wave.dataSize ? static_cast<uint32_t>(wave.dataSize - dataPosition) : 0;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t got = 0;
  while (got < wanted) {
    const int32_t n = file->read(bytes + got, static_cast<int32_t>(wanted - got));
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  if (got < size) {
    const StreamInfo* descriptor = wave.streams[0].descriptor;
    std::memset(bytes + got, descriptor->audio.wfx.wBitsPerSample == 8 ? 0x80 : 0, size - got);
    JAutoLock guard(wave.lock);
    // Running short ends the growth for every reader that shares this FileInfo.
    if (wave.indexWhileReading) wave.indexWhileReading = false;
  }
  // Silence is not counted, as the socket did not move for it.
  dataPosition += got;
  return got;
}

void WAVEInput::skip(uint32_t size) {
  FileInput::skip(size);
  dataPosition += size;
}

uint32_t WAVEInput::seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool) {
  WAVEFileInfo& wave = info();
  {
    JAutoLock guard(wave.lock);
    if (stream != 1 || frame >= wave.streams[0].frameCount) throw new JTextError("seek past end", kSource, __LINE__);
  }
  const uint64_t offset = uint64_t{frame} * wave.frameSize;
  file->seek64(static_cast<int64_t>(wave.dataStart + offset), 0);
  dataPosition = static_cast<uint32_t>(offset);
  // One below the target, because readHeader increments before it reports.
  frameCounters[0] = static_cast<int32_t>(frame) - 1;
  return readHeader(nullptr, nullptr, time, flags) >= 0 ? wave.frameSize : 0;
}
