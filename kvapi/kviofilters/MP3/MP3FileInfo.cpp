// MP3FileInfo.cpp - the first frame header, the trailer (index, parameters, ID3v1) and repair.
#include "kvapi/kviofilters/MP3/MP3FileInfo.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/kviofilters/MP3/MP3Format.h"
#include "kvapi/kviofilters/MP3/MP3IndexTrailer.h"
#include "kvapi/kviofilters/MP3/MP3Input.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

constexpr char kSource[] = "kvapi/kviofilters/MP3/MP3Input";

// Packed so that the MP3 fields follow the wave format without padding, where a reader of cbSize
// extra bytes expects them.
struct __attribute__((packed)) Mp3WaveFormat {
  StreamWaveFormat wfx;
  StreamMp3Format mp3;
};

// Reads exactly `length` bytes at `offset`; false when the file ends first.
bool readAt(JFileSocket* file, uint64_t offset, void* buffer, uint32_t length) {
  file->seek64(static_cast<int64_t>(offset), 0);
  return static_cast<uint32_t>(file->read(buffer, static_cast<int32_t>(length))) == length;
}

uint32_t loadU32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// Parses one parameter text into `params`; a syntax error is logged and dropped.
void parseParams(JParams& params, const char* text) {
  // The parameters are optional, so a damaged text must not keep the file from opening. Errors are
  // thrown as pointers and caught as such.
  try {
    params.parse(text);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
}

}  // namespace

MP3FileInfo::MP3FileInfo(const char* name) : FileInfo(name, true) {
  kind = kMp3KindValue;
  // Stream numbers are 1-based while the array is 0-based: stream 1 is streams[0].
  setStreamCount(1);
  streams[0].indexKind = StreamRecord::kIndexTimed;
  audioStream = 1;
}

MP3FileInfo::MP3FileInfo(JFileSocket* file, uint32_t kindValue, const char* name, bool withTrailer)
    : FileInfo(name, false) {
  setStreamCount(1);
  streams[0].indexKind = StreamRecord::kIndexTimed;
  audioStream = 1;
  dataSize = kUnknownDataSize;
  // Must come before readTrailer, which takes the byte rate from the descriptor built here when
  // the file has no index.
  readFirstHeader(file, kindValue);
  if (withTrailer) readTrailer(file);
}

void MP3FileInfo::readFirstHeader(JFileSocket* file, uint32_t kindValue) {
  uint8_t header[4];
  if (kindValue != 0) {
    // The caller already holds the four header bytes, so the file is not touched. Otherwise they
    // are read from wherever the socket stands, without a seek.
    std::memcpy(header, &kindValue, 4);
  } else if (file->read(header, 4) != 4) {
    throw new JTextError("not an mp3 file", kSource, __LINE__);
  }
  int32_t bitrate, version, rate, channels;
  if (!JMP3::parseHeader(header, &bitrate, &version, &rate, &channels, nullptr, nullptr))
    throw new JTextError("not an mp3 file", kSource, __LINE__);
  std::memcpy(&kind, header, 4);
  int32_t samples, bytes;
  JMP3::frameSize(rate, bitrate, version, &samples, &bytes);
  samplesPerFrame = static_cast<uint32_t>(samples);
  frameSize = static_cast<uint16_t>(bytes);

  Mp3WaveFormat format{};
  format.wfx.wFormatTag = kWaveFormatMp3;
  format.wfx.nChannels = static_cast<uint16_t>(channels);
  format.wfx.nSamplesPerSec = static_cast<uint32_t>(rate);
  // Bits to bytes: 128000 bits per second become 16000 bytes per second.
  format.wfx.nAvgBytesPerSec = static_cast<uint32_t>(bitrate / 8);
  format.wfx.nBlockAlign = 1;
  format.wfx.cbSize = sizeof(StreamMp3Format);
  format.mp3.wID = 1;
  format.mp3.fdwFlags = 2;
  format.mp3.nBlockSize = frameSize;
  format.mp3.nFramesPerBlock = 1;
  StreamRecord& record = streams[0];
  record.descriptor = StreamInfo::makeAudio(&format.wfx, frameSize, -1);
  if (record.descriptor == nullptr) throw new JTextError("Out of memory", kSource, __LINE__);
  StreamInfo::frameDuration(record.descriptor, &record.durationNumerator, &record.durationDenominator);
}

void MP3FileInfo::readTrailer(JFileSocket* file) {
  uint64_t fileSize = 0;
  JTime created;
  file->getFileInfo(nullptr, &fileSize, &created, nullptr, nullptr);
  // The trailer is peeled off from the back, each step moving the end forward. A 10000-byte file
  // with an ID3v1 tag, 10 index entries and 50 bytes of parameter text goes from 10000 to 9872,
  // then by 188 to 9684, then by 62 to 9622, which becomes dataSize.
  uint64_t end = fileSize;
  char tag[3];
  if (end >= kId3v1Size && readAt(file, end - kId3v1Size, tag, 3) && std::memcmp(tag, "TAG", 3) == 0) end -= kId3v1Size;
  const uint64_t indexStart = readIndex(file, end);
  // A valid index trailer takes at least 28 bytes even with no frames, so an unchanged end can
  // only mean that there is none.
  const bool indexed = indexStart != end;
  end = readParameters(file, indexStart);
  dataSize = end;
  StreamRecord& record = streams[0];
  if (!indexed) {
    indexWhileReading = true;
    record.firstTime = created;
    const uint32_t byteRate = record.descriptor->audio.wfx.nAvgBytesPerSec;
    // The length is estimated from the whole file size: 480000 bytes at 16000 bytes per second add
    // 30000000 microseconds. A byte rate of 0 gives an empty span instead of a division by zero.
    record.lastTime = JTime(created.value + (byteRate == 0 ? 0 : fileSize * 1000000 / byteRate));
  }
}

uint64_t MP3FileInfo::readIndex(JFileSocket* file, uint64_t end) {
  uint8_t tail[kMp3TagRecordSize];
  // The size test comes first because the unsigned subtraction would wrap in a file shorter than
  // the tag record.
  if (end <= kMp3TagRecordSize || !readAt(file, end - kMp3TagRecordSize, tail, sizeof tail) ||
      std::memcmp(tail, kMp3IndexTag, 8) != 0)
    return end;
  const uint32_t count = loadU32(tail + 8);
  // The extra entry stands for the end record, which is also 16 bytes: 10 frames give 12 + 16 * 11
  // = 188. The sum is 64-bit, so a huge count cannot wrap and is turned down by the comparison
  // with end.
  const uint64_t trailer = kMp3TagRecordSize + uint64_t{kMp3IndexEntrySize} * (uint64_t{count} + 1);
  if (trailer > end) return end;
  const uint64_t start = end - trailer;
  uint8_t endRecord[kMp3EndRecordSize];
  if (!readAt(file, start + uint64_t{kMp3IndexEntrySize} * count, endRecord, sizeof endRecord)) return end;
  uint64_t recordedStart;
  std::memcpy(&recordedStart, endRecord, 8);
  // The recorded data size may be smaller than the index start, since a parameter block can lie
  // between them, but never larger.
  if (recordedStart > start || loadU32(endRecord + 8) != 0xFFFFFFFF || loadU32(endRecord + 12) != 0xFFFFFFFF)
    return end;

  StreamRecord& record = streams[0];
  if (count != 0) {
    const uint64_t bytes = uint64_t{kMp3IndexEntrySize} * count;
    std::unique_ptr<void, decltype(&std::free)> entries(std::malloc(bytes), &std::free);
    if (entries == nullptr) throw new JTextError("Out of memory", kSource, __LINE__);
    file->seek64(static_cast<int64_t>(start), 0);
    for (uint64_t done = 0; done < bytes;) {
      const uint64_t chunk = std::min<uint64_t>(bytes - done, uint64_t{1} << 30);
      const int32_t got = file->read(static_cast<uint8_t*>(entries.get()) + done, static_cast<int32_t>(chunk));
      // Nothing in the record has changed yet, so a short file leaves it as it was, and the buffer
      // is freed on return.
      if (got <= 0) return end;
      done += static_cast<uint32_t>(got);
    }
    std::free(record.index);
    // The record takes over the block, which has to come from malloc because the index is released
    // with std::free.
    record.index = entries.release();
    record.firstTime = JTime(record.timedEntries()[0].time);
    record.lastTime = JTime(record.timedEntries()[count - 1].time);
  }
  record.frameCount = count;
  return start;
}

uint64_t MP3FileInfo::readParameters(JFileSocket* file, uint64_t end) {
  uint8_t tail[kMp3TagRecordSize];
  if (end <= kMp3TagRecordSize || !readAt(file, end - kMp3TagRecordSize, tail, sizeof tail) ||
      std::memcmp(tail, kMp3ParamsTag, 8) != 0)
    return end;
  const uint32_t length = loadU32(tail + 8);
  if (uint64_t{length} + kMp3TagRecordSize > end) return end;
  const uint64_t start = end - kMp3TagRecordSize - length;
  // The two extra NULs end both texts even when the block lacks its own. For "a", NUL, "b", NUL
  // the length is 4, fileLength is 1 and the stream text starts at offset 2. Without any NUL
  // fileLength equals length, and the stream text is skipped.
  std::vector<char> texts(uint64_t{length} + 2, '\0');
  if (!readAt(file, start, texts.data(), length)) return end;
  const char* fileText = texts.data();
  const size_t fileLength = std::strlen(fileText);
  parseParams(params, fileText);
  if (fileLength < length) parseParams(streams[0].params, fileText + fileLength + 1);
  return start;
}

FileInput* MP3FileInfo::openInput() {
  JFileSocket* socket = new JFileSocket(fileName(), 0, true);
  addReader();
  return new MP3Input(socket, this);
}

void MP3FileInfo::repair(bool writeBack, RepairListener*, JTime startTime) {
  JFileSocket* socket = new JFileSocket(fileName(), 0, true);
  addReader();
  std::unique_ptr<MP3Input> reader(new MP3Input(socket, this));
  StreamRecord& record = streams[0];
  {
    JAutoLock guard(lock);
    // A given start time drops the old index so that the reading below collects a new one from the
    // first frame. With 0 the existing index and first time stay.
    if (startTime.value != 0) {
      record.firstTime = startTime;
      record.frameCount = 0;
      std::free(record.index);
      record.index = nullptr;
      indexWhileReading = true;
    }
  }
  reader->setLoop(false);
  bool found = false;
  uint64_t lastFrame = 0;
  int stream;
  uint32_t size;
  while (reader->readHeader(&stream, &size, nullptr, nullptr) >= 0) {
    found = true;
    // Noted before the skip, so after the loop it holds the start of the last frame found, not its
    // end.
    lastFrame = reader->framePosition();
    reader->skip(size);
  }

  JAutoLock guard(lock);
  indexWhileReading = false;
  // The last frame may be incomplete, so the data ends where it starts. Frames at 0, 417 and 834
  // leave dataSize 834 and, with all three indexed, a frameCount of 2.
  if (found) {
    dataSize = lastFrame;
    if (record.frameCount > 0) --record.frameCount;
  } else {
    dataSize = 0;
  }
  // This points into the record's own index, so the lock is held until the trailer has been
  // written from it.
  const TimedIndexEntry* entries = record.timedEntries();
  const uint32_t count = entries != nullptr ? record.frameCount : 0;
  if (count == 0) {
    record.lastTime = record.firstTime;
  } else {
    record.firstTime = JTime(entries[0].time);
    record.lastTime = JTime(entries[count - 1].time);
  }
  if (writeBack) {
    JFileSocket out(fileName(), 1, true);
    out.seek64(static_cast<int64_t>(dataSize), 0);
    writeMp3IndexTrailer(out, entries, count, dataSize);
    // The new trailer may be shorter than what followed the data before, so the leftover bytes are
    // cut. With dataSize 834 and 2 entries the file ends at 834 + 32 + 28 = 894.
    out.truncate(dataSize + uint64_t{kMp3IndexEntrySize} * count + kMp3IndexTrailerOverhead);
  }
}
