// JDirectoryIterator.h - the entries of one directory that match a name pattern, with or without
// their details.
//
// The first next() chooses the mode for the whole enumeration: asked for any detail, it lists
// through the find calls and fills the details; asked for none, it reads only names through the
// native directory query on one open handle to the directory. Both modes give the same names, in
// the system's order, "." and ".." included. Entries added or removed meanwhile may or may not
// appear.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/files/findfile.h"
#include "platform/kernel/base/types.h"

class JDirectoryIterator {
 public:
  JDirectoryIterator() = default;
  // Closes the enumeration.
  virtual ~JDirectoryIterator();
  JDirectoryIterator(const JDirectoryIterator&) = delete;
  JDirectoryIterator& operator=(const JDirectoryIterator&) = delete;

  // Stores `directory` (trailing '\' and '/' removed) and `pattern` ('*' and '?' allowed) for the
  // next next(); nothing is asked of the system yet. Raises JSysError ERROR_INVALID_NAME for a
  // text that is not UTF-8. REQUIRES: no enumeration is open (a new iterator, or after reset).
  void open(const char* directory, const char* pattern);
  // The next entry's name, valid until the next call, or null at the end; fills every output
  // that is not null. Raises JSysError "FindFirstFile", "FindNextFile" or "CreateFileW",
  // JNtDllError "NtQueryDirectoryFile", or JTextError "NtQueryDirectoryFile returned an empty
  // result".
  const char* next(int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed);
  // Closes the enumeration; the next next() starts over, in the mode it then asks for.
  void reset();
  // reset, and the stored texts freed.
  void close();

 private:
  const char* nextDetailed(int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed);
  const char* nextName();

  std::u16string directory;
  std::u16string pattern;
  bool withDetails = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW findData{};
  std::string current;
};
