// DirectoryTree.cpp - creating a directory path level by level, counting a tree's files.
#include "kvapi/kvutils/base/DirectoryTree.h"

#include <cstring>

#include "kvapi/kvutils/base/FileDetails.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JDirectoryIterator.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Builds a directory path one level at a time and counts files by recursion. createDirectoryTree
// cuts the path at each separator and hands every prefix to createLevel, which logs a failure and
// carries on. The caller therefore learns of a missing path only from the closing lookup.
void createLevel(const std::string& path) {
  try {
    createDirectory(path.c_str());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

// The first separator to create a level at: past the server name of a network path.
size_t firstSeparator(const std::string& path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    const size_t afterServer = path.find('\\', 2);
    // For "\\server\share\dir" the separators found are at 8 and then 14, so the first level made
    // is "\\server\share\" and never the bare server name.
    return afterServer == std::string::npos ? afterServer : path.find('\\', afterServer + 1);
  }
  return path.find('\\');
}

}  // namespace

void createDirectoryTree(const char* path) {
  std::string tree = path != nullptr ? path : "";
  for (char& c : tree)
    if (c == '/') c = '\\';
  while (!tree.empty() && tree.back() == '\\') tree.pop_back();

  // "C:\a\b" yields "C:\" and "C:\a\" here; the last level has no separator after it and is made
  // below the loop.
  for (size_t p = firstSeparator(tree); p != std::string::npos; p = tree.find('\\', p + 1))
    createLevel(tree.substr(0, p + 1));
  createLevel(tree);
  getFileInfoByName(tree.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

uint64_t countDirectoryFiles(const char* path, uint64_t* totalSize) {
  JDirectoryIterator entries;
  entries.open(path, "*");
  uint64_t count = 0;
  int kind = 0;
  uint64_t size = 0;
  // Asking for kind and size puts the iterator in its detailed mode. The name belongs to this
  // call's iterator, so it stays valid while the recursion runs on its own.
  while (const char* name = entries.next(&kind, &size, nullptr, nullptr, nullptr)) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (kind == kFileKindDirectory) {
      count += countDirectoryFiles((std::string(path) + "/" + name).c_str(), totalSize);
    } else {
      *totalSize += size;
      ++count;
    }
  }
  return count;
}
