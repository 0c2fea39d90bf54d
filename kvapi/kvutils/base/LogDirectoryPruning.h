// LogDirectoryPruning.h - keeping the log files of a directory under a bound of bytes.
//
// Thread safety: any thread; two calls on one directory may try to delete the same file.
#pragma once

#include <cstdint>
#include <string>

// Lists the "KV_Log_*" entries of `directory` (Windows or Linux path), taking the plain files up
// to the first entry that is not one, and deletes them oldest first by last-write time while
// their sizes add up to more than `maxDirSize` bytes. Raises nothing: a listing that fails is
// logged as a CATCH line and nothing is deleted; a file that cannot be deleted is logged as a
// CATCH line, still counts, and the next one is tried.
void pruneLogDirectory(const std::string& directory, uint64_t maxDirSize);
