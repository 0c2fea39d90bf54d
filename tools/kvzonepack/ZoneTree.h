// ZoneTree.h - the zones of a compiled time-zone tree such as /usr/share/zoneinfo.
//
// A zone is every file under the root, followed through links, that starts with "TZif"; its
// name is its path from the root with "/" separators. Left out: the "posix" and "right" copies
// of the tree, "localtime" (the machine's own setting), and links that lead out of the root.
//
// Thread safety: reads the file system only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ZoneFile {
  std::string name;
  std::filesystem::path path;
};

// The zones under `root`, sorted by name. Throws std::filesystem::filesystem_error when the tree
// cannot be read.
std::vector<ZoneFile> listZoneFiles(const std::filesystem::path& root);
