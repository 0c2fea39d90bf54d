// hive_reader.h - a key tree from its text form (hive_format.h).
#pragma once

#include <string_view>

#include "platform/registry/key_tree.h"

// Replaces `*top` by the tree in `text`. Returns false, leaving `*top` unspecified, for text that
// breaks the format: a first line other than the header; a key line that does not end with ']',
// does not lie beneath the first key line's key, or has an empty name or one holding a backslash;
// a time or value line before the first key line; a bad escape or bad UTF-8; a time other than 16
// hex digits; a dword other than 8 hex digits; a hex byte other than 2 hex digits; a value text
// of no known form; any other line that is neither empty nor a ';' comment. Key lines may come
// in any order; a repeated key line adds to the same key, a repeated value replaces the earlier.
bool readKeyFile(std::string_view text, RegKey* top);
