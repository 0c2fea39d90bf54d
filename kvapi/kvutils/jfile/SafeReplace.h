// SafeReplace.h - replacing a file so that readers see the old or the new content, never a mix:
// the new content goes into a copy of the writing thread's own, which then moves over the file.
//
// The copy of `path` is path + "." + the thread id in decimal, so two threads saving one file do
// not share a copy (the last commit wins), and commitFile must run on the thread that called
// openTempForWrite. openAndPurgeTemps removes the copies a writer left behind.
//
// Thread safety: any thread, each with its own copy.
#pragma once

class JFileSocket;

// A new shared read-write file socket over the calling thread's empty copy of `path`. Raises
// JSysError 'CreateFile("copy")'.
JFileSocket* openTempForWrite(const char* path);
// Flushes `file` to disk, deletes it and moves the copy over `path`. Failures are logged at
// EXCEPTION (10) as "Exception CATCH"; when the flush fails the copy is not moved, so `path`
// keeps its old content. REQUIRES: `file` came from openTempForWrite(path) on this thread.
void commitFile(JFileSocket* file, const char* path);
// A new shared read-only file socket over `path`; then, for a path with '\' separators, every
// file of its directory whose name starts with the file name and "." is deleted (failures are
// logged as "Exception CATCH" and skipped). Raises JSysError 'CreateFile("path")' and purges
// nothing when the file cannot be opened.
JFileSocket* openAndPurgeTemps(const char* path);
