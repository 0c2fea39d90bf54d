// findfile.cpp - searches over a directory scan, with each entry's details from the system.
#include "platform/files/findfile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/files/directory_scan.h"
#include "platform/files/name_text.h"
#include "platform/files/native_files.h"
#include "platform/files/node_records.h"
#include "platform/files/path_errors.h"
#include "platform/files/path_mapping.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/handles_internal.h"

namespace kvfiles {
namespace {

// Lists the entries of a directory that match a pattern, one per call. FindFirstFileW splits the
// mapped path into directory and pattern, opens the scan and keeps both in an object behind a
// handle, which FindNextFileW and FindClose look up again. Both listing calls take entries through
// advance(), and differ only in the error they give at the end. The scan position is shared by the
// users of a handle, so the object's mutex guards it.
class FindObject final : public kvkernel::KernelObject {
 public:
  FindObject(std::string directory, DirectoryScan scan)
      : KernelObject(kvkernel::ObjectKind::Find), directory(std::move(directory)), scan(std::move(scan)) {}
  const std::string directory;
  std::mutex lock;
  DirectoryScan scan;
};

void fill(const std::u16string& name, const native::NodeInfo& info, WIN32_FIND_DATAW* data) {
  // Zeroing the record clears the reserved fields and the short name, and also supplies the
  // terminating NUL that name.copy() does not write.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = attributesOf(info);
  data->ftCreationTime = fileTimeOf(info.created);
  data->ftLastAccessTime = fileTimeOf(info.accessed);
  data->ftLastWriteTime = fileTimeOf(info.written);
  data->nFileSizeHigh = highPart(info.size);
  data->nFileSizeLow = lowPart(info.size);
  // At most 259 units are copied, so the last of the 260 stays NUL; a longer name is cut.
  name.copy(data->cFileName, MAX_PATH - 1);
}

// Fills *data with the next entry of `find` that can be described. Returns false with the last
// error set: `endError` after the last entry.
bool advance(FindObject& find, WIN32_FIND_DATAW* data, DWORD endError) {
  // Held for the whole loop, so that two threads on one handle get different entries.
  std::lock_guard hold(find.lock);
  for (;;) {
    std::u16string name;
    const int rc = find.scan.next(&name);
    if (rc <= 0) {
      if (rc == 0)
        SetLastError(endError);
      else
        SetLastErrorFromErrno(-rc);
      return false;
    }
    std::string bytes;
    utf8FromUtf16(name, &bytes);
    native::NodeInfo info{};
    // An entry may vanish between the scan and this call; it is skipped and the search goes on.
    if (native::infoAt(find.directory + "/" + bytes, &info) < 0) continue;
    fill(name, info, data);
    return true;
  }
}

}  // namespace
}  // namespace kvfiles

HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* data) {
  std::string path;
  if (!kvfiles::mapFileSystemPath(fileName, &path, kvfiles::Wildcards::InLastComponent)) return INVALID_HANDLE_VALUE;
  std::u16string pattern;
  kvfiles::utf16FromUtf8(path.substr(path.find_last_of('/') + 1), &pattern);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string directory = kvfiles::parentDirectory(path);
  kvfiles::native::DirectoryStreamPtr stream;
  if (const int rc = kvfiles::native::openDirectoryStream(directory, &stream); rc < 0) {
    // ENOENT concerns the directory here, not the entry searched for.
    if (rc == -ENOENT)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      SetLastErrorFromErrno(-rc);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<kvfiles::FindObject>(directory, kvfiles::DirectoryScan(std::move(stream), pattern));
  // The handle is opened only after a first match, so a failed search leaves the caller nothing to
  // close.
  if (!kvfiles::advance(*find, data, ERROR_FILE_NOT_FOUND)) return INVALID_HANDLE_VALUE;
  const HANDLE h = kvkernel::openHandle(std::move(find));
  return h != 0 ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
  const auto find = kvkernel::objectOf<kvfiles::FindObject>(search, kvkernel::ObjectKind::Find);
  return find != nullptr && kvfiles::advance(*find, data, ERROR_NO_MORE_FILES) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE search) {
  // CloseHandle also closes other kinds of handle, so the kind is checked first.
  if (kvkernel::objectOf<kvfiles::FindObject>(search, kvkernel::ObjectKind::Find) == nullptr) return FALSE;
  return CloseHandle(search);
}
