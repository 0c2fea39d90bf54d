// native_names.h - the name and directory calls under the file layer: directories, removal,
// renaming, directory streams, the current directory, free space.
//
// Implemented by native_names_posix.cpp, the only file that sees the system's headers. Unless
// said otherwise a call returns a result >= 0 on success and -errno on failure.
// Thread safety: any thread; the calls keep no state of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvfiles::native {

int makeDirectory(const std::string& path);
// Creates `path` and each missing directory above it.
int makeDirectories(const std::string& path);
int removeDirectory(const std::string& path);
int removeFile(const std::string& path);
// Renames; with `replace` false it fails with -EEXIST when `to` exists.
int renameEntry(const std::string& from, const std::string& to, bool replace);
// Copies the regular file `from` to a new file `to` (replacing one when `replace`) with its
// permissions and times, synced to the device when `sync`. A failed copy removes `to`.
int copyFile(const std::string& from, const std::string& to, bool replace, bool sync);
// Syncs the directory `path`, so that a rename into it is on the device.
int syncDirectory(const std::string& path);

int currentDirectory(std::string* path);
int changeDirectory(const std::string& path);

struct SpaceInfo {
  uint64_t availableToCaller;
  uint64_t total;
  uint64_t free;
};
int spaceOf(const std::string& path, SpaceInfo* space);

// A directory's entries in the system's order, "." and ".." included.
class DirectoryStream;
struct CloseDirectoryStream {
  void operator()(DirectoryStream* stream) const;
};
using DirectoryStreamPtr = std::unique_ptr<DirectoryStream, CloseDirectoryStream>;
int openDirectoryStream(const std::string& path, DirectoryStreamPtr* stream);
// A stream over the directory open as `fd`; `fd` stays the caller's.
int openDirectoryStream(int fd, DirectoryStreamPtr* stream);
// 1 with the next name, 0 at the end.
int readDirectoryStream(DirectoryStream& stream, std::string* name);
void rewindDirectoryStream(DirectoryStream& stream);

}  // namespace kvfiles::native
