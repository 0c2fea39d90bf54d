// SafeReplace.cpp - thread-private copies, their commit and their purge.
#include "kvapi/kvutils/jfile/SafeReplace.h"

#include <string>

#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JDirectoryIterator.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/kernel/thread.h"

namespace {

// Builds new content in a side file named after the target and the calling thread, then moves it
// over the target. The name is not kept with the socket: opening and committing each derive it
// afresh from the path and the current thread id. Purging matches by name prefix instead, so it
// also finds copies made by other threads.
std::string threadCopyOf(const char* path) { return std::string(path) + "." + std::to_string(GetCurrentThreadId()); }

void purgeCopies(const std::string& path) {
  const size_t separator = path.rfind('\\');
  if (separator == std::string::npos) return;
  const std::string directory = path.substr(0, separator);
  // The dot keeps the file itself out: for a.dat the prefix "a.dat." matches a.dat.4711 but not
  // a.dat.
  const std::string prefix = path.substr(separator + 1) + ".";
  try {
    JDirectoryIterator entries;
    entries.open(directory.c_str(), "*");
    while (const char* name = entries.next(nullptr, nullptr, nullptr, nullptr, nullptr)) {
      if (std::string_view(name).substr(0, prefix.size()) != prefix) continue;
      // Caught per entry, so one copy that cannot be deleted does not end the scan.
      try {
        deleteFile((directory + "\\" + name).c_str());
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
      }
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace

JFileSocket* openTempForWrite(const char* path) {
  auto* file = new JFileSocket(threadCopyOf(path).c_str(), 1, true);
  try {
    // A copy left by an earlier writer must not lend its tail to the new content.
    file->truncate(0);
  } catch (JError*) {
    delete file;
    throw;
  }
  return file;
}

void commitFile(JFileSocket* file, const char* path) {
  bool flushed = true;
  try {
    file->flushToDisk();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    flushed = false;
  }
  // Closed before the move, and also when the flush failed, because this function owns the socket
  // either way.
  delete file;
  if (!flushed) return;
  try {
    moveFile(threadCopyOf(path).c_str(), path, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

JFileSocket* openAndPurgeTemps(const char* path) {
  auto* file = new JFileSocket(path, 0, true);
  purgeCopies(path);
  return file;
}
