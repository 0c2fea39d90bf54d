// SliceRecovery.cpp - checking a slice file's timing, repairing its index and renaming it after
// its content.
#include <cinttypes>
#include <string>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/ArchiveProgress.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/PathSplit.h"

namespace {

// Checks whether a slice file's stream times are usable, repairs its index if not, and renames the
// file after its start, end and size. recoverFile drives the steps: fetch the file information,
// repair and check again, read the times of stream 1, get the size, rename, then fetch the
// information under the new name. Each failure is logged and answered with null. On success the
// caller receives the file information still held.
constexpr const char* kSource = "kvapi/kvarchiveutils/ArchiveUnit";

// The caller passes its own line number, so the log points to the catch that handled the error and
// not to this helper.
std::string caughtText(JError* error, int line) { return catchErrorText(error, kSource, line); }

// The start encoded in an MP3 slice's own name plus one second, or 0.
JTime startFromMp3Name(const std::string& path) {
  const size_t separator = path.rfind('\\');
  JTime start;
  // The length test guarantees that the date at offset 0 and the time at offset 9 of the name can
  // be cut out. Only the start is parsed; the end and size are not looked at.
  if (separator != std::string::npos && path.size() - separator - 1 >= 60 &&
      ArchiveUnit::parseDateTime(path.substr(separator + 1, 8), path.substr(separator + 10, 12), start))
    return JTime(start.value + 1000000);
  logArchive(11, kSource, __LINE__, nullptr, "Could not recover start date from mp3 filename: %s\n", path.c_str());
  return JTime(0);
}

// Errors stop here, so that a failed move back does not replace the failure that caused it.
void moveBack(const std::string& from, const std::string& to) {
  try {
    moveFile(from.c_str(), to.c_str(), true);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
}

}  // namespace

bool ArchiveUnit::needsRepair(FileInfo* info) {
  if (!info) return false;
  if (info->indexing) return true;
  // Streams are numbered from 1, so the last one is streamCount itself.
  for (int n = 1; n <= info->streamCount; ++n) {
    const StreamRecord* stream = info->stream(n);
    if (!stream) {
      logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve stream information for stream %d from %s\n", n,
                 info->fileName());
      return true;
    }
    const uint64_t first = stream->firstTime.value;
    const uint64_t last = stream->lastTime.value;
    // 0 and UINT64_MAX both count as times not set. Equal first and last times are accepted, as a
    // stream with a single frame has them.
    if (first == 0 || last == 0 || first == UINT64_MAX || last == UINT64_MAX || first > last) return true;
  }
  return false;
}

FileInfo* ArchiveUnit::recoverFile(const std::string& path, JTime* start, JTime* end, uint64_t* size,
                                   ArchiveProgress* progress, const JTime& startHint) {
  FileInfo* info = nullptr;
  try {
    info = FileInfo::get(path.c_str());
  } catch (JError* error) {
    const std::string text = caughtText(error, __LINE__);
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the file information from cache for %s: %s\n",
               path.c_str(), text.c_str());
    return nullptr;
  }
  if (!info) {
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the file information from cache for %s\n",
               path.c_str());
    return nullptr;
  }
  // A nonzero hint forces a repair even when the index looks good, because the start time itself
  // is to be changed.
  if (startHint.value != 0 || needsRepair(info)) {
    JTime repairStart = startHint;
    // The name is consulted only for MP3 files and only without a hint, so a start given by the
    // caller takes precedence.
    if (repairStart.value == 0 && dynamic_cast<MP3FileInfo*>(info)) repairStart = startFromMp3Name(path);
    try {
      info->repair(true, progress, repairStart);
    } catch (JError* error) {
      const std::string text = caughtText(error, __LINE__);
      info->release();
      logArchive(11, kSource, __LINE__, nullptr, "Could not fix the index of %s: %s\n", path.c_str(), text.c_str());
      return nullptr;
    }
    // A repair can return without an error and still leave unusable times, so the same test
    // decides again.
    if (needsRepair(info)) {
      info->release();
      logArchive(11, kSource, __LINE__, nullptr, "Could not fix the index of %s\n", path.c_str());
      return nullptr;
    }
  }
  const StreamRecord* stream = info->stream(1);
  if (!stream) {
    info->release();
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the stream information from %s\n", path.c_str());
    return nullptr;
  }
  JTime first = stream->firstTime;
  JTime last = stream->lastTime;
  // One frame has no duration, so the end is moved one microsecond on: 5000 to 5000 becomes 5000
  // to 5001.
  if (first.value == last.value && stream->frameCount == 1) last = JTime(first.value + 1);

  std::string directory;
  std::string name;
  splitPath(path, directory, name, true);
  uint64_t bytes = 0;
  try {
    getFileInfoByName(path.c_str(), nullptr, &bytes, nullptr, nullptr, nullptr);
  } catch (JError* error) {
    const std::string text = caughtText(error, __LINE__);
    info->release();
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the size of %s: %s\n", path.c_str(), text.c_str());
    return nullptr;
  }
  // Filled before the rename, so these can be set even when the answer is null.
  if (start) *start = first;
  if (end) *end = last;
  if (size) *size = bytes;

  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string newPath = directory + computeFileName(extension, first, last, bytes);
  // The name already matches the content; the information fetched at the start goes to the caller
  // unreleased.
  if (newPath == path) return info;

  // The entry under the old path has to leave the cache before the file moves. From here on info
  // is not used, not even on the failure paths.
  FileInfo::uncache(info, true);
  try {
    moveFile(path.c_str(), newPath.c_str(), true);
  } catch (JError* error) {
    const std::string text = caughtText(error, __LINE__);
    logArchive(11, kSource, __LINE__, nullptr, "Could not rename %s: %s\n", path.c_str(), text.c_str());
    return nullptr;
  }
  FileInfo* renamed = nullptr;
  try {
    renamed = FileInfo::get(newPath.c_str());
  } catch (JError* error) {
    const std::string text = caughtText(error, __LINE__);
    // Without its file information the renamed file is of no use to the caller, so it gets back
    // the name the caller knows.
    moveBack(newPath, path);
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the file information from cache for %s: %s\n",
               path.c_str(), text.c_str());
    return nullptr;
  }
  if (!renamed) {
    moveBack(newPath, path);
    logArchive(11, kSource, __LINE__, nullptr, "Could not retrieve the file information from cache for %s\n",
               path.c_str());
    return nullptr;
  }
  logArchive(11, kSource, __LINE__, nullptr, "File has been renamed according to its content (old: %s  new: %s)\n",
             path.c_str(), newPath.c_str());
  // After a rename the path passed in no longer names the file, so callers must go on with the
  // returned information.
  return renamed;
}
