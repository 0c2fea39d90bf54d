// RegistryTextWriter.h - export of a registry key and everything beneath it as registry text
// (RegistryTextFormat.h).
//
// Written once over the key class; instances exist for JSystemRegistryKey and JLightRegistryKey.
// Lines end with a single LF; names and strings are written as they are, unescaped, in UTF-8 (the
// system keys' REG_EXPAND_SZ and REG_MULTI_SZ data are converted from UTF-16). Text forms:
// REG_SZ and REG_EXPAND_SZ "\"<text>\"", REG_BINARY "hex:" and ",%02x"-separated bytes on one
// line, REG_DWORD "dword:%08x", REG_MULTI_SZ the quoted strings separated by commas ("\"\"" for an
// empty list, so that the line reads back).
//
// A line that would not read back as written is never begun: a value of another type raises
// "Unknown REG_TYPE.\n", and a key path with a line feed, or a value name with a line feed or a
// double quote, or a string with a line feed, raises "unwritable name or text in <path or name>\n".
//
// Thread safety: none of its own; each key operation is as safe as the key class makes it.
#pragma once

class JSocket;

// Writes "REGEDIT4", an empty line and the tree of the key `path` names (a full path; leading
// backslashes skipped) to `target`, which the caller keeps. Raises "unknown root key" for a path
// without a root name, the key class's error for a missing key, and "incomplete export of <path>"
// after writing the rest when a sub-key's block could not be written whole. Each error is logged
// ("Exception CATCH") and raised again.
template <class Key>
void exportRegistryText(JSocket* target, const char* path);

// Writes the block of `key` (its key line showing `path`, its values, an empty line), then the
// blocks of its sub-keys depth first, in the key class's list order. An error in a sub-key's
// block is logged and the export goes on with the next sub-key; returns false when that happened
// anywhere beneath `key`. Errors in the key's own block are raised.
template <class Key>
bool exportKeyTree(const Key& key, const char* path, JSocket* target);
