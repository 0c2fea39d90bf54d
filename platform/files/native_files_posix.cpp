// native_files_posix.cpp - open(2), read(2), write(2), lseek(2), statx(2), poll(2) and eventfd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/native_files.h"

namespace kvfiles::native {
namespace {

// Wraps the system's file calls so that a failure comes back as -errno. result() and retried()
// read errno straight after the call, before another call can change it, and retried() also
// repeats a call that a signal interrupted. Waiting is kept apart from transferring: waitReady()
// polls a descriptor together with an eventfd, which wake() makes readable to end the wait from
// another thread.
int result(int rc) { return rc < 0 ? -errno : rc; }

// Repeats a call that a signal interrupted.
template <class Call>
auto retried(Call call) {
  for (;;) {
    const auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc < 0 ? static_cast<decltype(rc)>(-errno) : rc;
  }
}

NodeType typeOf(uint16_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return NodeType::Regular;
    case S_IFDIR: return NodeType::Directory;
    case S_IFIFO: return NodeType::Fifo;
    case S_IFCHR: return NodeType::CharDevice;
    case S_IFSOCK: return NodeType::Socket;
    // Block devices end up here, as does a symbolic link when infoAt() describes the link itself.
    default: return NodeType::Other;
  }
}

UnixTime timeOf(const statx_timestamp& t) { return {t.tv_sec, t.tv_nsec}; }

int describe(int dirfd, const char* path, int flags, NodeInfo* info) {
  struct statx sx {};
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) < 0) return -errno;
  info->type = typeOf(sx.stx_mode);
  info->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  info->inode = sx.stx_ino;
  info->size = sx.stx_size;
  info->links = sx.stx_nlink;
  info->ownerWritable = (sx.stx_mode & S_IWUSR) != 0;
  // The mask tells which fields the file system really supplied; without a birth time the status
  // change time stands in.
  info->created = timeOf((sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime);
  info->accessed = timeOf(sx.stx_atime);
  info->written = timeOf(sx.stx_mtime);
  return 0;
}

}  // namespace

int openFile(const std::string& path, const OpenFlags& flags) {
  int mode = flags.write ? (flags.read ? O_RDWR : O_WRONLY) : O_RDONLY;
  mode |=
      O_CLOEXEC | (flags.create ? O_CREAT : 0) | (flags.exclusive ? O_EXCL : 0) | (flags.writeThrough ? O_DSYNC : 0);
  // The mode 0666, less the umask, matters only when the call creates the file.
  return retried([&] { return ::open(path.c_str(), mode, 0666); });
}

// Not retried: Linux frees the descriptor even when close reports EINTR, and a second close could
// hit a descriptor another thread has just been given.
int closeFile(int fd) { return result(::close(fd)); }

int infoOf(int fd, NodeInfo* info) { return describe(fd, "", AT_EMPTY_PATH, info); }

int infoAt(const std::string& path, NodeInfo* info) {
  const int rc = describe(AT_FDCWD, path.c_str(), 0, info);
  // The second look, at the link itself, succeeds for a dangling link and gives -ENOENT again for
  // a name that does not exist.
  return rc == -ENOENT ? describe(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, info) : rc;
}

int64_t readSome(int fd, void* buffer, size_t size) {
  return retried([&] { return ::read(fd, buffer, size); });
}

int64_t writeSome(int fd, const void* buffer, size_t size) {
  return retried([&] { return ::write(fd, buffer, size); });
}

int64_t writeStream(int fd, const void* buffer, size_t size) {
  // SIGPIPE is blocked for the write; one that the write raises is taken back before the mask is
  // restored, one that was pending before is left pending.
  sigset_t pipeSignal, previousMask, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
  const int64_t rc = writeSome(fd, buffer, size);
  // The signal goes to the writing thread, where it waits behind the mask. The zero timeout takes
  // it without blocking if none is there.
  if (rc == -EPIPE && !wasPending) {
    const timespec noWait{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  return rc;
}

int64_t seekFile(int fd, int64_t offset, int whence) {
  // Indexed by `whence`, which must be 0, 1 or 2; there is no range check.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const off_t rc = ::lseek(fd, offset, kWhence[whence]);
  return rc < 0 ? -errno : rc;
}

int truncateFile(int fd, int64_t length) {
  return retried([&] { return ::ftruncate(fd, length); });
}

int syncFile(int fd) { return result(::fsync(fd)); }

int enableDirectTransfers(int fd) {
  // F_SETFL replaces the status flags as a whole, so the present ones are read first and kept.
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 ? -errno : result(::fcntl(fd, F_SETFL, flags | O_DIRECT));
}

void adviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

int setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 ? -errno : result(::fcntl(fd, F_SETFL, flags | O_NONBLOCK));
}

int createWaker() { return result(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

void wake(int waker) {
  // Each wake adds 1 to the counter. Nothing here reads it back, so the waker stays readable.
  const eventfd_t one = 1;
  (void)!::write(waker, &one, sizeof one);
}

int waitReady(int fd, int waker, bool forWrite) {
  pollfd items[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {waker, POLLIN, 0}};
  const int rc = retried([&] { return ::poll(items, 2, -1); });
  if (rc < 0) return rc;
  // The waker wins when both are ready. An error or hang-up on `fd` also gives 1, which leaves it
  // to the next transfer to report.
  return items[1].revents != 0 ? 0 : 1;
}

}  // namespace kvfiles::native
