// ASFFileInfo.cpp - reading an ASF file's header, streams and index objects into its FileInfo.
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFInput.h"
#include "kvapi/kviofilters/ASFIO/ASFReadFully.h"
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"
#include "kvapi/kvutils/base/FileViews.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Builds the description of an ASF file, either empty for writing or from an open file. Reading
// goes strictly forward: header object, head of the data object, then the start and size of the
// packet data, from which the streams get their descriptors and times. The optional index scan
// relies on those results, since index objects are looked for right after the data. Each stream's
// index is either mapped or on the heap, and mappedIndex records which, so that it is released the
// right way.
constexpr const char* kSource = "kvapi/kviofilters/ASFIO/ASFInput";
constexpr uint32_t kFirstIndexRoom = 1024;

std::string textOf(const std::vector<uint8_t>& bytes) {
  // Stops at the first zero byte, or takes all bytes when there is none.
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

// Room for `count` entries that the index appends of FileInfo can keep growing: 1024, then the
// power of two above the count.
size_t indexRoom(uint64_t count) {
  // There is always room for one more entry than count: 1023 gives 1024, while 1024 gives 2048.
  uint64_t room = kFirstIndexRoom;
  while (room < count + 1) room *= 2;
  return static_cast<size_t>(room);
}

}  // namespace

ASFFileInfo::ASFFileInfo(JFileSocket* file, uint32_t kind, const char* name) : FileInfo(name, false) {
  try {
    readHeader(file, kind);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the header and
    // indexes are freed here.
    freeBlocks();
    throw;
  }
}

ASFFileInfo::ASFFileInfo(JFileSocket* file, uint32_t kind, const char* name, bool mapIndexes) : FileInfo(name, false) {
  try {
    readHeader(file, kind);
    scanIndexes(file, mapIndexes);
  } catch (...) {
    freeBlocks();
    throw;
  }
}

ASFFileInfo::ASFFileInfo(const char* name, uint32_t directIOBlock) : FileInfo(name, true) {
  this->kind = kKindAsf;
  header = asfNewHeader();
  startTime = JTime::now();
  // JTime counts microseconds and the header field counts 100 ns units, hence the factor 10;
  // readHeader divides by it.
  header->fileProperties.creationTime = startTime.value * 10;
  longRecords = true;
  directIO = directIOBlock != 0;
  blockSize = directIOBlock;
}

ASFFileInfo::~ASFFileInfo() { freeBlocks(); }

void ASFFileInfo::freeBlocks() {
  for (int i = 0; i < streamCount; ++i) dropIndex(i);
  asfFreeHeader(header);
  header = nullptr;
}

void ASFFileInfo::dropIndex(int record) {
  StreamRecord& s = streams[record];
  // Mapped memory must be unmapped and heap memory freed. A record beyond mappedIndex counts as
  // heap memory, which covers files built for writing, where the vector stays empty.
  if (record < static_cast<int>(mappedIndex.size()) && mappedIndex[record] != 0) {
    if (s.index != nullptr) unmapFile(s.index, 0);
    mappedIndex[record] = 0;
  } else {
    std::free(s.index);
  }
  s.index = nullptr;
}

FileInput* ASFFileInfo::openInput() {
  JAutoLock guard(lock);
  auto* socket = new JFileSocket(fileName(), 0, true);
  addReader();
  return new ASFInput(socket, this);
}

void ASFFileInfo::readHeader(JFileSocket* file, uint32_t firstWord) {
  dataStart = 0;
  directIO = false;
  blockSize = 0;
  longRecords = false;
  this->kind = kKindAsf;

  uint8_t head[kAsfObjectHead];
  size_t have = 0;
  // A nonzero kind holds the file's first four bytes, already consumed by the caller. They are put
  // back in front and only the rest of the object head is read. Zero means that nothing has been
  // read yet.
  if (firstWord != 0) {
    std::memcpy(head, &firstWord, 4);
    have = 4;
  }
  if (asfReadFully(*file, head + have, kAsfObjectHead - have) != kAsfObjectHead - have)
    throw new JTextError("not an ASF file", kSource, 290);
  ASFByteReader headReader(head, kAsfObjectHead);
  headReader.guid();
  const uint64_t size = headReader.u64();
  // The size includes the object head, so a smaller value is invalid and would also make the
  // subtraction for the remaining bytes wrap.
  if (size < kAsfObjectHead) throw new JTextError("not an ASF file", kSource, 290);
  // Checked before the allocation, so a damaged size field cannot ask for a huge buffer.
  if (size > kLargestHeader) throw new JTextError("ASF header too long", kSource, 291);

  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw new JTextError("out of memory", kSource, 293);
  }
  std::memcpy(bytes.data(), head, kAsfObjectHead);
  const size_t rest = asfReadFully(*file, bytes.data() + kAsfObjectHead, bytes.size() - kAsfObjectHead);
  headerSize = size;
  dataStart = size;
  // A header cut short by the end of the file is parsed over the bytes there are, which the
  // codec rejects (code 2).
  const int result = asfParseHeader(bytes.data(), kAsfObjectHead + rest, &header);
  if (result != 1) throw new JTextError(kSource, 300, "ASF header error #%d", -result);
  if (header->fileProperties.mustBeZero != 0) throw new JTextError("bad header object", kSource, 306);

  uint8_t dataHead[kAsfObjectHead];
  if (asfReadFully(*file, dataHead, kAsfObjectHead) != kAsfObjectHead)
    throw new JTextError("bad data object", kSource, 316);
  ASFByteReader dataReader(dataHead, kAsfObjectHead);
  const GUID dataId = dataReader.guid();
  const uint64_t dataObjectSize = dataReader.u64();
  // The other accepted data object id leaves longRecords false, as set at the top.
  if (asfGuidEquals(dataId, kAsfDataObject)) {
    longRecords = true;
  } else if (!asfGuidEquals(dataId, kAsfV2DataObject)) {
    throw new JTextError("bad data object", kSource, 316);
  }
  dataStart += kAsfObjectHead;

  uint64_t padding = 0;
  // Bits 24 to 27 of the flags give the block size as a power of two: 1 means 512 bytes and 4
  // means 4096. Zero means that the data is not aligned.
  const uint32_t exponent = (header->fileProperties.flags >> 24) & 0xF;
  if (exponent != 0) {
    directIO = true;
    blockSize = 256u << exponent;
    // Rounds up to the next block boundary. With blocks of 512 and dataStart 1000, aligned is 1024
    // and padding is 24.
    const uint64_t aligned = (dataStart + blockSize - 1) / blockSize * blockSize;
    padding = aligned - dataStart;
    dataStart = aligned;
  }
  // The object size covers its head and the padding, neither of which is packet data. The
  // comparison keeps the unsigned subtraction from wrapping; the resulting 0 makes scanIndexes
  // take the size from the file.
  dataSize = dataObjectSize > kAsfObjectHead + padding ? dataObjectSize - kAsfObjectHead - padding : 0;
  startTime = JTime(header->fileProperties.creationTime / 10);
  acceptStreams();
}

void ASFFileInfo::acceptStreams() {
  setStreamCount(header->streamCount);
  mappedIndex.assign(header->streamCount, 0);
  for (int i = 0; i < streamCount; ++i) {
    const ASFStreamProperties& properties = header->streams[i];
    StreamRecord& s = streams[i];
    if (asfGuidEquals(properties.streamType, kAsfVideoStream)) {
      s.descriptor = asfVideoDescriptor(properties.typeSpecific);
      // Stream numbers here start at 1, with 0 for none. The first stream with a usable descriptor
      // becomes the main one; later ones still get their descriptor.
      if (s.descriptor != nullptr && videoStream == 0) videoStream = i + 1;
    } else if (asfGuidEquals(properties.streamType, kAsfAudioStream)) {
      s.descriptor = asfAudioDescriptor(properties.typeSpecific);
      if (s.descriptor != nullptr && audioStream == 0) audioStream = i + 1;
    }
    if (s.descriptor != nullptr) {
      uint32_t numerator = 0;
      uint32_t denominator = 0;
      StreamInfo::frameDuration(s.descriptor, &numerator, &denominator);
      // A duration missing either part leaves the record's own values in place.
      if (numerator != 0 && denominator != 0) {
        s.durationNumerator = numerator;
        s.durationDenominator = denominator;
      }
    }
    s.firstTime = JTime(properties.firstTime);
    s.lastTime = JTime(properties.lastTime);
    for (const ASFStreamExtension& extension : properties.extensions)
      if (asfGuidEquals(extension.kind, kAsfParameterText)) s.params.parse(textOf(extension.data).c_str());
  }
  if (header->parameterText) params.parse(header->parameterText->c_str());
}

void ASFFileInfo::scanIndexes(JFileSocket* file, bool mapIndexes) {
  // Stays true unless takeIndex accepts an index for some stream.
  indexWhileReading = true;
  const uint64_t fileSize = file->seek64(0, 2);
  // Without a known data size there is no place to look for indexes, so everything up to the end
  // of the file counts as data.
  if (dataSize == 0) {
    dataSize = fileSize > dataStart ? fileSize - dataStart : 0;
  } else {
    int timedStream = 0;
    uint64_t offset = dataStart + dataSize;
    // The first test protects the second, whose unsigned subtraction would wrap for an offset
    // beyond the end of the file.
    while (offset <= fileSize && fileSize - offset >= kAsfObjectHead) {
      file->seek64(static_cast<int64_t>(offset), 0);
      uint8_t head[kAsfObjectHead];
      if (asfReadFully(*file, head, kAsfObjectHead) < kAsfObjectHead) break;
      ASFByteReader in(head, kAsfObjectHead);
      const GUID id = in.guid();
      const uint64_t size = in.u64();
      // A size below the head cannot be valid, and a size of 0 would keep the loop at the same
      // offset for ever.
      if (size < kAsfObjectHead) break;
      // An index object running past the end of the file is damaged: no index is taken from it.
      const bool whole = size <= fileSize - offset;
      // Position indexes have 8-byte entries and belong to the main video or audio stream. Timed
      // indexes have 16-byte entries and name no stream here: the first belongs to stream record
      // 0, the second to record 1, and so on.
      if (asfGuidEquals(id, kAsfVideoIndexObject) && videoStream != 0) {
        if (whole)
          takeIndex(file, videoStream - 1, StreamRecord::kIndexPosition, (size - kAsfObjectHead) / 8, 8, mapIndexes);
      } else if (asfGuidEquals(id, kAsfAudioIndexObject) && audioStream != 0) {
        if (whole)
          takeIndex(file, audioStream - 1, StreamRecord::kIndexPosition, (size - kAsfObjectHead) / 8, 8, mapIndexes);
      } else if (asfGuidEquals(id, kAsfTimedIndexObject)) {
        if (whole && timedStream < streamCount)
          takeIndex(file, timedStream, StreamRecord::kIndexTimed, (size - kAsfObjectHead) / 16, 16, mapIndexes);
        // Counted even when the index was not taken, so that later ones still match their streams.
        ++timedStream;
      } else if (!asfGuidEquals(id, kAsfPaddingObject) && !asfGuidEquals(id, kAsfVideoIndexObject) &&
                 !asfGuidEquals(id, kAsfAudioIndexObject)) {
        char message[512];
        std::snprintf(message, sizeof message,
                      "Unknown section ignored in ASF file : type={%08X-%08X-%08X-%08X}, size=%" PRIu64
                      ", at offset %" PRIu64 " in file %s.\n",
                      static_cast<unsigned>(head[0] | head[1] << 8 | head[2] << 16 | uint32_t{head[3]} << 24),
                      static_cast<unsigned>(head[4] | head[5] << 8 | head[6] << 16 | uint32_t{head[7]} << 24),
                      static_cast<unsigned>(head[8] | head[9] << 8 | head[10] << 16 | uint32_t{head[11]} << 24),
                      static_cast<unsigned>(head[12] | head[13] << 8 | head[14] << 16 | uint32_t{head[15]} << 24), size,
                      offset, fileName()[0] != 0 ? fileName() : "(null)");
        log(9, message, kSource, __LINE__, "ASFFileInfo", nullptr);
      }
      // The next offset would lie beyond the end of the file.
      if (!whole) break;
      offset += size;
    }
    for (int i = 0; i < streamCount; ++i) indexTimes(i);
  }
  // When no index was taken from the file, all streams are set to the timed kind.
  if (indexWhileReading)
    for (int i = 0; i < streamCount; ++i) streams[i].indexKind = StreamRecord::kIndexTimed;
}

void ASFFileInfo::takeIndex(JFileSocket* file, int record, uint32_t kind, uint64_t count, size_t entrySize, bool map) {
  StreamRecord& s = streams[record];
  // A second index object for the same stream replaces the first, so the old memory is released
  // before anything else is decided.
  dropIndex(record);
  s.indexKind = StreamRecord::kIndexNone;
  s.frameCount = 0;
  // frameCount has 32 bits. The limit also keeps count * entrySize, with entries of 8 or 16 bytes,
  // far from overflowing 64 bits.
  if (count > UINT32_MAX) return;
  const uint64_t bytes = count * entrySize;
  // An empty index still counts as one: the kind is set, index stays null, and indexWhileReading
  // is cleared below.
  if (count == 0) {
    s.indexKind = kind;
  } else if (map && file->tell() % alignof(TimedIndexEntry) == 0) {
    // Entries are read in place, so only an index at an 8-byte file offset is mapped; an index
    // elsewhere (after records of odd lengths) is copied.
    s.index = file->mapFile(file->tell(), bytes, false);
    mappedIndex[record] = 1;
    s.indexKind = kind;
  } else {
    s.index = std::malloc(indexRoom(count) * entrySize);
    if (s.index == nullptr) return;  // no room: the stream stays without index
    // A short read discards the whole index, leaving the stream with kind none and no frames.
    if (asfReadFully(*file, s.index, bytes) != bytes) {
      dropIndex(record);
      return;
    }
    s.indexKind = kind;
  }
  s.frameCount = static_cast<uint32_t>(count);
  indexWhileReading = false;
}

void ASFFileInfo::indexTimes(int record) {
  StreamRecord& s = streams[record];
  // Times from the stream properties win. The other two tests guard the entry accesses and the
  // frameCount - 1 below.
  if (s.firstTime.value != 0 || s.index == nullptr || s.frameCount == 0) return;
  if (s.indexKind == StreamRecord::kIndexTimed) {
    s.firstTime = JTime(s.timedEntries()[0].time);
    s.lastTime = JTime(s.timedEntries()[s.frameCount - 1].time);
  } else if (s.indexKind == StreamRecord::kIndexPosition) {
    const uint64_t duration = s.frameDurationMicroseconds();
    const bool audio = record + 1 == audioStream;
    s.firstTime = startTime;
    // Position entries hold no times, so the end is counted from the frame duration. With 100
    // frames of 40000 microseconds, video ends at the start of its last frame, 3960000 after
    // startTime, while audio ends after its last block, at 4000000.
    s.lastTime = JTime(startTime.value + (audio ? s.frameCount : s.frameCount - 1) * duration);
  }
}
