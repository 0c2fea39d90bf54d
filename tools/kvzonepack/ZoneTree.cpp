// ZoneTree.cpp - a walk of the tree that keeps the TZif files.
#include "tools/kvzonepack/ZoneTree.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Walks the tree once and keeps the regular files that pass three tests: the first path component
// is not an excluded name, the resolved target lies under the resolved root, and the content
// starts with the magic. The cheap name test comes first, and a file is opened only after the
// others pass.
bool leftOut(const fs::path& relative) {
  const std::string top = relative.begin()->string();
  return top == "posix" || top == "right" || top == "localtime";
}

// A file shorter than four bytes fails the read and is skipped.
bool startsWithMagic(const fs::path& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(magic, sizeof magic) && std::string(magic, sizeof magic) == "TZif";
}

// Compares whole path components, so /a/bc is not taken to be inside /a/b.
bool inside(const fs::path& root, const fs::path& target) {
  const auto [end, _] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return end == root.end();
}

}  // namespace

std::vector<ZoneFile> listZoneFiles(const fs::path& root) {
  const fs::path canonicalRoot = fs::canonical(root);
  std::vector<ZoneFile> zones;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path relative = entry.path().lexically_relative(root);
    if (leftOut(relative) || !entry.is_regular_file()) continue;
    // With an error code, an entry that cannot be resolved is skipped instead of ending the walk
    // with an exception.
    std::error_code error;
    const fs::path target = fs::canonical(entry.path(), error);
    if (error || !inside(canonicalRoot, target) || !startsWithMagic(target)) continue;
    // The name comes from the entry, not its target, so two links to one file give two zones.
    zones.push_back({relative.generic_string(), entry.path()});
  }
  // Directory iteration has no fixed order; sorting makes the result repeatable.
  std::sort(zones.begin(), zones.end(), [](const ZoneFile& a, const ZoneFile& b) { return a.name < b.name; });
  return zones;
}
