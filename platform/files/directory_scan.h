// directory_scan.h - the names in one directory that match a search pattern, as the find calls
// and the native directory query list them.
//
// "." and ".." come first, then the other names in the system's order. A name that is not UTF-8
// is skipped: no wide call could name it. Patterns: '*' matches any run of characters, '?' any
// one character; letters match in either case (ASCII and Latin-1), as on the real platform.
//
// Thread safety: a scan belongs to one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/native_names.h"

namespace kvfiles {

// Whether `name` matches `pattern`.
bool matchesPattern(std::u16string_view pattern, std::u16string_view name);

class DirectoryScan {
 public:
  DirectoryScan(native::DirectoryStreamPtr stream, std::u16string_view pattern);

  // 1 with the next matching name in *name, 0 after the last, -errno when the system fails.
  int next(std::u16string* name);
  // Starts again at the first name.
  void restart();

 private:
  native::DirectoryStreamPtr stream;
  std::u16string foldedPattern;
  int dotsListed = 0;  // how many of "." and ".." were considered
};

}  // namespace kvfiles
