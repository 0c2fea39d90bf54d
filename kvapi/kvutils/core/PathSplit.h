// PathSplit.h - trailing separators and splitting a path into directory and file name.
//
// Paths are 8-bit strings; both '/' and '\' count as separators.
//
// Thread safety: reentrant.
#pragma once

#include <string>

// Removes every trailing separator; with `rootIfEmpty` a path left empty becomes "\".
void stripTrailingSeparators(std::string& path, bool rootIfEmpty);
// Ends `path` in exactly one "\" (an empty path stays empty with `leaveEmpty`).
void ensureTrailingSeparator(std::string& path, bool leaveEmpty);
// Splits `path` at its last separator: without one, directory empty and file the whole path;
// else the directory (with one trailing "\" when `directoryWithSeparator`, else without
// trailing separators) and the file after the separator.
void splitPath(const std::string& path, std::string& directory, std::string& file, bool directoryWithSeparator);
