// PathText.cpp - the path functions, one template per job for both character forms.
#include "kvactivexctrl/pictor/internal/base/PathText.h"

#include <algorithm>
#include <string_view>

namespace {

// Cuts backslash-separated paths into parts, with each template serving both character widths.
// Searches return pointers into the caller's path, while base names and directories are copied
// into the static buffer of their width. Paths must not be null, since their length is measured
// without a check.
constexpr size_t kBufferSize = 1024;

WCHAR g_wideResult[kBufferSize];
char g_narrowResult[kBufferSize];

template <class Char>
Char* resultBuffer();
template <>
WCHAR* resultBuffer<WCHAR>() {
  return g_wideResult;
}
template <>
char* resultBuffer<char>() {
  return g_narrowResult;
}

// The terminator goes to buffer[count], so count may be at most kBufferSize - 1; both callers
// ensure this.
template <class Char>
const Char* copyToResult(const Char* first, size_t count) {
  Char* buffer = resultBuffer<Char>();
  std::copy_n(first, count, buffer);
  buffer[count] = Char{0};
  return buffer;
}

template <class Char>
const Char* lastOf(const Char* path, Char wanted) {
  const std::basic_string_view<Char> text(path);
  const size_t found = text.rfind(wanted);
  return found == text.npos ? nullptr : path + found;
}

template <class Char>
const Char* extensionOf(const Char* path) {
  const Char* dot = lastOf(path, Char{'.'});
  return dot != nullptr ? dot + 1 : path + std::basic_string_view<Char>(path).size();
}

template <class Char>
const Char* baseNameOf(const Char* path) {
  const Char* slash = lastOf(path, Char{'\\'});
  const Char* start = slash != nullptr ? slash + 1 : path;
  // Searching from start keeps dots in directory names out: C:\a.b\c has no dot after its last
  // backslash, so the name is c.
  const Char* dot = lastOf(start, Char{'.'});
  const Char* end = dot != nullptr ? dot : start + std::basic_string_view<Char>(start).size();
  return copyToResult(start, std::min<size_t>(static_cast<size_t>(end - start), kBufferSize - 1));
}

template <class Char>
const Char* directoryOf(const Char* path) {
  const Char* slash = lastOf(path, Char{'\\'});
  // For C:\dir\name.ext the last backslash is at index 6, so the six characters C:\dir are copied.
  const size_t count = slash != nullptr ? static_cast<size_t>(slash - path) : 0;
  // A count of 1023 just fits with its terminator; a longer directory is refused, not cut as a
  // base name is.
  if (count + 1 > kBufferSize) return nullptr;
  return copyToResult(path, count);
}

}  // namespace

const WCHAR* lastBackslash(const WCHAR* path) { return lastOf(path, u'\\'); }
const char* lastBackslashA(const char* path) { return lastOf(path, '\\'); }
const WCHAR* fileExtension(const WCHAR* path) { return extensionOf(path); }
const char* fileExtensionA(const char* path) { return extensionOf(path); }
const WCHAR* baseName(const WCHAR* path) { return baseNameOf(path); }
const char* baseNameA(const char* path) { return baseNameOf(path); }
const WCHAR* directoryPart(const WCHAR* path) { return directoryOf(path); }
const char* directoryPartA(const char* path) { return directoryOf(path); }
