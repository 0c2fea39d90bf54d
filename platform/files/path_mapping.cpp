// path_mapping.cpp - Windows path forms onto Linux paths.
#include "platform/files/path_mapping.h"

#include <algorithm>
#include <vector>

#include "platform/files/drive_table.h"
#include "platform/files/name_text.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvfiles {
namespace {

// Converts a wide path in three stages: the characters are checked, the prefix picks the form, and
// the form's mapper builds the UTF-8 result. Drive and share paths meet in mapBelowRoot, which
// resolves dots and keeps the result under the root, while other paths go through mapLinuxPath
// almost as they are. Errors travel back as return values; mapFileSystemPath, the entry for file
// system calls, turns them into the last error.
constexpr size_t kMaxComponentBytes = 255;
constexpr size_t kMaxLinuxPathBytes = 4095;

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool hasDrivePrefix(std::u16string_view path) { return path.size() >= 2 && path[1] == u':' && isDriveLetter(path[0]); }

// Checks every character of `path` against the Windows name rules.
DWORD checkCharacters(std::u16string_view path, Wildcards wildcards) {
  // Index just past the last separator, where wildcards may begin: 4 for "a\b\*.txt".
  size_t lastComponent = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (isSeparator(path[i])) lastComponent = i + 1;
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    const bool wildcard = c == u'*' || c == u'?';
    const bool allowedWildcard = wildcard && wildcards == Wildcards::InLastComponent && i >= lastComponent;
    // Only the colon right after a leading drive letter passes, so "C:\x:y" is refused for its
    // second one.
    const bool driveColon = c == u':' && i == 1 && hasDrivePrefix(path);
    const bool reserved = c == u'<' || c == u'>' || c == u'"' || c == u'|' || (c == u':' && !driveColon);
    if (c < 0x20 || reserved || (wildcard && !allowedWildcard)) return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

// The components of `rest` between separators, empty ones skipped.
std::vector<std::u16string_view> splitComponents(std::u16string_view rest) {
  std::vector<std::u16string_view> components;
  size_t start = 0;
  // Running one past the end treats the end as a separator, which closes the last component.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !isSeparator(rest[i])) continue;
    if (i > start) components.push_back(rest.substr(start, i - start));
    start = i + 1;
  }
  return components;
}

// Appends the UTF-8 form of `component` to `out`, within the Linux limits.
DWORD appendComponent(std::u16string_view component, std::string* out) {
  std::string bytes;
  if (!utf8FromUtf16(component, &bytes)) return ERROR_INVALID_NAME;
  // The limit is on bytes, not characters: 100 characters of three UTF-8 bytes each make 300 and
  // are refused.
  if (bytes.size() > kMaxComponentBytes) return ERROR_FILENAME_EXCED_RANGE;
  *out += bytes;
  return ERROR_SUCCESS;
}

DWORD checkLength(const std::string& path) {
  return path.size() > kMaxLinuxPathBytes ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

// `rest` below the Linux directory `root`, with "." and ".." resolved by name.
DWORD mapBelowRoot(std::string root, std::u16string_view rest, std::string* out) {
  // Names that survive so far. "a\..\b" pushes "a", drops it and ends with "b" alone, without
  // looking at the disk.
  std::vector<std::u16string_view> kept;
  for (const std::u16string_view component : splitComponents(rest)) {
    if (component == u".") continue;
    if (component != u"..") {
      kept.push_back(component);
    } else if (kept.empty()) {
      // Nothing is left to remove, so this ".." would leave the root.
      return ERROR_INVALID_NAME;
    } else {
      kept.pop_back();
    }
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const std::u16string_view component : kept) {
    // The root was stripped of trailing slashes, except for "/" itself, which must not get a
    // second one.
    if (root != "/") root += '/';
    if (const DWORD error = appendComponent(component, &root)) return error;
  }
  // Splitting dropped the trailing separator, so it is put back here; a bare "\" below "/srv/c"
  // gives "/srv/c/".
  if (!rest.empty() && isSeparator(rest.back()) && root.back() != '/') root += '/';
  *out = std::move(root);
  return checkLength(*out);
}

DWORD mapLinuxPath(std::u16string_view path, std::string* out) {
  std::string result;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    // Empty components are appended too, so "/a//b" keeps both slashes, and "." and ".." stay for
    // the kernel to resolve.
    if (const DWORD error = appendComponent(path.substr(start, i - start), &result)) return error;
    if (i < path.size()) result += '/';
    start = i + 1;
  }
  *out = std::move(result);
  return checkLength(*out);
}

// The index of the first separator in `text`, or its size.
size_t firstSeparator(std::u16string_view text) {
  return static_cast<size_t>(std::find_if(text.begin(), text.end(), isSeparator) - text.begin());
}

// `rest` is what follows the leading "\\".
DWORD mapNetworkPath(std::u16string_view rest, std::string* out) {
  const std::u16string_view host = rest.substr(0, firstSeparator(rest));
  // For "host\share\dir" this leaves "share\dir". The minimum covers a host with no separator
  // after it, where size plus one would run past the end.
  rest.remove_prefix(std::min(rest.size(), host.size() + 1));
  const std::u16string_view share = rest.substr(0, firstSeparator(rest));
  if (host.empty() || share.empty()) return ERROR_INVALID_NAME;
  std::string root;
  if (const DWORD error = shareRoot(host, share, &root)) return error;
  return mapBelowRoot(std::move(root), rest.substr(share.size()), out);
}

}  // namespace

// `out` counts only on ERROR_SUCCESS: the length is checked after the path is stored, so a refused
// path may still be in it.
DWORD mapPath(std::u16string_view path, Wildcards wildcards, MappedPath* out) {
  *out = MappedPath{};
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (const DWORD error = checkCharacters(path, wildcards)) return error;
  // Either kind of separator counts, so "//tmp/x" is read as host "tmp" and share "x", not as a
  // Linux path.
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    const std::u16string_view rest = path.substr(2);
    // A dot makes a device only when a separator follows; "\\.name\share" is still a network path.
    if (rest.size() < 2 || rest[0] != u'.' || !isSeparator(rest[1])) return mapNetworkPath(rest, &out->linuxPath);
    if (rest.size() == 2) return ERROR_INVALID_NAME;
    out->device = true;
    out->deviceName = rest.substr(2);
    for (char16_t& c : out->deviceName)
      if (c == u'/') c = u'\\';
    return ERROR_SUCCESS;
  }
  if (hasDrivePrefix(path)) {
    const std::u16string_view rest = path.substr(2);
    // "C:name" would depend on a current directory per drive, so it is refused.
    if (!rest.empty() && !isSeparator(rest[0])) return ERROR_INVALID_NAME;
    std::string root;
    // The drive is looked up in upper case: 'c' (0x63) less 0x20 is 'C' (0x43).
    const char16_t letter = path[0] >= u'a' ? static_cast<char16_t>(path[0] - 0x20) : path[0];
    if (const DWORD error = driveRoot(letter, &root)) return error;
    return mapBelowRoot(std::move(root), rest, &out->linuxPath);
  }
  return mapLinuxPath(path, &out->linuxPath);
}

bool mapFileSystemPath(LPCWSTR path, std::string* linuxPath, Wildcards wildcards) {
  // A null path skips the mapping and fails with this value.
  DWORD error = ERROR_INVALID_PARAMETER;
  MappedPath mapped;
  if (path != nullptr) error = mapPath(path, wildcards, &mapped);
  if (error == ERROR_SUCCESS && mapped.device) error = ERROR_INVALID_NAME;
  // On failure `linuxPath` is left untouched.
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  *linuxPath = std::move(mapped.linuxPath);
  return true;
}

}  // namespace kvfiles
