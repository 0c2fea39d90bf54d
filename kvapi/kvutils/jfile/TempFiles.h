// TempFiles.h - scratch-file names from one process-wide counter, and anonymous scratch files.
//
// The counter starts at the system tick count when first used and goes up by one per name.
//
// Thread safety: any thread; the counter is taken under its own mutex. The scratch files are made
// in the process's current directory.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes "%08X.tmp" with the next counter value into `buffer` (`size` bytes, terminated, cut to
// fit); size 0 writes nothing.
void makeTempFileName(char* buffer, size_t size);

// A new read-write binary stream over a file of the next scratch name in the current directory,
// deleted when the stream is closed. The name must be new: an existing file of that name is left
// alone and the call fails. Null on failure; nothing raised.
std::FILE* openTempFile();
