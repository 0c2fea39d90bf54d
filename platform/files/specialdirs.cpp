// specialdirs.cpp - the current, temporary and Windows directories.
#include "platform/files/specialdirs.h"

#include <cstdlib>

#include "platform/files/drive_table.h"
#include "platform/files/name_text.h"
#include "platform/files/native_names.h"
#include "platform/files/path_errors.h"
#include "platform/files/path_mapping.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/codepage.h"

namespace {

// Copies the Linux path `path` out in UTF-16, as the W calls return text.
DWORD copyOutPath(const std::string& path, LPWSTR buffer, DWORD size) {
  std::u16string wide;
  // Linux names are plain bytes, and a path that is not valid UTF-8 has no UTF-16 form to return.
  if (!kvfiles::utf16FromUtf8(path, &wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  return kvfiles::copyOutText<char16_t>(wide, buffer, size);
}

}  // namespace

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  std::string path;
  if (const int rc = kvfiles::native::currentDirectory(&path); rc < 0) {
    SetLastErrorFromErrno(-rc);
    return 0;
  }
  return copyOutPath(path, buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  std::string path;
  // The mapping has already set the last error when it fails, so nothing is added here.
  if (!kvfiles::mapFileSystemPath(pathName, &path)) return FALSE;
  if (const int rc = kvfiles::native::changeDirectory(path); rc < 0) {
    // Takes the mapped path, since telling a missing directory from a missing name means looking
    // at its parent.
    kvfiles::setPathError(-rc, path);
    return FALSE;
  }
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  const char* variable = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The value is copied into a string at once, so the
  // environment's own text is not edited.
  std::string path = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The result ends in exactly one slash: "/var/tmp//" and "/var/tmp" both become "/var/tmp/",
  // while "/" stays as it is.
  if (path != "/") path += '/';
  return copyOutPath(path, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  std::u16string wide;
  std::string ansi;
  // The directory is held as UTF-8 and reaches the ANSI code page by way of UTF-16. If either step
  // fails the call returns 0, and the second is not tried after a failed first.
  if (!kvfiles::utf16FromUtf8(kvfiles::windowsDirectory(), &wide) || !kvkernel::ansiFromUtf16(wide, &ansi)) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  return kvfiles::copyOutText<char>(ansi, buffer, size);
}
