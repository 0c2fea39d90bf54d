// path_errors.h - the last error of a call on a Linux path that the system refused, and the
// forms of a Linux path that calls need: its directory, its absolute form.
#pragma once

#include <string>

namespace kvfiles {

// Sets the last error for errno `err` of a call on `path`: ENOENT gives ERROR_PATH_NOT_FOUND
// when the directory that should hold `path` is missing, ERROR_FILE_NOT_FOUND otherwise; other
// values go through the errno table.
void setPathError(int err, const std::string& path);

// The directory that holds `path` ("." for a bare name).
std::string parentDirectory(std::string path);

// `path` made absolute against the current directory (unchanged when that cannot be read).
std::string absolutePath(const std::string& path);

}  // namespace kvfiles
