// DirectoryTree.h - whole directory trees: creating every level of a path, counting the files
// below a directory.
//
// Thread safety: any thread.
#pragma once

#include <cstdint>
#include <string>

// Creates every directory of `path` ('/' or '\' separated) from the top down: from the drive
// root, or for a network path "\\server\share\..." from the share. A level that cannot be
// created (mostly because it exists) is logged at EXCEPTION (10) as "Exception CATCH" and
// skipped. Raises JSysError "FindFirstFile" when the whole path does not exist at the end.
void createDirectoryTree(const char* path);

// The number of files below `path`, subdirectories included ("." and ".." skipped); adds their
// sizes to *totalSize, which it never resets. Raises the errors of JDirectoryIterator.
uint64_t countDirectoryFiles(const char* path, uint64_t* totalSize);
