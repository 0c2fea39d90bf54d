// native_names_posix.cpp - mkdir(2), rmdir(2), unlink(2), renameat2(2), directory streams,
// getcwd(3), chdir(2) and statvfs(3).
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/native_names.h"

namespace kvfiles::native {

// Turns POSIX name and directory calls into functions that return zero or more on success and a
// negated errno on failure, so callers never read errno themselves. Paths go to the kernel as
// given, relative ones against the current directory. copyFile opens the source and leaves the
// target's creation, filling and removal on failure to copyOpenFile. A directory listing lives in
// a DirectoryStream, which owns its DIR from opening until CloseDirectoryStream disposes of it.
class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : dir(dir) {}
  DIR* const dir;
};

void CloseDirectoryStream::operator()(DirectoryStream* stream) const {
  ::closedir(stream->dir);
  delete stream;
}

namespace {

// errno must still be that of the call that gave `rc`, so the call is wrapped directly with
// nothing in between.
int result(int rc) { return rc < 0 ? -errno : rc; }

// Copies what is left of `from` into `to`.
int copyContents(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? -errno : 0;
    // A write may take only part of the data: if 40000 of 65536 bytes go out, the next turn writes
    // the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return -errno;
      done += put;
    }
  }
}

int copyOpenFile(int from, const std::string& to, bool replace, bool sync) {
  struct stat st {};
  // Asking the descriptor rather than the path ties the type, mode and times to the very file
  // being copied.
  if (::fstat(from, &st) < 0) return -errno;
  if (!S_ISREG(st.st_mode)) return -EISDIR;
  // O_EXCL makes an existing target fail here, before the unlink below could touch it. The umask
  // still applies to the mode of a new file.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), st.st_mode & 07777);
  if (out < 0) return -errno;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  int rc = copyContents(from, out);
  // Times are set after the last write, which would otherwise move the modification time, and
  // before fsync, so that they are synced too.
  if (rc == 0) rc = result(::futimens(out, times));
  if (rc == 0 && sync) rc = result(::fsync(out));
  // close can report a late write error; it counts only if no earlier step failed.
  if (::close(out) < 0 && rc == 0) rc = -errno;
  if (rc < 0) ::unlink(to.c_str());
  return rc;
}

}  // namespace

int makeDirectory(const std::string& path) { return result(::mkdir(path.c_str(), 0777)); }

int makeDirectories(const std::string& path) {
  // The search starts at 1 to skip a leading slash. "/a/b/c" makes "/a", "/a/b" and, once no slash
  // is left, the whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    // EEXIST is expected for the prefixes that are already there.
    if (::mkdir(prefix.c_str(), 0777) < 0 && errno != EEXIST) return -errno;
    if (end == std::string::npos) return 0;
  }
}

int removeDirectory(const std::string& path) { return result(::rmdir(path.c_str())); }

int removeFile(const std::string& path) { return result(::unlink(path.c_str())); }

int renameEntry(const std::string& from, const std::string& to, bool replace) {
  // With RENAME_NOREPLACE the kernel checks and renames in one step, giving EEXIST if `to` exists.
  return result(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE));
}

int copyFile(const std::string& from, const std::string& to, bool replace, bool sync) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -errno;
  const int rc = copyOpenFile(in, to, replace, sync);
  ::close(in);
  return rc;
}

int syncDirectory(const std::string& path) {
  // Syncing a directory makes changes to its entries durable, which syncing a file in it does not
  // promise.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int rc = result(::fsync(fd));
  ::close(fd);
  return rc;
}

int currentDirectory(std::string* path) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small, so it grows 256, 512, 1024 and so on.
    if (errno != ERANGE) return -errno;
    buffer.resize(buffer.size() * 2);
  }
  *path = buffer.data();
  return 0;
}

int changeDirectory(const std::string& path) { return result(::chdir(path.c_str())); }

int spaceOf(const std::string& path, SpaceInfo* space) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) < 0) return -errno;
  // f_bavail leaves out blocks reserved for privileged users, which f_bfree counts. Widening
  // before the multiplication keeps it in 64 bits.
  space->availableToCaller = uint64_t{vfs.f_bavail} * vfs.f_frsize;
  space->total = uint64_t{vfs.f_blocks} * vfs.f_frsize;
  space->free = uint64_t{vfs.f_bfree} * vfs.f_frsize;
  return 0;
}

int openDirectoryStream(const std::string& path, DirectoryStreamPtr* stream) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return -errno;
  stream->reset(new DirectoryStream(dir));
  return 0;
}

int openDirectoryStream(int fd, DirectoryStreamPtr* stream) {
  // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
  // `fd` stays open. Duplicates share one file position, hence the rewind before the stream is
  // handed out.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return -errno;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    // Saved because close may change errno.
    const int err = errno;
    ::close(copy);
    return -err;
  }
  ::rewinddir(dir);
  stream->reset(new DirectoryStream(dir));
  return 0;
}

int readDirectoryStream(DirectoryStream& stream, std::string* name) {
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart. The result is 1 with a name, 0 at the end.
  errno = 0;
  const dirent* entry = ::readdir(stream.dir);
  if (entry == nullptr) return errno != 0 ? -errno : 0;
  *name = entry->d_name;
  return 1;
}

void rewindDirectoryStream(DirectoryStream& stream) { ::rewinddir(stream.dir); }

}  // namespace kvfiles::native
