// ArchiveUnitFrames.cpp - what a replay of a unit needs: the file to open at an instant, the
// largest frame duration and the largest frame size.
#include <cinttypes>
#include <string>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "platform/win32.h"

namespace {

// Serves a replay by going from a time to a slice, through recoverFile to the slice's file
// information, and from there to a reader or to stream figures. File information from recoverFile
// is a counted reference that has to be released on each way out, whereas the current file is only
// borrowed. Largest frame sizes come from the registry if set there, else from stream indexes,
// averages or fixed defaults.
constexpr const char* kSource = "kvapi/kvarchiveutils/ArchiveUnit";
constexpr const char* kContext = "ArchiveUnit";
constexpr uint32_t kAllAccess = 0xF003F;
constexpr int32_t kDefaultVideoFrameSize = 131040;
constexpr int32_t kDefaultAudioFrameSize = 16384;

// The non-zero registry setting, or 0.
int32_t configuredMaxFrameSize() {
  try {
    JSystemRegistryKey key;
    uint32_t value = 0;
    if (key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", kAllAccess, true) &&
        key.getDWORD("MaxFrameSizeSVCFileReplay", &value))
      return static_cast<int32_t>(value);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  return 0;
}

struct Candidate {
  uint64_t rate = 0;
  const Slice* slice = nullptr;
};

}  // namespace

FileInput* ArchiveUnit::openFile(const JTime& t, JTime& start, JTime& end, int32_t mode) {
  JAutoLock guard(lock);
  const Slice* slice = nullptr;
  auto found = slices.find(TimeSpan(t, t));
  if (found == slices.end() && (mode == 1 || mode == 2)) {
    // lower_bound gives the first slice after t, which is mode 1's answer; mode 2 steps back one,
    // or to end() when nothing is earlier. With slices 10-20 and 30-40 and t = 25, mode 1 takes
    // 30-40 and mode 2 takes 10-20.
    found = slices.lower_bound(TimeSpan(t, t));
    if (mode == 2) found = found == slices.begin() ? slices.end() : std::prev(found);
  }
  if (found != slices.end()) slice = found->second;

  FileInfo* info = nullptr;
  bool release = false;
  if (slice) {
    start = slice->getSpan().m_startDate;
    end = slice->getSpan().m_endDate;
    info = recoverFile(slice->getPath(), nullptr, nullptr, nullptr, nullptr, JTime(0));
    if (!info) return nullptr;
    release = true;
  } else {
    const StreamRecord* stream = currentFile ? currentFile->stream(1) : nullptr;
    if (!stream) return nullptr;
    // Mode 1 accepts a t before the current file's first time and mode 2 one after its last;
    // otherwise t has to lie within the times of stream 1.
    if (t.value < stream->firstTime.value && mode != 1) return nullptr;
    if (t.value > stream->lastTime.value && mode != 2) return nullptr;
    start = stream->firstTime;
    end = stream->lastTime;
    info = currentFile;
  }
  FileInput* reader = nullptr;
  try {
    reader = info->openInput();
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  // Reached after a failed open too, since the catch above leaves reader null. The unit keeps its
  // own reference on currentFile.
  if (release) info->release();
  return reader;
}

FileInfo* ArchiveUnit::getReferenceFileInfo(bool& release) {
  JAutoLock guard(lock);
  release = false;
  if (slices.empty()) return currentFile;
  // Tries the oldest slice first and moves on when a file cannot be recovered. If all fail the
  // answer is null, even with a current file set.
  for (const auto& entry : slices) {
    if (!entry.second) continue;
    if (FileInfo* info = recoverFile(entry.second->getPath(), nullptr, nullptr, nullptr, nullptr, JTime(0))) {
      release = true;
      return info;
    }
  }
  return nullptr;
}

uint64_t ArchiveUnit::getMaxFrameDuration() {
  bool release = false;
  FileInfo* info = getReferenceFileInfo(release);
  if (!info) return 0;
  uint32_t longest = 0;
  for (int n = 1; n <= info->streamCount; ++n) {
    const StreamRecord* stream = info->stream(n);
    if (!stream) continue;
    if (stream->durationDenominator == 0) {
      const char* path = info->fileName();
      logArchive(9, kSource, __LINE__, kContext,
                 "ArchiveUnit::getMaxFrameDuration encountered a stream with null duration denominator: %s @ %d (%s).",
                 sourceName.c_str(), static_cast<int>(frameRate), *path ? path : "<unknown file path>");
      continue;
    }
    // Integer arithmetic that rounds down: numerator 1001 and denominator 30 give 1001000 / 30 =
    // 33366.
    const uint32_t duration = stream->durationNumerator * 1000u / stream->durationDenominator;
    if (duration > longest) longest = duration;
  }
  if (release) info->release();
  return longest;
}

int32_t ArchiveUnit::estimateMaxFrameSize(const JTime& t) {
  if (const int32_t configured = configuredMaxFrameSize()) return configured;
  JAutoLock guard(lock);
  Candidate ranked[3];
  const Slice* atInstant = nullptr;
  const TimeSpan instant(t, t);
  for (const auto& [span, slice] : slices) {
    if (!slice || span.m_startDate.value >= span.m_endDate.value) continue;
    if (span.overlaps(instant)) {
      // Kept out of the ranking because this slice is measured below whatever its rate.
      atInstant = slice;
      continue;
    }
    // Whole seconds only, so 2.9 s counts as 2, and a slice shorter than one second is skipped
    // because the rate below would divide by zero.
    const uint64_t seconds = (span.m_endDate.value - span.m_startDate.value) / 1000000;
    if (seconds == 0) {
      logArchive(9, kSource, __LINE__, kContext,
                 "ArchiveUnit::estimateMaxFrameSize encountered a file with null duration: %s.",
                 slice->getPath().c_str());
      continue;
    }
    const uint64_t rate = slice->getSize() / seconds;
    // Inserts into a list kept in falling order; lower entries move down and the last drops out.
    // Rates 500, 900, 700 end as 900, 700, 500. A rate of 0 enters no slot, and an equal rate goes
    // behind the earlier one.
    for (int k = 0; k < 3; ++k) {
      if (rate <= ranked[k].rate) continue;
      for (int m = 2; m > k; --m) ranked[m] = ranked[m - 1];
      ranked[k] = Candidate{rate, slice};
      break;
    }
  }
  const Slice* candidates[4] = {ranked[0].slice, ranked[1].slice, ranked[2].slice, atInstant};
  int32_t largest = 0;
  for (const Slice* slice : candidates) {
    if (!slice) continue;
    FileInfo* info = recoverFile(slice->getPath(), nullptr, nullptr, nullptr, nullptr, JTime(0));
    if (!info) {
      logArchive(9, kSource, __LINE__, kContext, "Could not retrieve FileInfo from path: %s.",
                 slice->getPath().c_str());
      continue;
    }
    StreamRecord* stream = info->stream(1);
    if (!stream) {
      logArchive(9, kSource, __LINE__, kContext, "Could not retrieve FileStreamInfo from path: %s.",
                 slice->getPath().c_str());
      info->release();
      continue;
    }
    int32_t size = 0;
    try {
      updateMaxBufferSize(fileType, info, stream, size);
    } catch (...) {
      info->release();
      throw;
    }
    if (size > largest) largest = size;
    info->release();
  }
  return largest;
}

void ArchiveUnit::updateMaxBufferSize(int32_t fileType, FileInfo* info, StreamRecord* stream, int32_t& size) {
  switch (fileType) {
    case 0: throw new JTextError("Bad archive unit type", kSource, __LINE__);
    case 1:
    case 3:
      if (!computeMaxFrameSizeFromIndex(info, stream, size)) {
        // size is also an input: a non-zero value from the caller is kept and only 0 becomes the
        // default.
        if (size == 0) size = kDefaultVideoFrameSize;
        logArchive(9, kSource, __LINE__, nullptr,
                   "ArchiveServer::updateMaxBufferSize: could not get current MaxBufSize QOS contract may be "
                   "inadequate using: %d.",
                   size);
      }
      break;
    case 2:
      size = kDefaultAudioFrameSize;
      if (!computeMaxFrameSizeFromIndex(info, stream, size)) {
        if (const StreamAudioPart* audio = info->audioFormat()) {
          // Bytes to bits per second: 16000 * 8 = 128000 selects the silent frame.
          const int32_t bitrate = static_cast<int32_t>(audio->wfx.nAvgBytesPerSec * 8u);
          if (const JMP3SilentFrame* frame = JMP3::silentFrame(bitrate)) size = frame->length;
        }
      }
      // The index computation can succeed with 0, for instance when the average rounds down, and
      // has then overwritten the default set above.
      if (size == 0) size = kDefaultAudioFrameSize;
      break;
    default: break;
  }
}

bool ArchiveUnit::computeMaxFrameSizeFromIndex(FileInfo* info, StreamRecord* stream, int32_t& size) {
  if (stream->indexKind == StreamRecord::kIndexTimed && stream->index && stream->frameCount >= 2) {
    uint64_t largest = 0;
    // A frame's size is the distance to the next offset, so the last frame is not measured.
    // Offsets 0, 5000 and 6200 give steps 5000 and 1200, and size 5000.
    for (uint32_t i = 1; i < stream->frameCount; ++i) {
      // Bit 63 marks a key frame and is no part of the offset.
      const uint64_t step = (stream->entryPosition(i) & ~StreamRecord::kKeyFrameBit) -
                            (stream->entryPosition(i - 1) & ~StreamRecord::kKeyFrameBit);
      if (step > largest) largest = step;
    }
    size = static_cast<int32_t>(static_cast<uint32_t>(largest));
    return true;
  }
  if (stream->frameCount != 0 && info->dataSize != 0) {
    // Only an average, so single frames can be larger: 600000 bytes in 300 frames give 2000.
    size = static_cast<int32_t>(static_cast<uint32_t>(info->dataSize / stream->frameCount));
    return true;
  }
  return false;
}
