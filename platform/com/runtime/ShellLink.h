// ShellLink.h - creating the shell link object (shlobj.h), for the built-in class table.
#pragma once

#include <string>

#include "platform/com/base/unknown.h"

namespace kvcom {

// A new shell link object asked for `iid` (IUnknown, IShellLinkW or IPersistFile).
HRESULT createShellLink(REFIID iid, void** object);

// The target of the symbolic link `link` (UTF-8) into *target, made absolute from the link's
// folder; false when `link` is not a symbolic link, with the last error set (file not found for
// a missing file).
bool readShortcutTarget(const std::string& link, std::string* target);
// Whether `path` (UTF-8) names an existing file or folder.
bool shortcutTargetExists(const std::string& path);

}  // namespace kvcom
