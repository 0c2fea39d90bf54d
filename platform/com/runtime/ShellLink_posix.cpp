// ShellLink_posix.cpp - shortcuts as symbolic links: reading the target, testing that it exists.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/com/runtime/ShellLink.h"
#include "platform/kernel/base/lasterror.h"

namespace kvcom {

// Reads where a symbolic link points and tests whether a path exists. The reader uses lstat to
// examine the link itself, while the test uses stat, which follows links, so a dangling link
// counts as missing.
bool readShortcutTarget(const std::string& link, std::string* target) {
  struct stat status = {};
  if (lstat(link.c_str(), &status) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (!S_ISLNK(status.st_mode)) {
    SetLastErrorFromErrno(EINVAL);
    return false;
  }
  // A link may report size 0, as those under /proc do; 255 is assumed then.
  std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
  const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (length < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // readlink writes no terminator, so the length bounds the text.
  std::string text(buffer.data(), static_cast<size_t>(length));
  if (!text.empty() && text.front() != '/') {
    // Link "/a/b" with target "../c" gives "/a/../c"; dot segments stay.
    const size_t slash = link.rfind('/');
    text = (slash == std::string::npos ? std::string() : link.substr(0, slash + 1)) + text;
  }
  *target = text;
  return true;
}

bool shortcutTargetExists(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) == 0;
}

}  // namespace kvcom
