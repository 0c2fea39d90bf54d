// LogDirectoryPruning.cpp - deleting the oldest log files of a directory.
#include "kvapi/kvutils/base/LogDirectoryPruning.h"

#include <algorithm>
#include <vector>

#include "kvapi/kvutils/base/FileDetails.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JDirectoryIterator.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

struct LogFile {
  std::string name;
  uint64_t size;
  JTime written;
};

// The plain log files of `directory` in listing order, up to the first other entry. Raises the
// errors of JDirectoryIterator.
std::vector<LogFile> listLogFiles(const std::string& directory) {
  std::vector<LogFile> files;
  JDirectoryIterator entries;
  entries.open(directory.c_str(), "KV_Log_*");
  int kind = 0;
  uint64_t size = 0;
  JTime written;
  while (const char* name = entries.next(&kind, &size, nullptr, &written, nullptr)) {
    if (kind != kFileKindFile) break;
    // The name is copied into the record, so the list does not depend on the iterator's text once
    // the iterator moves on or is destroyed.
    files.push_back({name, size, written});
  }
  return files;
}

}  // namespace

void pruneLogDirectory(const std::string& directory, uint64_t maxDirSize) {
  std::vector<LogFile> files;
  try {
    // The whole listing is finished before the first deletion, so an error halfway through leaves
    // the directory untouched.
    files = listLogFiles(directory);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return;
  }
  uint64_t total = 0;
  for (const LogFile& file : files) total += file.size;
  // The stable sort keeps files with equal write times in listing order.
  std::stable_sort(files.begin(), files.end(),
                   [](const LogFile& a, const LogFile& b) { return a.written.value < b.written.value; });
  for (const LogFile& file : files) {
    // The bound is tested before each deletion. With sizes 40, 30 and 50 from oldest to newest and
    // a bound of 60, the total goes 120, 80, 50, and the newest file stays.
    if (total <= maxDirSize) break;
    try {
      deleteFile((directory + "\\" + file.name).c_str());
      // This runs only when deleteFile returned normally. A file that could not be deleted stays
      // in the total, so newer files may be deleted in its place.
      total -= file.size;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
