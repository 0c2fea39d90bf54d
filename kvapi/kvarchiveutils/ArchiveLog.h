// ArchiveLog.h - the log calls of the archive model: formatted lines with their source file and
// context, and the catch convention that keeps the caught error's text for a line of its own.
//
// Thread safety: as the log call.
#pragma once

#include <string>

class JError;

// Formats as printf into 2048 characters (longer lines are cut) and logs the text at `level`
// with the source `file`, `line` and `context` (null: none).
void logArchive(int level, const char* file, int line, const char* context, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Logs `error` as every caught error is logged ("Exception CATCH", level 10), deletes it and
// returns its text.
std::string catchErrorText(JError* error, const char* file, int line);
