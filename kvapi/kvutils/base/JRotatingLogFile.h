// JRotatingLogFile.h - the log output that writes lines into files of one directory, starting a
// new file when the current one reaches its size bound and keeping the directory under its bound.
//
// Built from a configured sub-key: the common values (JLogConfiguration.h), then
//   LogDirectory    string, the directory of the files (Windows or Linux path); created with its
//                   missing parents. Missing or empty: the output writes nothing.
//   MaxLogDirSize   DWORD, megabytes that all log files of the directory may hold (0: no bound)
//   MaxLogFileSize  DWORD, kilobytes of one file (0: no bound)
// A file bound below 1024 bytes, other than 0, is raised to 1024 bytes.
//
// The first line opens the first file. A line is written whole, without buffering of its own;
// the line after the one that brings the file to its bound opens a new file. Before a new file is
// opened, the oldest "KV_Log_*" files of the directory (by last-write time) are deleted while
// their sizes add up to more than the directory bound; the new file is not counted. A file is
// named <directory>\KV_Log_<base>_MM_DD_YYYY_hh_mm_ss_<microsecond>.log after the local time it
// is opened at, the part after the directory at most 63 characters (the base name gives way so
// that the time and the extension are always kept). A file of the same name is replaced.
//
// Nothing raises from write: a failed directory creation (which leaves the output without a
// directory), listing, deletion, open or write is logged as a CATCH line. After a failed open the
// next line tries again; after a failed write the file is kept.
//
// Thread safety: write runs under the log mutex (JLog.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JGenericLog.h"

class JFileSocket;
class JSystemRegistryKey;

class JRotatingLogFile : public JGenericLog {
 public:
  // A "File" output; the base name is the host executable's file name. An unreadable value
  // raises (JSystemRegistryKey).
  explicit JRotatingLogFile(const JSystemRegistryKey& key);
  // Bounds in bytes, 0 for none.
  JRotatingLogFile(const std::string& baseName, const std::string& directory, uint32_t levelMask,
                   const std::string& pattern, uint64_t maxDirSize, uint64_t maxFileSize);
  // Closes the file.
  ~JRotatingLogFile() override;

  void write(int level, const char* line, const char* file, int sourceLine) override;

 private:
  // Creates the directory with its missing parents; on failure logs a CATCH line and forgets
  // the directory.
  void createLogDirectory();
  // Closes the current file, prunes the directory and opens a new file.
  void rotate();

  std::string directory;
  std::unique_ptr<JFileSocket> file;
  uint64_t maxDirSize = 0xA00000;
  uint64_t maxFileSize = 0x10000;
  uint64_t written = 0;
  std::string baseName;
};
