// path_errors.cpp - errno of a path call to the Win32 code the caller expects.
#include "platform/files/path_errors.h"

#include <cerrno>

#include "platform/files/native_files.h"
#include "platform/files/native_names.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvfiles {

// Works out the neighbours of a Linux path as text: the directory above it, its absolute form, and
// which "not found" error fits. Trailing slashes are ignored when looking for the parent, so
// "/a/b/" gives "/a".
std::string parentDirectory(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void setPathError(int err, const std::string& path) {
  native::NodeInfo parent{};
  // ENOENT does not say which part is missing, so the parent is looked up; one that is not a
  // directory counts as missing.
  if (err == ENOENT &&
      (native::infoAt(parentDirectory(path), &parent) < 0 || parent.type != native::NodeType::Directory)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  SetLastErrorFromErrno(err);
}

std::string absolutePath(const std::string& path) {
  std::string current;
  if (path.starts_with('/') || native::currentDirectory(&current) < 0) return path;
  // The root already ends in a slash, so "x" becomes "/x" there and not "//x".
  return current + (current.ends_with('/') ? "" : "/") + path;
}

}  // namespace kvfiles
