// LogFileText.h - reading and safely replacing the small text files of an archive unit.
//
// readLogLines opens the file through the safe-file opener (which also removes copies left by
// an interrupted save) and cuts the whole content into lines at "\n", a "\r" before it dropped;
// a last line without its "\n" (a truncated file) is still returned. writeLogFile writes the
// text into the calling thread's copy of the file and commits it over the file.
//
// Thread safety: any thread; one writer per file at a time.
#pragma once

#include <string>
#include <vector>

class JFileSocket;

// Raises the opener's JSysError when the file cannot be opened, and the read's errors.
std::vector<std::string> readLogLines(const char* path);
// Raises the errors of creating or writing the copy; the file is then unchanged. Failures of
// the commit are logged and not raised.
void writeLogFile(const char* path, const std::string& text);
// Writes `text` into `copy` (from openTempForWrite(path), owned from here on) and commits it.
// Raises the write's errors after deleting the copy's socket.
void writeAndCommit(JFileSocket* copy, const char* path, const std::string& text);
