// store_files_posix.cpp - the registry store's files on POSIX: read, write-then-rename, flock.
#include "platform/registry/store_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// Files are read and replaced whole, and the version last handled stays pinned by its open
// descriptor. StoreFile's read and write work on a new descriptor and hand it to keep only on
// success, so the former version is held until the new one is complete. Each errno is turned into
// a Win32 code before cleanup calls can change it. StoreLock keeps its lock file open after unlock
// and reuses it while the directory stays the same.
FileStamp stampFrom(const struct stat& info) {
  return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<uint64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

DWORD lastErrno() { return Win32ErrorFromErrno(errno); }

// A short write drops the written bytes from the front of `text` and goes round again. The fsync
// has to come before publish, or a crash could leave the final name on incomplete data.
DWORD writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno != EINTR) return lastErrno();
    if (done > 0) text.remove_prefix(static_cast<size_t>(done));
  }
  return ::fsync(fd) == 0 ? ERROR_SUCCESS : lastErrno();
}

DWORD readAll(int fd, std::string* text) {
  char buffer[65536];
  for (;;) {
    const ssize_t done = ::read(fd, buffer, sizeof buffer);
    if (done == 0) return ERROR_SUCCESS;
    if (done < 0 && errno != EINTR) return lastErrno();
    if (done > 0) text->append(buffer, static_cast<size_t>(done));
  }
}

// Puts the written scratch file in place of `path`.
DWORD publish(const std::string& scratch, const std::string& path, bool exclusive) {
  if (!exclusive) return ::rename(scratch.c_str(), path.c_str()) == 0 ? ERROR_SUCCESS : lastErrno();
  // link fails when the name exists, so the check and the creation are one step; rename would
  // replace the file.
  if (::link(scratch.c_str(), path.c_str()) != 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : lastErrno();
  ::unlink(scratch.c_str());
  return ERROR_SUCCESS;
}

}  // namespace

FileStamp stampOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? stampFrom(info) : FileStamp{};
}

StoreFile::~StoreFile() { keep(-1, {}); }

void StoreFile::keep(int fd, const FileStamp& stamp) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = fd;
  keptStamp = stamp;
}

DWORD StoreFile::read(const std::string& path, std::string* text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const DWORD error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : lastErrno();
    keep(-1, {});
    return error;
  }
  struct stat info;
  // The stamp is taken before the bytes: a rewrite in place during the read then shows as a
  // difference from a later stampOf.
  const DWORD error = ::fstat(fd, &info) == 0 ? readAll(fd, text) : lastErrno();
  if (error != ERROR_SUCCESS) {
    ::close(fd);
    return error;
  }
  keep(fd, stampFrom(info));
  return ERROR_SUCCESS;
}

DWORD StoreFile::write(const std::string& path, std::string_view text, bool exclusive) {
  const std::string scratch = path + ".tmp";
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return lastErrno();
  struct stat info;
  DWORD error = writeAll(fd, text);
  // Taken once all bytes are written, so size and time are final; publishing changes neither these
  // nor the inode.
  if (error == ERROR_SUCCESS) error = ::fstat(fd, &info) == 0 ? ERROR_SUCCESS : lastErrno();
  if (error == ERROR_SUCCESS) error = publish(scratch, path, exclusive);
  if (error != ERROR_SUCCESS) {
    ::close(fd);
    ::unlink(scratch.c_str());
    return error;
  }
  keep(fd, stampFrom(info));
  return ERROR_SUCCESS;
}

StoreLock::~StoreLock() {
  if (descriptor >= 0) ::close(descriptor);
}

DWORD StoreLock::lock(const std::string& directory) {
  if (descriptor < 0 || directory != lockedDirectory) {
    // Closing the former directory's file also gives up its lock. The -1 keeps the destructor from
    // closing it twice if a step below fails.
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return Win32ErrorFromErrno(error.value());
    descriptor = ::open((directory + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) return lastErrno();
    lockedDirectory = directory;
  }
  while (::flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) return lastErrno();
  }
  return ERROR_SUCCESS;
}

void StoreLock::unlock() { ::flock(descriptor, LOCK_UN); }

std::string hostName() {
  // The last byte is never offered to gethostname, so even a name that fills the buffer ends in a
  // zero.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}
