// store_files.h - the file system calls of the registry store: whole-file reads, atomic
// replacement, change detection, the directory lock, the host name.
//
// Failures return Win32 codes mapped from errno.
// Thread safety: an object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"

// What identifies one version of a file: a file put in place by rename has another inode, one
// rewritten in place another size or modification time.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what is at `path` now; `exists` is false when nothing can be found there.
FileStamp stampOf(const std::string& path);

// One version of a file, read whole or written whole. It stays open, so that no other file can
// take its inode number while its stamp is compared with what is at the path.
class StoreFile {
 public:
  StoreFile() = default;
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // The stamp of the version last read or written (`exists` false before, or when it was absent).
  const FileStamp& stamp() const { return keptStamp; }
  // Reads the whole file at `path`. ERROR_FILE_NOT_FOUND when there is none.
  DWORD read(const std::string& path, std::string* text);
  // Writes `text` to the scratch file "<path>.tmp", flushes it to disk, then renames it to
  // `path`. With `exclusive` it fails with ERROR_ALREADY_EXISTS when `path` exists. On failure
  // `path` is as it was and the scratch file is removed.
  DWORD write(const std::string& path, std::string_view text, bool exclusive);

 private:
  void keep(int fd, const FileStamp& stamp);
  int descriptor = -1;
  FileStamp keptStamp;
};

// An exclusive lock on a store directory: flock on "<directory>/registry.lock". It also
// excludes other StoreLock objects of this process.
class StoreLock {
 public:
  StoreLock() = default;
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Creates `directory` and its parents when missing, then waits for the lock.
  DWORD lock(const std::string& directory);
  // REQUIRES: the lock is held.
  void unlock();

 private:
  int descriptor = -1;
  std::string lockedDirectory;
};

// This host's name as the system reports it.
std::string hostName();
