// ASFInput.cpp - reading, looping and seeking through the frame records of an ASF file.
#include "kvapi/kviofilters/ASFIO/ASFInput.h"

#include <cstring>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFReadFully.h"
#include "kvapi/kviofilters/FileReadAhead.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"

namespace {

constexpr const char* kSource = "kvapi/kviofilters/ASFIO/ASFInput";
constexpr uint32_t kLongHead = 32;
constexpr uint32_t kShortHead = 12;
constexpr uint32_t kSmallestDirectBlock = 512;
// Shares its 64-bit word with a time stamp or a record position, so it has to be masked off before
// the word is used as a number.
constexpr uint64_t kKeyBit = StreamRecord::kKeyFrameBit;

// Frees the buffer on every way out of read(), exceptions included. The allocation may have
// failed, so the user has to test `data`; copying is disabled because two owners would free the
// same buffer.
struct AlignedBuffer {
  explicit AlignedBuffer(size_t size, size_t alignment) : data(static_cast<uint8_t*>(alignedAlloc(size, alignment))) {}
  ~AlignedBuffer() { alignedFree(data); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  uint8_t* data;
};

// `block` must not be 0. With 512, a value of 513 becomes 1024 and 512 stays 512.
uint64_t roundUp(uint64_t value, uint32_t block) { return (value + block - 1) / block * block; }

// A 32-byte record head: {stream - 1 in the top byte and the payload length below it, flags,
// time stamp with the key bit}.
struct LongHead {
  int stream;
  uint32_t payload;
  uint32_t flags;
  uint64_t time;
  bool keyFrame;
};

// A first word of 0x020003E8 gives stream 3 and a payload of 1000 bytes. Either the low two flag
// bits being 1 or the key bit in the stamp marks a key frame, and the bit is stripped from the
// returned time. Just the first 16 of the 32 bytes are consumed.
LongHead readLongHead(ASFByteReader& in) {
  const uint32_t word = in.u32();
  const uint32_t flags = in.u32();
  const uint64_t stamp = in.u64();
  return {static_cast<int>(word >> 24) + 1, word & 0xFFFFFF, flags, stamp & ~kKeyBit,
          (flags & 3) == 1 || (stamp & kKeyBit) != 0};
}

}  // namespace

// The FileInfo is built from the socket first, since the stream count and the start of the data
// come from the parsed header.
ASFInput::ASFInput(JFileSocket* file, uint32_t kind, bool scanIndexes) : FileInput(file) {
  ASFFileInfo* own = scanIndexes ? new ASFFileInfo(file, kind, "", false) : new ASFFileInfo(file, kind, "");
  setFileInfo(own, false);
  allocateFrameCounters(own->streamCount);
  startReadAhead(own->dataStart);
}

ASFInput::ASFInput(JFileSocket* file, ASFFileInfo* shared) : FileInput(file, shared, true) {
  allocateFrameCounters(shared->streamCount);
  startReadAhead(shared->dataStart);
}

ASFInput::ASFInput(JFileSocket* file, ASFFileInfo* shared, bool directIO) : FileInput(file, shared, true) {
  if (directIO) {
    if (!shared->directIO) throw new JTextError("File not aligned for direct i/o", kSource, 449);
    if (shared->blockSize < kSmallestDirectBlock)
      throw new JTextError("File alignment not compatible with direct i/o", kSource, 451);
    // A non-null blockBuffer is the switch for direct-I/O mode in readRecordHead, read, skip and
    // isDirectIO. Buffer address and length are both multiples of the block size.
    blockBuffer = static_cast<uint8_t*>(alignedAlloc(shared->blockSize, shared->blockSize));
    if (blockBuffer == nullptr) throw new JTextError("out of memory", kSource, 293);
  }
  allocateFrameCounters(shared->streamCount);
  if (directIO) {
    moveTo(shared->dataStart);
  } else {
    startReadAhead(shared->dataStart);
  }
}

ASFInput::~ASFInput() { alignedFree(blockBuffer); }

// The cast holds because each constructor gives the base class an ASFFileInfo.
ASFFileInfo* ASFInput::info() const { return static_cast<ASFFileInfo*>(fileInfo); }

void ASFInput::moveTo(uint64_t filePosition) {
  if (readAhead) {
    readAhead->seek(filePosition);
  } else {
    file->seek64(static_cast<int64_t>(filePosition), 0);
  }
}

// Position counts from the first record, hence 0 and not dataStart. The pending skip belonged to
// the old place and is dropped. A counter of -1 means that no frame was read, so the next one is
// number 0.
void ASFInput::rewind() {
  moveTo(info()->dataStart);
  position = 0;
  pendingSkip = 0;
  for (int i = 0; i < fileInfo->streamCount; ++i) frameCounters[i] = -1;
}

// With blocks of 512, an offset of 1000 gives 24 and an offset of 1024 gives 0.
uint32_t ASFInput::alignmentAfter(uint64_t offset) const {
  const ASFFileInfo* asf = info();
  if (!asf->directIO || asf->blockSize == 0) return 0;
  return static_cast<uint32_t>(roundUp(offset, asf->blockSize) - offset);
}

// In direct-I/O mode `head` stays untouched: the block lands in blockBuffer, where it must remain
// until read() has copied the payload that follows the head.
bool ASFInput::readRecordHead(uint8_t* head) {
  if (blockBuffer != nullptr) return asfReadFully(*file, blockBuffer, info()->blockSize) == info()->blockSize;
  const uint32_t length = info()->longRecords ? kLongHead : kShortHead;
  return readAhead->read(head, length) == length;
}

int ASFInput::streamOfNumber(uint16_t number) const {
  const ASFHeader* header = info()->header;
  for (int i = 0; i < fileInfo->streamCount && i < static_cast<int>(header->streams.size()); ++i)
    if (header->streams[i].streamNumber == number) return i + 1;
  return 0;
}

// The frame duration is numerator / denominator seconds and the result is in milliseconds. For
// 1/30 and frame 1 the offset is 1000 / 30, which becomes 34 rounded up or 33 rounded down.
uint64_t ASFInput::computedTime(int stream, uint64_t frame, bool roundUp) const {
  const StreamRecord* s = fileInfo->stream(stream);
  const uint64_t scaled = frame * s->durationNumerator * 1000;
  const uint64_t offset =
      roundUp ? (scaled + s->durationDenominator - 1) / s->durationDenominator : scaled / s->durationDenominator;
  return info()->startTime.value + offset;
}

// Call it with the FileInfo lock held, as both callers do, because another reader may be appending
// to the same index.
uint64_t ASFInput::indexedTime(int stream, uint32_t frame, uint64_t fallback) const {
  const StreamRecord* s = fileInfo->stream(stream);
  if (s->indexKind != StreamRecord::kIndexTimed || s->index == nullptr || frame >= s->frameCount) return fallback;
  return s->timedEntries()[frame].time;
}

// Returns 0 for a record, 1 for the first record after looping back, -2 at the end without
// looping, and -1 for a bad record or a failed read. After success the caller takes the payload
// with read() or passes over it with skip() before the next call.
int ASFInput::readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  ASFFileInfo* asf = info();
  // The padding of the previous record is skipped only now, since its payload was still unread
  // when the padding was computed. Direct-I/O mode reads whole blocks and already stands on a
  // boundary.
  if (readAhead) readAhead->skip(pendingSkip);
  pendingSkip = 0;
  // Allows one rewind per call. Without it, a looping reader on a file with no deliverable record
  // would circle forever.
  bool wentBack = false;
  uint8_t head[kLongHead];
  for (;;) {
    bool atEnd;
    {
      JAutoLock guard(asf->lock);
      // A dataSize of 0 means unknown, in which case the end shows itself through a failed head
      // read below.
      atEnd = asf->dataSize != 0 && position >= asf->dataSize;
      if (atEnd && !wentBack) asf->indexWhileReading = false;  // a whole pass: the index is complete
    }
    if (atEnd) {
      if (wentBack || !loop) return wentBack ? -1 : -2;
      rewind();
      wentBack = true;
      continue;
    }
    if (!readRecordHead(head)) {
      bool wasUnknown;
      {
        JAutoLock guard(asf->lock);
        wasUnknown = asf->dataSize == 0;
        // The position still points at the start of the record that could not be read, which makes
        // it the length of the data before it.
        if (wasUnknown) asf->dataSize = position;
      }
      if (!wasUnknown || wentBack) return -1;
      if (!loop) return -2;
      rewind();
      wentBack = true;
      continue;
    }
    const uint8_t* bytes = blockBuffer != nullptr ? blockBuffer : head;
    ASFByteReader in(bytes, asf->longRecords ? kLongHead : kShortHead);
    const uint64_t recordStart = position;
    int recordStream;
    uint32_t payload;
    uint32_t recordFlags;
    uint64_t recordTime;
    if (asf->longRecords) {
      const LongHead head = readLongHead(in);
      recordStream = head.stream;
      payload = head.payload;
      // The check has to come before frameCounters is used, as it vouches for the stream number
      // that indexes the array.
      if (!checkFrameSize(recordStream, payload)) return -1;
      tag = 0;
      position += uint64_t{payload} + kLongHead;
      recordFlags = head.flags;
      recordTime = head.time;
      keyFrame = head.keyFrame;
    } else {
      const uint32_t length = in.u32();
      recordStream = streamOfNumber(in.u16());
      const uint32_t recordTag = in.u32();
      // The length of a short record includes its 12-byte head, so testing it first keeps the
      // subtraction from wrapping. streamOfNumber may have returned 0, which must not reach
      // frameCounters.
      if (length < kShortHead || !checkFrameSize(recordStream, length - kShortHead)) return -1;
      payload = length - kShortHead;
      tag = recordTag;
      position += length;
      // Short records store neither flags nor time: the frame number stands in for the flags, and
      // the time follows from it.
      recordFlags = static_cast<uint32_t>(frameCounters[recordStream - 1] + 1);
      recordTime = computedTime(recordStream, recordFlags, true);
    }
    const uint32_t frame = static_cast<uint32_t>(frameCounters[recordStream - 1] + 1);
    if (computedTimes) recordTime = computedTime(recordStream, frame, true);
    // Position already counts the padding, although the actual skip waits for the next call.
    pendingSkip = alignmentAfter(position);
    position += pendingSkip;

    JAutoLock guard(asf->lock);
    if (asf->dataSize != 0 && position > asf->dataSize) {
      // The record runs past the data (cut short by a crash): the data end before it.
      position = asf->dataSize;
      // The next round sees position equal to dataSize and takes the normal end-of-data path. The
      // frame counter has not been advanced yet, so the dropped record is not counted.
      continue;
    }
    frameCounters[recordStream - 1] = static_cast<int32_t>(frame);
    if (asf->indexWhileReading) {
      const StreamInfo* d = fileInfo->stream(recordStream)->descriptor;
      const bool temporal = d != nullptr && d->type == kStreamTypeVideo && d->video.bmi.biCompression == fourCC("KVV2");
      keyFrame = temporal ? (recordFlags & 3) == 0 : true;
      // The entry keeps the record's start relative to the first record, which is the form that
      // positionAt expects when it adds dataStart.
      asf->addTimedEntry(recordStream, frame, recordStart | (keyFrame ? kKeyBit : 0), recordTime);
    }
    *stream = recordStream;
    *size = payload;
    if (flags != nullptr) *flags = recordFlags;
    // A time found in the timed index takes precedence over the one from the record.
    if (time != nullptr) *time = indexedTime(recordStream, frame, recordTime);
    return wentBack ? 1 : 0;
  }
}

// In direct-I/O mode the start of the payload is already in blockBuffer behind the 32-byte head.
// With blocks of 512 and a size of 1000, 480 bytes come from there and the other 520 from a
// 1024-byte aligned read. If the file ends early, the return value is the smaller number of bytes
// copied.
uint32_t ASFInput::read(void* buffer, uint32_t size) {
  if (blockBuffer == nullptr) return FileInput::read(buffer, size);
  const uint32_t block = info()->blockSize;
  auto* out = static_cast<uint8_t*>(buffer);
  if (uint64_t{size} + kLongHead <= block) {
    std::memcpy(out, blockBuffer + kLongHead, size);
    return size;
  }
  const uint32_t first = block - kLongHead;
  std::memcpy(out, blockBuffer + kLongHead, first);
  const uint32_t rest = size - first;
  const uint64_t rounded = roundUp(rest, block);
  AlignedBuffer temporary(static_cast<size_t>(rounded), block);
  if (temporary.data == nullptr) throw new JTextError("out of memory", kSource, 293);
  const size_t got = asfReadFully(*file, temporary.data, static_cast<size_t>(rounded));
  const uint32_t copied = got < rest ? static_cast<uint32_t>(got) : rest;
  std::memcpy(out + first, temporary.data, copied);
  return first + copied;
}

void ASFInput::skip(uint32_t size) {
  if (blockBuffer == nullptr) {
    FileInput::skip(size);
    return;
  }
  // The socket stands after the first block of the record, so a payload that fits in it needs no
  // move. For 1000 bytes and blocks of 512, the seek passes over 1024 bytes from the current
  // place.
  const uint32_t block = info()->blockSize;
  if (uint64_t{size} + kLongHead > block)
    file->seek64(static_cast<int64_t>(roundUp(size - (block - kLongHead), block)), 1);
}

uint32_t ASFInput::seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) {
  uint64_t recordPosition;
  {
    // The lock covers just the index lookup and is released before positionAt, which takes the
    // same lock itself.
    JAutoLock guard(fileInfo->lock);
    const StreamRecord* s = fileInfo->stream(stream);
    if (s == nullptr || s->index == nullptr) throw new JTextError("seek past end", kSource, 469);
    recordPosition = s->seekByFrame(frame, toKeyFrame);
  }
  return positionAt(recordPosition, frame, stream, time, flags);
}

uint32_t ASFInput::seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKeyFrame) {
  uint64_t recordPosition;
  uint32_t frame = 0;
  {
    JAutoLock guard(fileInfo->lock);
    const StreamRecord* s = fileInfo->stream(stream);
    if (s == nullptr || s->index == nullptr) throw new JTextError("seek past end", kSource, 577);
    if (s->indexKind == StreamRecord::kIndexTimed) {
      recordPosition = s->seekByTime(time, &frame, toKeyFrame);
    } else {
      const uint64_t start = info()->startTime.value;
      // A time before the start counts as 0, because the unsigned difference would wrap to a huge
      // frame number.
      const uint64_t since = time > start ? time - start : 0;
      // Inverse of computedTime: 1000 ms at a duration of 1/30 second gives 1000 * 30 / 1000 =
      // frame 30.
      frame = static_cast<uint32_t>(since * s->durationDenominator / (uint64_t{s->durationNumerator} * 1000));
      recordPosition = s->seekByFrame(frame, toKeyFrame);
    }
  }
  return positionAt(recordPosition, frame, stream, timeOut, flags);
}

// Reads the head at the target and brings the reader's state in line with it, so that the payload
// can be read next and readHeader can go on from there. Returns the payload length, or 0 when the
// head cannot be read or fails its check.
uint32_t ASFInput::positionAt(uint64_t recordPosition, uint32_t frame, int stream, uint64_t* time, uint32_t* flags) {
  ASFFileInfo* asf = info();
  pendingSkip = 0;
  moveTo(asf->dataStart + recordPosition);
  uint8_t head[kLongHead];
  if (!readRecordHead(head)) return 0;
  const uint8_t* bytes = blockBuffer != nullptr ? blockBuffer : head;
  ASFByteReader in(bytes, asf->longRecords ? kLongHead : kShortHead);
  uint32_t payload;
  uint32_t recordFlags;
  uint64_t recordTime;
  if (asf->longRecords) {
    const LongHead head = readLongHead(in);
    payload = head.payload;
    if (!checkFrameSize(head.stream, payload)) return 0;
    tag = 0;
    position = recordPosition + payload + kLongHead;
    recordFlags = head.flags;
    recordTime = head.time;
    keyFrame = head.keyFrame;
  } else {
    const uint32_t length = in.u32();
    in.u16();
    const uint32_t recordTag = in.u32();
    if (length < kShortHead || !checkFrameSize(stream, length - kShortHead)) return 0;
    payload = length - kShortHead;
    tag = recordTag;
    position = recordPosition + length;
    recordFlags = frame;
    recordTime = computedTime(stream, frame, false);
  }
  {
    JAutoLock guard(asf->lock);
    // readHeader adds 1 to this counter, so the stream's next record becomes frame + 1.
    frameCounters[stream - 1] = static_cast<int32_t>(frame);
    recordTime = indexedTime(stream, frame, recordTime);
    // The other streams jump too, so their counters are set to the frame that belongs to the same
    // time. Otherwise their next records would be numbered from where they stood before the seek.
    for (int other = 1; other <= asf->streamCount; ++other) {
      if (other == stream) continue;
      const StreamRecord* s = asf->stream(other);
      uint32_t otherFrame = 0;
      if (s->indexKind == StreamRecord::kIndexTimed && s->index != nullptr && s->frameCount != 0) {
        try {
          s->seekByTime(recordTime, &otherFrame, false);
        } catch (JError* error) {
          // Before the stream's first frame or past its last: nothing of it read yet, or all of it.
          delete error;
          // UINT32_MAX turns into -1 in the signed counter, the same value that rewind uses for
          // nothing read.
          otherFrame = recordTime < s->timedEntries()[0].time ? UINT32_MAX : s->frameCount - 1;
        }
      } else {
        const uint64_t start = asf->startTime.value;
        const uint64_t since = recordTime > start ? recordTime - start : 0;
        otherFrame = static_cast<uint32_t>(since * s->durationDenominator / (uint64_t{s->durationNumerator} * 1000));
      }
      frameCounters[other - 1] = static_cast<int32_t>(otherFrame);
    }
  }
  pendingSkip = alignmentAfter(position);
  position += pendingSkip;
  if (time != nullptr) *time = recordTime;
  if (flags != nullptr) *flags = recordFlags;
  return payload;
}
