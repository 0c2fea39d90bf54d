// MultiFileInput.cpp - file switching, stream checks and gap filling over FileInput readers.
#include "kvapi/kviofilters/MultiFileInput.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

// Presents several files as one run of samples, steered by `reader` and `gapMode`. seekToTime
// opens the file for a time or starts a gap; readHeader announces fillers until gapTime reaches
// gapEnd, then samples of the reader, and calls switchFiles when the reader is done. During a gap
// the next file, if there is one, already waits in `reader`. In a gap, read and skip are what move
// the time on, so announcing twice gives the same filler. The table keeps its own descriptors,
// with which checkNewFile compares a newly opened file.
constexpr const char* kSource = "kvapi/kviofilters/MultiFileInput";
constexpr uint32_t kCodecKvv2 = fourCC("KVV2");
constexpr uint32_t kStandard625 = 0x1000;
constexpr uint32_t kStandard525 = 0x2000;

void logAt(int level, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logAt(int level, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, kSource, line, "MultiFileInput", nullptr);
}

bool isVideo(const StreamInfo* info) { return info != nullptr && info->type == kStreamTypeVideo; }
bool isTemporalVideo(const StreamInfo* info) { return isVideo(info) && info->video.bmi.biCompression != kCodecKvv1; }
// The 625-line bit wins when both bits are set; with neither set the answer is false.
bool is525Lines(const StreamInfo* info) {
  return (info->video.videoFormat & kStandard625) == 0 && (info->video.videoFormat & kStandard525) != 0;
}

// ceil(numerator x position x 1000 / denominator); 0 for a stream without a duration.
uint64_t positionTime(uint32_t numerator, uint32_t denominator, uint64_t position) {
  if (denominator == 0) return 0;
  const uint64_t scaled = uint64_t{numerator} * position * 1000;
  // Rounds up so that seekToTime, which rounds down, maps the time back to the same sample: at
  // 1001/30 ms, sample 1 gets 33367, which divides back to 1, while 33366 would give 0.
  return (scaled + denominator - 1) / denominator;
}

}  // namespace

MultiFileInput::MultiFileInput(FileSequence* fileSequence, FileInfo* first, MultiFileInputListener* inputListener)
    : sequence(fileSequence), seekByTime(true), listener(inputListener) {
  buildTable(first);
}

MultiFileInput::MultiFileInput(FileInput* input, bool byTime, MultiFileInputListener* inputListener)
    : reader(input), seekByTime(byTime), listener(inputListener) {
  buildTable(input->getFileInfo());
}

MultiFileInput::~MultiFileInput() {
  freeTable();
  delete reader;
}

void MultiFileInput::freeTable() {
  for (StreamEntry& e : table) std::free(e.info);
  table.clear();
}

void MultiFileInput::buildTable(FileInfo* info) {
  count = info->streamCount;
  audioStream = info->audioStream;
  videoStream = info->videoStream;
  freeTable();
  maxGap = 1000000;
  for (int32_t n = 1; n <= count; ++n) {
    StreamEntry e{nullptr, 0, 0};
    const StreamRecord* record = info->stream(n);
    if (record != nullptr && record->descriptor != nullptr) {
      // Copied because the table outlives the file, whose FileInfo may go with its reader.
      e.info = StreamInfo::duplicate(record->descriptor);
      StreamInfo::frameDuration(e.info, &e.numerator, &e.denominator);
      if (e.denominator != 0) {
        // Twice the frame duration in microseconds. At 1001/30 ms this is 66733 and the limit
        // stays at one second; at 2000/1 ms it is 4000000 and raises the limit to four seconds.
        const uint64_t twice = static_cast<uint32_t>(e.numerator * 2000u) / e.denominator;
        if (twice > maxGap) maxGap = twice;
      }
    }
    // Added even without a descriptor, so that stream n stays at index n - 1.
    table.push_back(e);
  }
}

const StreamInfo* MultiFileInput::streamInfo(int32_t stream) const {
  if (stream < 1 || stream > count) return nullptr;
  return table[stream - 1].info;
}

const MultiFileInput::StreamEntry& MultiFileInput::entry(int32_t stream) const {
  if (stream < 1 || stream > count) throw new JTextError("Unknown stream number", kSource, __LINE__);
  return table[stream - 1];
}

void MultiFileInput::frameDuration(int32_t stream, uint32_t* numerator, uint32_t* denominator) const {
  if (stream == 0) stream = videoStream != 0 ? videoStream : audioStream != 0 ? audioStream : 1;
  const StreamEntry& e = entry(stream);
  *numerator = e.numerator;
  *denominator = e.denominator;
}

bool MultiFileInput::isKeyFrame() const {
  // Temporal fillers run in groups of four: counts 0, 4 and 8 are key samples, those between are
  // not. currentFiller picks its slot by this same answer.
  if (gapMode) return !gapTemporal || fillerCount % 4 == 0;
  return reader == nullptr || reader->isKeyFrame();
}

// ---- stream checks ----

void MultiFileInput::compareStreams(FileInfo* info) const {
  if (info->streamCount != count) throw new JTextError("Incompatible file: differing stream count", kSource, __LINE__);
  if (info->audioStream != audioStream)
    throw new JTextError("Incompatible file: differing audio stream number", kSource, __LINE__);
  if (info->videoStream != videoStream)
    throw new JTextError("Incompatible file: differing video stream number", kSource, __LINE__);
  // Compares the types of all streams before any details, so a type error in stream 2 is raised
  // ahead of a detail mismatch in stream 1. checkNewFile decides by the first error it gets.
  for (bool typeOnly : {true, false}) {
    for (int32_t n = 1; n <= count; ++n) {
      const StreamInfo* stored = table[n - 1].info;
      if (stored == nullptr) continue;
      const StreamRecord* record = info->stream(n);
      if (record == nullptr || record->descriptor == nullptr)
        throw new JTextError(kSource, __LINE__, "Incompatible file: stream %d has no descriptor", n);
      try {
        stored->checkCompatible(record->descriptor, typeOnly);
      } catch (JError* error) {
        char text[1024];
        error->describe(text, sizeof text);
        delete error;
        // The word "mismatch" matters: checkNewFile searches the text for it.
        throw new JTextError(kSource, __LINE__, "Incompatible file: stream %d mismatch: %s", n, text);
      }
    }
  }
}

void MultiFileInput::checkNewFile(FileInput* input) {
  FileInfo* info = input->getFileInfo();
  try {
    compareStreams(info);
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    // The decision rests on the wording of the errors, so rewording them changes which files are
    // accepted. A different stream count or number does not contain "mismatch" and is refused.
    const bool followable = std::strstr(text, "mismatch") != nullptr && std::strstr(text, "differing type") == nullptr;
    if (!followable || listener == nullptr) throw error;
    delete error;
    // Rebuilt before the listener is told, so that it sees the new streams. Pointers obtained
    // earlier from streamInfo are freed by this.
    buildTable(info);
    listener->streamsChanged();
  }
}

// ---- gaps ----

void MultiFileInput::startGap(int32_t stream, uint64_t at) {
  const StreamEntry& e = entry(stream);
  stepNumerator = uint64_t{e.numerator} * 1000;
  stepDenominator = e.denominator;
  const StreamInfo* info = e.info;
  // Leaves gapMode false, which is how both callers learn that no filler can be made for this
  // stream. It also keeps a zero denominator away from the divisions below and in advanceGap.
  if (info == nullptr || stepDenominator == 0 || (info->type != kStreamTypeVideo && info->type != kStreamTypeAudio))
    return;
  gapMode = true;
  if (info->type == kStreamTypeVideo) {
    gapVideo = true;
    gapTemporal = isTemporalVideo(info);
    const bool lines525 = is525Lines(info);
    fieldCode = lines525 ? 0x41 : 0x40;
    // True for samples of up to 20 whole milliseconds, such as 20/1, but not 40/1. read then adds
    // the low bit of the filler count, so a code of 0x40 goes 0x40, 0x41, 0x40.
    fieldsAlternate = !gapTemporal && e.numerator / e.denominator <= 20;
    keySlot = keyGapFiller(lines525);
    otherSlot = gapTemporal ? temporalGapFiller(lines525) : GapFiller{nullptr, 0};
  } else {
    gapVideo = false;
    gapTemporal = false;
    fieldsAlternate = false;
    // Bytes per second become bits per second: 8000 gives 64000.
    keySlot = silentGapFiller(info->audio.wfx.nAvgBytesPerSec * 8);
    otherSlot = GapFiller{nullptr, 0};
  }
  gapTime = gapStart = at;
  fillerCount = 0;
  // The gap lasts until the waiting file's first sample, or without a file until the next seek.
  gapEnd = reader != nullptr ? start.value : UINT64_MAX;
}

const GapFiller& MultiFileInput::currentFiller() const { return isKeyFrame() ? keySlot : otherSlot; }

void MultiFileInput::announceFiller(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time,
                                    uint32_t* flags) const {
  *stream = wanted;
  *size = currentFiller().size;
  if (time != nullptr) *time = gapTime;
  if (flags != nullptr) *flags = fillerCount;
}

bool MultiFileInput::fillerFits(const char* operation, uint32_t size) const {
  const GapFiller& filler = currentFiller();
  if (filler.data != nullptr && filler.size == size) return true;
  logAt(11, __LINE__,
        "Unexpected behaviour in MultiFileInput::%s (source buffer = 0x%p, expected size = %d, passed size = %d)\n",
        operation, static_cast<const void*>(filler.data), static_cast<int>(filler.size), static_cast<int>(size));
  return false;
}

void MultiFileInput::advanceGap() {
  ++fillerCount;
  // Computed from the start of the gap, not added up, so rounding does not build up: three steps
  // of 1001/30 ms give 100100 microseconds, where three rounded steps of 33366 would give 100098.
  gapTime = gapStart + stepNumerator * fillerCount / stepDenominator;
}

// ---- times ----

uint64_t MultiFileInput::counterTime(int32_t stream) const {
  const StreamEntry& e = entry(stream);
  const int32_t position = reader->frameCounter(stream);
  // A negative counter is taken as sample 0.
  return positionTime(e.numerator, e.denominator, position < 0 ? 0 : static_cast<uint64_t>(position));
}

uint64_t MultiFileInput::sampleTime(int32_t stream, uint64_t readerTime) const {
  return seekByTime ? readerTime : counterTime(stream);
}

void MultiFileInput::closeReader() {
  delete reader;
  reader = nullptr;
}

// ---- reading ----

uint32_t MultiFileInput::seekToTime(int32_t stream, uint64_t time, uint64_t* timeOut, uint32_t* flagsOut) {
  gapMode = false;
  try {
    const StreamEntry& e = entry(stream);
    if (sequence != nullptr && (reader == nullptr || time < start.value || time > end.value)) {
      closeReader();
      reader = sequence->openAt(JTime(time), start, end, true);
      if (reader != nullptr) checkNewFile(reader);
      // The file opened may begin after the wanted time; it then stays open while fillers cover
      // the time up to its start.
      if (reader == nullptr || time < start.value) {
        startGap(stream, time);
        if (timeOut != nullptr) *timeOut = gapTime;
        if (flagsOut != nullptr) *flagsOut = 0;
        return gapMode ? currentFiller().size : 0;
      }
    }
    uint32_t size;
    if (seekByTime) {
      size = reader->seekToTime(stream, time, timeOut, flagsOut, true);
    } else {
      const uint64_t perSample = uint64_t{e.numerator} * 1000;
      // Rounds down to the sample being shown at `time`: at 40/1 ms, 100000 microseconds gives
      // sample 2.
      const uint64_t sample = perSample == 0 ? 0 : time * e.denominator / perSample;
      size = reader->seekToIndex(stream, static_cast<uint32_t>(sample), nullptr, flagsOut, true);
      if (timeOut != nullptr) *timeOut = counterTime(stream);
    }
    if (size > kMaxSampleSize) throw new JTextError("bogus data", kSource, __LINE__);
    return size;
  } catch (JError* error) {
    logCaughtError(*error, kSource, __LINE__);
    if (sequence != nullptr) {
      const FileInfo* info = reader != nullptr ? reader->getFileInfo() : nullptr;
      // The name is logged before closeReader, because the FileInfo is reached through the reader.
      logAt(11, __LINE__, "Unexpected behaviour in MultiFileInput::seekToTime for file '%s'\r\n",
            info != nullptr ? info->fileName() : "<FileInfo null pointer>");
      closeReader();
    }
    throw error;
  }
}

int32_t MultiFileInput::readHeader(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  if (gapMode) {
    // A filler due exactly at the file's first time is dropped in favour of the real sample.
    if (gapTime < gapEnd) {
      announceFiller(wanted, stream, size, time, flags);
      return 0;
    }
    gapMode = false;
  }
  if (reader != nullptr) {
    int32_t got = 0;
    uint32_t bytes = 0;
    uint64_t at = 0;
    uint32_t word = 0;
    const int32_t result = reader->readHeader(&got, &bytes, &at, &word);
    if (result >= 0) {
      if (got < 1 || got > count || bytes > kMaxSampleSize) return -1;
      // In sequence mode a sample past the file's end time, or a reader that went back to its
      // start, means that this file is done; the announced sample is dropped and the next file is
      // opened.
      if (sequence == nullptr || (at <= end.value && result != 1)) {
        *stream = got;
        *size = bytes;
        if (time != nullptr) *time = sampleTime(got, at);
        if (flags != nullptr) *flags = word;
        return result;
      }
    }
  }
  if (sequence == nullptr) return -1;
  return switchFiles(wanted, stream, size, time, flags);
}

int32_t MultiFileInput::switchFiles(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time, uint32_t* flags) {
  try {
    closeReader();
    // Taken before openAt, which sets `start` and `end` anew for the file it opens.
    const uint64_t next = end.value + 1;
    reader = sequence->openAt(JTime(next), start, end, true);
    // A hole shorter than maxGap gets no fillers; the next file simply follows on.
    if (reader == nullptr || start.value >= next + maxGap) {
      const StreamEntry& e = entry(wanted);
      const uint64_t duration = e.denominator == 0 ? 0 : uint64_t{e.numerator} * 1000 / e.denominator;
      // Puts the first filler one frame duration after the old end: with an end of 1000000 and 40
      // ms frames, `next` is 1000001 and the gap starts at 1040000.
      startGap(wanted, next + duration - 1);
      if (gapMode) {
        announceFiller(wanted, stream, size, time, flags);
        return 0;
      }
      if (reader == nullptr) return -1;
    }
    checkNewFile(reader);
    uint64_t at = 0;
    uint32_t word = 0;
    // Starts at the later of the two times, so that a file overlapping the previous one does not
    // repeat its span. The last argument is false to avoid being moved back to an earlier key
    // sample.
    const uint32_t bytes = reader->seekToTime(wanted, next > start.value ? next : start.value, &at, &word, false);
    if (bytes > kMaxSampleSize) return -1;
    *stream = wanted;
    *size = bytes;
    if (time != nullptr) *time = sampleTime(wanted, at);
    if (flags != nullptr) *flags = word;
    return 0;
  } catch (JError* error) {
    // A file that cannot be taken on is not read from either.
    logCatch(error, kSource, __LINE__);
    closeReader();
    return -1;
  }
}

int32_t MultiFileInput::read(void* buffer, uint32_t size) {
  if (!gapMode) {
    if (referencePending) {
      std::memcpy(buffer, reference.data, reference.size);
      // Clears bytes 4 to 7, where temporal fillers carry their count, so the frame reads as
      // number 0. The reader is not touched by this delivery.
      std::memset(static_cast<uint8_t*>(buffer) + 4, 0, 4);
      referencePending = false;
      return static_cast<int32_t>(reference.size);
    }
    if (reader == nullptr) return -1;
    return static_cast<int32_t>(reader->read(buffer, size));
  }
  if (!fillerFits("read", size)) return -1;
  const GapFiller& filler = currentFiller();
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::memcpy(bytes, filler.data, filler.size);
  if (gapVideo) {
    if (gapTemporal) {
      // The filler data is the same for each sample of its slot, so the running count is written
      // into the caller's copy.
      std::memcpy(bytes + 4, &fillerCount, 4);
    } else {
      bytes[7] = static_cast<uint8_t>(fieldCode + (fieldsAlternate ? (fillerCount & 1) : 0));
    }
  }
  // Comes after the patching, which needs the old count. `filler` still refers to the slot just
  // delivered, so the size returned below is the right one.
  advanceGap();
  return static_cast<int32_t>(filler.size);
}

void MultiFileInput::skip(uint32_t size) {
  if (!gapMode) {
    if (reader != nullptr) reader->skip(size);
    return;
  }
  // Moves the gap on just as read does; with a wrong size the same filler stays announced.
  if (fillerFits("skip", size)) advanceGap();
}

void MultiFileInput::primeReferenceFrame(int32_t stream) {
  // Drops a frame armed earlier, so that a stream which does not qualify leaves nothing pending.
  referencePending = false;
  const StreamInfo* info = streamInfo(stream);
  if (!isVideo(info) || info->video.bmi.biCompression != kCodecKvv2) return;
  const uint32_t format = info->video.videoFormat;
  if ((format & kStandard625) != 0) {
    reference = keyGapFiller(false);
  } else if ((format & kStandard525) != 0) {
    reference = keyGapFiller(true);
  } else {
    return;
  }
  referencePending = true;
}
