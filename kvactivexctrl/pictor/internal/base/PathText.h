// PathText.h - pieces of backslash-separated paths: the last backslash, the extension, the base
// name and the directory, each in a wide-character form and an 8-bit form (suffix A).
//
// lastBackslash and fileExtension point into the path. baseName and directoryPart copy into a
// static buffer of 1024 characters, one shared by the wide forms and one by the 8-bit forms, and
// return it; each such call overwrites the previous result of its form. Counts are in characters
// (16-bit units in the wide forms).
//
// Thread safety: lastBackslash and fileExtension on any thread; baseName and directoryPart from
// one thread at a time, and a result is valid only until the next call of the same form.
#pragma once

#include "platform/kernel/base/types.h"

// The last backslash of `path`, or null when there is none.
const WCHAR* lastBackslash(const WCHAR* path);
const char* lastBackslashA(const char* path);

// Just after the last dot of `path`, or the empty text at its end when it has no dot.
const WCHAR* fileExtension(const WCHAR* path);
const char* fileExtensionA(const char* path);

// The characters between the last backslash (or the start) and the last dot after it (or the
// end): C:\dir\name.ext gives name, C:\dir\.ext and a path ending in a backslash the empty text.
// A name of more than 1023 characters is cut to its first 1023.
const WCHAR* baseName(const WCHAR* path);
const char* baseNameA(const char* path);

// The characters before the last backslash: C:\dir\name.ext gives C:\dir. Null when they are
// 1024 or more (they would not fit the buffer with the terminator); the empty text for a path
// without a backslash.
const WCHAR* directoryPart(const WCHAR* path);
const char* directoryPartA(const char* path);
