// RegistryTextFormat.h - the pieces of the registry text format that its reader and writer share.
//
// The text is 8-bit; key names, value names and strings are UTF-8. It opens with the line
// "REGEDIT4"; each key is a line "[<full path>]" followed by one line "\"<name>\"=<text form>" per
// value and an empty line. A full path is a root name, a backslash and the sub-key names from the
// root down joined by backslashes; a path that is only a root name is the root itself.
#pragma once

#include "platform/registry/registry.h"

inline constexpr char kRegistryTextHeader[] = "REGEDIT4";

// Finds the root name `path` begins with, testing HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG and HKEY_USERS in this order. On a match sets *root and
// *subPath (the text after the name and the one backslash that follows it) and returns true.
bool findRegistryRoot(const char* path, HKEY* root, const char** subPath);
