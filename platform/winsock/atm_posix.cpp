// atm_posix.cpp - locked file updates, process liveness and descriptor modes for the ATM stand-in.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/winsock/atm_native.h"

namespace winsock::atmnative {
namespace {

// mkdir -p of the folder that holds `path`.
void makeParents(const std::string& path) {
  // The search starts at 1 to step over a leading slash: "/a/b/f" makes "/a", then "/a/b". Results
  // are ignored because existing folders fail too; a folder that is really missing makes the later
  // open fail.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

int readAll(int fd, std::string* text) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) return 0;
    text->append(chunk, static_cast<size_t>(n));
  }
}

int writeAll(int fd, const std::string& text) {
  // Truncating first leaves no tail of a longer old text. Writing by explicit offset matters
  // because readAll has moved the file position to the old end.
  if (::ftruncate(fd, 0) < 0) return -errno;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int updateLockedFile(const std::string& path, const std::function<bool(std::string& text)>& change) {
  makeParents(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -errno;
  int rc = 0;
  while ((rc = ::flock(fd, LOCK_EX)) < 0 && errno == EINTR) {
  }
  if (rc < 0) rc = -errno;
  std::string text;
  if (rc == 0) rc = readAll(fd, &text);
  // `change` runs under the lock and only after a complete read, so it does not see partial text.
  if (rc == 0 && change(text)) rc = writeAll(fd, text);
  ::close(fd);
  return rc;
}

// Signal 0 merely probes. EPERM means the process exists under another user; pid 0 would address
// the caller's own process group.
bool processAlive(uint32_t pid) { return pid != 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

bool isNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK);
}

}  // namespace winsock::atmnative
