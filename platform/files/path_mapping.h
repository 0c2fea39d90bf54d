// path_mapping.h - the one place where a Windows path becomes a Linux path.
//
// '\' and '/' both separate. The forms, after the characters are checked:
//   "X:\rest"          drive X's root from the drive table (drive_table.h) + rest; "X:" alone is
//                      the root. ERROR_INVALID_DRIVE for a drive the table lacks.
//   "\\host\share\rest" the share's root from the share table + rest. ERROR_BAD_NET_NAME for a
//                      share the table lacks.
//   "\\.\NAME"         the device NAME; never looked up on disk.
//   anything else      a Linux path, absolute or relative to the current directory, with '\'
//                      turned into '/' and nothing else changed (the layer returns Linux paths,
//                      and they come back this way).
// Below a drive or share root, "." is dropped and ".." removes the name before it; a ".." that
// would climb above the root refuses the path. A trailing separator is kept.
//
// Refused with ERROR_INVALID_NAME: control characters, '<', '>', '"', '|', a ':' other than a
// drive's, '*' and '?' (allowed only in the last component of a search pattern), a drive-relative
// "X:rest", "\\host" without a share, "\\.\" without a name, an unpaired surrogate. Refused with
// ERROR_FILENAME_EXCED_RANGE, never truncated: a component longer than 255 bytes or a Linux path
// longer than 4095 bytes (both in UTF-8). ERROR_PATH_NOT_FOUND for an empty path.
//
// Names are not folded: opening is case-sensitive as Linux is.
//
// Thread safety: any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"

namespace kvfiles {

struct MappedPath {
  bool device = false;
  std::string linuxPath;      // UTF-8; when not a device
  std::u16string deviceName;  // NAME, with '/' turned into '\'; when a device
};

enum class Wildcards { Refused, InLastComponent };

// Maps `path`. Returns ERROR_SUCCESS with *out filled, or one of the errors above.
DWORD mapPath(std::u16string_view path, Wildcards wildcards, MappedPath* out);

// For the calls that take a file system path: maps `path` into *linuxPath, or returns false
// with the last error set: the errors of mapPath, ERROR_INVALID_PARAMETER for a null path,
// ERROR_INVALID_NAME for a device path.
bool mapFileSystemPath(LPCWSTR path, std::string* linuxPath, Wildcards wildcards = Wildcards::Refused);

}  // namespace kvfiles
