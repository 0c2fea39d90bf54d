// PathSplit.cpp - separator handling of 8-bit paths.
#include "kvapi/kvutils/core/PathSplit.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void stripTrailingSeparators(std::string& path, bool rootIfEmpty) {
  while (!path.empty() && isSeparator(path.back())) path.pop_back();
  // A path of separators alone, such as "//", has lost everything by now; the root comes back as
  // "\", whichever separator it was written with.
  if (rootIfEmpty && path.empty()) path.assign(1, '\\');
}

void ensureTrailingSeparator(std::string& path, bool leaveEmpty) {
  if (leaveEmpty && path.empty()) return;
  // Stripping first folds a run into one: "a//" becomes "a", then "a\".
  stripTrailingSeparators(path, false);
  path += '\\';
}

void splitPath(const std::string& path, std::string& directory, std::string& file, bool directoryWithSeparator) {
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) {
    directory.clear();
    file = path;
    return;
  }
  directory = path.substr(0, separator);
  file = path.substr(separator + 1);
  // For "/x" the cut leaves an empty directory: it becomes "\" with the separator and stays empty
  // without.
  if (directoryWithSeparator)
    ensureTrailingSeparator(directory, false);
  else
    stripTrailingSeparators(directory, false);
}
