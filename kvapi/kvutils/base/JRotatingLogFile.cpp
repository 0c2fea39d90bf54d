// JRotatingLogFile.cpp - the rotating log file output.
#include "kvapi/kvutils/base/JRotatingLogFile.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvutils/base/DirectoryTree.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JLogConfiguration.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/LogDirectoryPruning.h"
#include "kvapi/kvutils/core/PathSplit.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "platform/kernel/module.h"

namespace {

// Writes log lines to a series of files in one directory. Each write first checks whether a file
// is open and below its bound; if not, rotate closes it, prunes the directory and opens a freshly
// named one. The count of bytes written belongs to the current file and restarts with each
// rotation. An empty directory is the switched-off state, in which rotate opens nothing and lines
// are dropped.
constexpr uint64_t kMegabyte = 1048576;
constexpr uint64_t kKilobyte = 1024;
// Applied only to bounds given in bytes. A registry bound is in kilobytes, so its smallest
// non-zero value, 1, already gives 1024.
constexpr uint64_t kSmallestFileBound = 1024;
constexpr size_t kNameLength = 63;    // the name after the directory, its separator included
constexpr int kWriteCreatedAnew = 2;  // JFileSocket mode: write only, create or empty
constexpr const char* kNamePrefix = "\\KV_Log_";

std::string hostExecutableName() {
  char path[1025] = "";
  GetModuleFileNameA(0, path, sizeof path);
  std::string directory;
  std::string name;
  splitPath(path, directory, name, false);
  return name;
}

// "\KV_Log_<base>_MM_DD_YYYY_hh_mm_ss_<microsecond>.log" at the local time `now`, at most
// kNameLength characters. The base name is cut rather than the time or the extension, so that
// files opened within one second never share a name.
std::string logFileName(const std::string& baseName, const JTime& now) {
  const JLocalSplitTime local(now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%02d_%02d_%04d_%02d_%02d_%02d_%d.log", local.month(), local.day(), local.year(),
                local.hour(), local.minute(), local.second(), local.microsecond());
  // The prefix takes 8 characters and the stamp 31 with a six-digit microsecond, which leaves 63 -
  // 8 - 31 = 24 for the base name. Shorter microseconds leave more room, for example 29 with one
  // digit.
  const size_t room = kNameLength - std::strlen(kNamePrefix) - std::strlen(stamp);
  return kNamePrefix + baseName.substr(0, room) + stamp;
}

}  // namespace

JRotatingLogFile::JRotatingLogFile(const JSystemRegistryKey& key) : JGenericLog(false) {
  readCommonOutputValues(*this, key);
  baseName = hostExecutableName();
  key.getString("LogDirectory", directory);
  uint32_t megabytes = 0;
  // The product is computed in 64 bits, so 4096 megabytes gives 4294967296 and does not wrap to 0.
  // Without the value the member's default of 10 megabytes stays; for the file bound below it is
  // 64 kilobytes.
  if (key.getDWORD("MaxLogDirSize", &megabytes)) maxDirSize = megabytes * kMegabyte;
  uint32_t kilobytes = 0;
  if (key.getDWORD("MaxLogFileSize", &kilobytes)) maxFileSize = kilobytes * kKilobyte;
  createLogDirectory();
}

JRotatingLogFile::JRotatingLogFile(const std::string& baseName, const std::string& directory, uint32_t levelMask,
                                   const std::string& pattern, uint64_t maxDirSize, uint64_t maxFileSize)
    : JGenericLog(false),
      directory(directory),
      maxDirSize(maxDirSize),
      maxFileSize(maxFileSize != 0 && maxFileSize < kSmallestFileBound ? kSmallestFileBound : maxFileSize),
      baseName(baseName) {
  this->levelMask = levelMask;
  format = pattern;
  createLogDirectory();
}

// Defined here because the header only declares JFileSocket, and deleting it through the
// unique_ptr needs the complete type.
JRotatingLogFile::~JRotatingLogFile() = default;

void JRotatingLogFile::createLogDirectory() {
  if (directory.empty()) return;
  try {
    createDirectoryTree(directory.c_str());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    directory.clear();
  }
}

void JRotatingLogFile::write(int, const char* line, const char*, int) {
  // The bound is tested before the write, so a file may end above it: at 65500 of 65536 bytes a
  // 100-byte line still goes in, making 65600, and the next line rotates.
  if (!file || (maxFileSize != 0 && written >= maxFileSize)) rotate();
  if (!file) return;
  try {
    // A write that raises leaves the count unchanged.
    written += file->write(line, static_cast<int32_t>(std::strlen(line)));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void JRotatingLogFile::rotate() {
  if (directory.empty()) return;
  // The pointer stays null if the open below fails, which is what makes the next line call rotate
  // again.
  file.reset();
  written = 0;
  if (maxDirSize != 0) pruneLogDirectory(directory, maxDirSize);
  const std::string path = directory + logFileName(baseName, JTime::now());
  try {
    file = std::make_unique<JFileSocket>(path.c_str(), kWriteCreatedAnew, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}
