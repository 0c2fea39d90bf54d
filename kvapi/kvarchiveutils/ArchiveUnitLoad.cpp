// ArchiveUnitLoad.cpp - loading an archive folder: slices from parsed names, repair or removal
// of the other files, then the two logs.
#include <cinttypes>
#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/ArchiveProgress.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JDirectoryIterator.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Fills the unit from a folder in two passes. The first lists the folder and takes span and size
// from the names that parse, setting the other names aside. The second repairs each of those and
// adds it under its new name, or deletes it. A JError raised while adding a slice, deleting a file
// or reading a log is logged on the spot, so that the rest still gets loaded.
constexpr const char* kSource = "kvapi/kvarchiveutils/ArchiveUnit";
constexpr const char* kContext = "ArchiveUnit";

// Matches by prefix, so "alarm.log" followed by any suffix also counts as a log. Names caught here
// are kept from the repair pass, which deletes what it cannot repair.
bool isLogFile(const std::string& name) {
  return name.compare(0, 9, "alarm.log") == 0 || name.compare(0, 14, "protection.log") == 0;
}

}  // namespace

bool ArchiveUnit::addLoadedSlice(const TimeSpan& span, const std::string& path, uint64_t size) {
  try {
    addSlice(new Slice(span, path, size), nullptr);
    return true;
  } catch (JError* error) {
    const std::string text = catchErrorText(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext,
               "Could not add slice (%s, %" PRIu64 ", %" PRIu64 ") to the slice index: %s\n", path.c_str(),
               span.m_startDate.value, span.m_endDate.value, text.c_str());
    return false;
  }
}

void ArchiveUnit::recoverOrDelete(const std::string& path, ArchiveProgress* progress, int32_t& count) {
  JTime start;
  JTime end;
  uint64_t size = 0;
  if (FileInfo* info = recoverFile(path, &start, &end, &size, progress, JTime(0))) {
    // Recovery can rename the file, so the slice has to take its path from the file information
    // and not from the path passed in.
    const std::string newPath = info->fileName();
    logArchive(8, kSource, __LINE__, kContext,
               "Successfully recovered and fixed timespan (%" PRIu64 ":%" PRIu64 ") of file %s\n", start.value,
               end.value, newPath.c_str());
    if (addLoadedSlice(TimeSpan(start, end), newPath, size)) ++count;
    info->release();
    return;
  }
  logArchive(9, kSource, __LINE__, kContext, "Could not recover and fix index of file %s\n", path.c_str());
  try {
    // The cache entry goes before the file; if that fails, the deletion is still tried.
    if (FileInfo* cached = FileInfo::get(path.c_str())) FileInfo::uncache(cached, true);
  } catch (JError* error) {
    const std::string text = catchErrorText(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext, "Could not remove %s from the cache: %s\n", path.c_str(), text.c_str());
  }
  try {
    deleteFile(path.c_str());
  } catch (JError* error) {
    const std::string text = catchErrorText(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext, "Could not remove %s: %s\n", path.c_str(), text.c_str());
  }
}

int32_t ArchiveUnit::load(const std::string& directory, ArchiveProgress* progress) {
  int32_t count = 0;
  std::vector<std::string> toRepair;
  bool listed = false;
  try {
    JDirectoryIterator iterator;
    iterator.open(directory.c_str(), "*");
    while (const char* entry = iterator.next(nullptr, nullptr, nullptr, nullptr, nullptr)) {
      const std::string name = entry;
      if (name == "." || name == ".." || isLogFile(name)) continue;
      if (progress) progress->notify(1, 0);
      JTime start;
      JTime end;
      uint64_t size = 0;
      if (parseFileName(name, start, end, size)) {
        if (addLoadedSlice(TimeSpan(start, end), directory + "\\" + name, size)) ++count;
      } else {
        // Repair renames or deletes files, which must not happen while the iterator is still
        // walking the folder, or a renamed file could be listed and added a second time.
        toRepair.push_back(name);
      }
    }
    listed = true;
  } catch (JError* error) {
    const std::string text = catchErrorText(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext, "Could not list all the files in %s: %s\n", directory.c_str(),
               text.c_str());
    // Slices added before the error stay in the unit, the repair pass is skipped, and the logs are
    // still read; the result is -1 whatever was added.
    count = -1;
  }
  if (listed)
    for (const std::string& name : toRepair) recoverOrDelete(directory + "\\" + name, progress, count);

  // Each log has its own try, so a failure in the alarm log leaves the protection log to be
  // loaded.
  try {
    alarmLog.load(directory + "\\alarm.log");
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext, "Could not initialize the alarm log in %s\n", directory.c_str());
  }
  try {
    protectedLog.load(directory + "\\protection.log", protectionPeriod);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    logArchive(11, kSource, __LINE__, kContext, "Could not initialize the protection log in %s\n", directory.c_str());
  }
  folder = directory;
  return count;
}
