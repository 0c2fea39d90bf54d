// filesystem.cpp - directory creation and removal, deletion, moves, attributes, free space.
#include "platform/files/filesystem.h"

#include <cerrno>

#include "platform/files/native_files.h"
#include "platform/files/native_names.h"
#include "platform/files/node_records.h"
#include "platform/files/path_errors.h"
#include "platform/files/path_mapping.h"
#include "platform/files/share_table.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/codepage.h"

namespace kvfiles {
namespace {

// Carries out calls on names by mapping the Windows path to a Linux one, running a native
// operation on it and turning the result into a return value plus last error. Calls that take a
// name away first ask the share table, through mayRemove(), whether the opens of that file allow
// it. A move is tried as a rename, and falls back to copy and delete only across file systems. No
// state is kept here between calls.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The result of a system call `rc` on `path`.
BOOL finish(int rc, const std::string& path) {
  // Only exactly 0 counts as success, so this fits native calls that return no positive result.
  // The path goes along with the errno because a missing file and a missing directory on the way
  // both arrive as ENOENT but need different Windows errors.
  if (rc == 0) return TRUE;
  setPathError(-rc, path);
  return FALSE;
}

// Whether the file at `path` (if any) may lose its name: every open of it here shares delete.
bool mayRemove(const std::string& path) {
  native::NodeInfo info{};
  // A path that cannot be described counts as removable: the native call that follows then fails
  // and reports the real reason. The share table is asked by device and inode, so an open made
  // through another name of the same file counts too.
  if (native::infoAt(path, &info) < 0 || deleteShared({info.device, info.inode})) return true;
  SetLastError(ERROR_SHARING_VIOLATION);
  return false;
}

// Moves between file systems: copies, then deletes the original.
BOOL copyAcross(const std::string& from, const std::string& to, DWORD flags) {
  native::NodeInfo info{};
  // copyFile() handles regular files only, so a directory is refused before anything is written.
  // If infoAt() fails, the copy is still tried and reports the error.
  if (native::infoAt(from, &info) == 0 && info.type == native::NodeType::Directory) return fail(ERROR_NOT_SAME_DEVICE);
  const int rc =
      native::copyFile(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0, (flags & MOVEFILE_WRITE_THROUGH) != 0);
  if (rc < 0) return finish(rc, to);
  // The original goes only after the copy has succeeded, so a failed copy leaves the source in
  // place. If this removal fails, the call returns FALSE with both names present.
  return finish(native::removeFile(from), from);
}

BOOL spaceOf(const std::string& path, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* free) {
  native::SpaceInfo space{};
  // The outputs are written only after the query succeeds, so a failure leaves the caller's values
  // as they were.
  if (const int rc = native::spaceOf(path, &space); rc < 0) return finish(rc, path);
  if (available != nullptr) available->QuadPart = space.availableToCaller;
  if (total != nullptr) total->QuadPart = space.total;
  if (free != nullptr) free->QuadPart = space.free;
  return TRUE;
}

}  // namespace
}  // namespace kvfiles

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  std::string path;
  if (!kvfiles::mapFileSystemPath(pathName, &path)) return FALSE;
  return kvfiles::finish(kvfiles::native::makeDirectory(path), path);
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  std::string path;
  // The order matters: mapFileSystemPath() fills the path that mayRemove() looks up, and whichever
  // step fails stops the call before the directory is touched.
  if (!kvfiles::mapFileSystemPath(pathName, &path) || !kvfiles::mayRemove(path)) return FALSE;
  return kvfiles::finish(kvfiles::native::removeDirectory(path), path);
}

BOOL DeleteFileW(LPCWSTR fileName) {
  std::string path;
  if (!kvfiles::mapFileSystemPath(fileName, &path) || !kvfiles::mayRemove(path)) return FALSE;
  return kvfiles::finish(kvfiles::native::removeFile(path), path);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  constexpr DWORD kOffered = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  // The offered bits add up to 0xB, so a flag of 0x4 survives the mask and is refused. The null
  // target is caught here, before any path is mapped.
  if (newFileName == nullptr || (flags & ~kOffered) != 0) return kvfiles::fail(ERROR_INVALID_PARAMETER);
  std::string from, to;
  if (!kvfiles::mapFileSystemPath(existingFileName, &from) || !kvfiles::mapFileSystemPath(newFileName, &to))
    return FALSE;
  kvfiles::native::NodeInfo source{};
  // Looking at the source first lets a missing source be reported against its own path, since
  // errors of the rename below are reported against the target.
  if (const int rc = kvfiles::native::infoAt(from, &source); rc < 0) return kvfiles::finish(rc, from);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  // The target needs the share check only when it may be replaced. Without that flag an existing
  // target keeps its name and renameEntry() fails with -EEXIST.
  if (!kvfiles::mayRemove(from) || (replace && !kvfiles::mayRemove(to))) return FALSE;
  const int rc = kvfiles::native::renameEntry(from, to, replace);
  // EXDEV means the two paths lie on different file systems, which a rename cannot cross.
  if (rc == -EXDEV) {
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0) return kvfiles::fail(ERROR_NOT_SAME_DEVICE);
    return kvfiles::copyAcross(from, to, flags);
  }
  if (rc < 0) return kvfiles::finish(rc, to);
  // A rename lasts through a crash only once the directory holding the new name is synced. The
  // move has already happened here, so a FALSE from this step does not mean the old name still
  // exists.
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0)
    return kvfiles::finish(kvfiles::native::syncDirectory(kvfiles::parentDirectory(to)), to);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  std::string path;
  if (!kvfiles::mapFileSystemPath(fileName, &path)) return INVALID_FILE_ATTRIBUTES;
  kvfiles::native::NodeInfo info{};
  // finish() does not fit here because the failure value is INVALID_FILE_ATTRIBUTES, not FALSE.
  if (const int rc = kvfiles::native::infoAt(path, &info); rc < 0) {
    kvfiles::setPathError(-rc, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  return kvfiles::attributesOf(info);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes) {
  // A null directory skips the mapping and leaves ".", the current directory.
  std::string path = ".";
  if (directoryName != nullptr && !kvfiles::mapFileSystemPath(directoryName, &path)) return FALSE;
  return kvfiles::spaceOf(path, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes) {
  // Null is passed on unconverted, so that it keeps its meaning of the current directory.
  if (directoryName == nullptr)
    return GetDiskFreeSpaceExW(nullptr, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
  const std::u16string wide = kvkernel::utf16FromAnsi(directoryName);
  return GetDiskFreeSpaceExW(wide.c_str(), freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}
