// RegistryTextReader.h - import of registry text (RegistryTextFormat.h) into registry keys.
//
// Written once over the key class; instances exist for JSystemRegistryKey and JLightRegistryKey.
//
// The import reads lines ended by LF or CR LF; a last line without its line end is not read. When
// the first line begins with "HTTP/1.", it and every line up to and including the first empty one
// are skipped. Then empty lines, ";" comments and the line "REGEDIT4" are skipped, a line beginning
// with "[" is a key line, and any other line a value line (ignored before the first key line). A
// value line is "\"<name>\"", optional blanks, "=" and the text, or <name>=<text> with the name
// taken literally; the text is "dword:<hex number>" (the low 32 bits, anything after the number
// ignored), "hex:" and comma-separated hexadecimal bytes (the low 8 bits of each), or a quoted
// string (only the first and the last double quote removed, nothing unescaped, stored as REG_SZ).
//
// It rejects, with JTextError and before changing anything for that line:
//   "missing ] at <text>"           a key line whose last character is not "]";
//   "bad prefix in <path>"          with prefix replacement, a path not beginning with the first one;
//   "unknown root key in <path>"    a path not beginning with a root name (deletion lines included);
//   "missing quote for <line>\n"    a quoted name without its closing quote;
//   "missing = for <line>\n"        no "=" after the name (continuation lines, blank lines);
//   "unknown key format at <line>\n" any other text: "dword:" without digits, typed hex forms
//                                   "hex(n):", a hex field without hexadecimal digits (which a
//                                   continuation "\" is), a lone "-", a blank before the text.
// The first error ends the import; what the lines before it stored stays.
//
// Thread safety: none of its own; each key operation is as safe as the key class makes it.
#pragma once

#include <memory>

class JSocket;

// Reads the whole of `source` and creates the keys and values it names; an existing value of the
// same name is replaced whatever its type. With `newPrefix` not null, the first key line's path is
// the old prefix, which every key line's path must begin with and which `newPrefix` replaces.
// Takes ownership of `source` and deletes it on every exit. Errors of the keys and the socket pass
// through unchanged; each error is logged ("Exception CATCH") and raised again.
template <class Key>
void importRegistryText(JSocket* source, const char* newPrefix);

// Creates (or opens) `path` beneath `parent` one component at a time (KEY_ALL_ACCESS) and returns
// the last key. The backslashes of `path` are overwritten with zeros.
template <class Key>
std::unique_ptr<Key> createKeyPath(const Key& parent, char* path);
