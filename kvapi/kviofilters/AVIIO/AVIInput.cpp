// AVIInput.cpp - the walk over the movi chunks, looping, and positioning by frame number.
#include "kvapi/kviofilters/AVIIO/AVIInput.h"

#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"
#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kviofilters/AVIIO/AVIStreamChunk.h"
#include "kvapi/kviofilters/FileReadAhead.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Delivers the frames of an AVI file one chunk head at a time. readHeader and seekToIndex both
// leave moviPosition behind the chunk they report, and readChunkHead seeks there before it reads,
// so a caller may leave a payload unread. The frame counters number the chunks of each stream, and
// that number selects the index entry and gives the time.
constexpr char kSource[] = "kvapi/kviofilters/AVIIO/AVIInput";

}  // namespace

AVIInput::AVIInput(JFileSocket* socket, uint32_t kind) : FileInput(socket) {
  // The FileInfo must be set first: the counters need its stream count and the read-ahead its movi
  // start.
  setFileInfo(new AVIFileInfo(socket, kind, nullptr, kind != FileInfo::kKindRiff), false);
  allocateFrameCounters(fileInfo->streamCount);
  startReadAhead(info().moviStart);
}

AVIInput::AVIInput(JFileSocket* socket, AVIFileInfo* shared) : FileInput(socket, shared, true) {
  allocateFrameCounters(shared->streamCount);
  startReadAhead(shared->moviStart);
}

AVIFileInfo& AVIInput::info() const { return *static_cast<AVIFileInfo*>(fileInfo); }

// Multiplies before dividing, so rounding does not add up over the frames. With a duration of
// 100/3, frame 1 lies 33333 after the first time, or 33334 with roundUp. A zero denominator gives
// every frame the first time.
uint64_t AVIInput::frameTime(const StreamRecord& record, uint32_t frame, bool roundUp) const {
  const uint64_t denominator = record.durationDenominator;
  if (denominator == 0) return record.firstTime.value;
  const uint64_t scaled = uint64_t{frame} * record.durationNumerator * 1000;
  return record.firstTime.value + (scaled + (roundUp ? denominator - 1 : 0)) / denominator;
}

void AVIInput::passChunk(uint64_t chunkPosition, uint32_t size) {
  moviPosition = chunkPosition + sizeof(RiffChunkHeader) + size;
  padPossible = (size & 1) != 0;
}

bool AVIInput::readChunkHead(RiffChunkHeader& chunk) {
  const AVIFileInfo& avi = info();
  readAhead->seek(avi.moviStart + moviPosition);
  const bool whole = readAhead->read(&chunk, sizeof chunk) == sizeof chunk;
  // A chunk of 5 bytes at position 0 leaves moviPosition at 13. If a zero byte stands there, the
  // id is not plausible and the head is read again at 14.
  if (!padPossible || (whole && riffIdPlausible(chunk.id))) {
    if (whole) padPossible = false;
    return whole;
  }
  // After an odd size our writer goes on at once, other writers after a pad byte.
  if (avi.dataSize != 0 && moviPosition + 1 >= avi.dataSize) {  // a pad byte ends the data
    moviPosition = avi.dataSize;
    padPossible = false;
    return false;
  }
  readAhead->seek(avi.moviStart + moviPosition + 1);
  if (readAhead->read(&chunk, sizeof chunk) != sizeof chunk) return false;  // both looked at again next time
  ++moviPosition;
  padPossible = false;
  return true;
}

int AVIInput::readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  if (time) *time = 0;
  if (flags) *flags = 0;
  AVIFileInfo& avi = info();
  const uint64_t dataSize = avi.dataSize;
  const bool known = dataSize != 0;
  bool wrapped = false;
  for (;;) {
    bool ended = false;
    while (!ended && !(known && moviPosition >= dataSize)) {
      RiffChunkHeader chunk;
      if (!readChunkHead(chunk)) {
        // With a known size, a head that cannot be read before the end is an error; with an
        // unknown size it is the normal end.
        if (known && moviPosition < dataSize) return -1;
        ended = true;
        continue;
      }
      const uint64_t chunkPosition = avi.moviStart + moviPosition;
      if (chunk.id == kListId) {
      } else if (chunk.id == kListId) {
        moviPosition += sizeof(RiffListHeader);
      } else if (static_cast<int32_t>(chunk.size) < 0) {
        return -1;
      } else if (const AviChunkKind k = aviChunkKind(chunk.id); k.stream == 0 || k.stream > avi.streamCount) {
        passChunk(moviPosition, chunk.size);
      } else if (known && moviPosition + sizeof chunk + chunk.size > dataSize) {
        // With 1000 data bytes, a chunk of 100 at position 900 would end at 1008, so the data ends
        // here.
        ended = true;
      } else {
        if (!checkFrameSize(k.stream, chunk.size)) return -1;
        passChunk(moviPosition, chunk.size);
        // Counters restart at -1, so the first chunk of a stream becomes frame 0.
        const uint32_t n = static_cast<uint32_t>(++frameCounters[k.stream - 1]);
        StreamRecord& record = avi.streams[k.stream - 1];
        {
          JAutoLock guard(avi.lock);
          if (avi.indexWhileReading) avi.addPositionEntry(k.stream, n, chunkPosition);
        }
        if (stream) *stream = k.stream;
        if (size) *size = chunk.size;
        if (flags) *flags = n;
        if (time) *time = frameTime(record, n, false);
        return wrapped ? 1 : 0;
      }
    }
    {
      JAutoLock guard(avi.lock);
      // The index has now seen the data up to its end; a further pass must not add the same chunks
      // again.
      avi.indexWhileReading = false;
    }
    // One return to the start per call: without the test of wrapped, a file with no usable frame
    // would loop forever.
    if (!loop || wrapped) return -2;
    moviPosition = 0;
    padPossible = false;
    for (int i = 0; i < avi.streamCount; ++i) frameCounters[i] = -1;
    wrapped = true;
  }
}

uint32_t AVIInput::seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame) {
  AVIFileInfo& avi = info();
  uint64_t position;
  {
    JAutoLock guard(avi.lock);
    const StreamRecord* record = avi.stream(stream);
    if (record == nullptr || record->index == nullptr) throw new JTextError("seek past end", kSource, __LINE__);
    position = record->seekByFrame(frame, toKeyFrame);
  }
  // Also keeps the subtraction below from wrapping. Each return of 0 up to the chunk test leaves
  // moviPosition and the counters as they were.
  if (position < avi.moviStart) return 0;
  RiffChunkHeader chunk;
  readAhead->seek(position);
  if (readAhead->read(&chunk, sizeof chunk) != sizeof chunk || aviChunkKind(chunk.id).stream != stream ||
      !checkFrameSize(stream, chunk.size))
    return 0;
  passChunk(position - avi.moviStart, chunk.size);
  frameCounters[stream - 1] = static_cast<int32_t>(frame);
  if (time) *time = frameTime(avi.streams[stream - 1], frame, true);
  if (flags) *flags = frame;
  return chunk.size;
}
