// crtformat.cpp - the I64 rewrite and the bounded-print result.
#include "platform/kernel/text/crtformat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kI64[] = "I64";
constexpr size_t kI64Length = sizeof kI64 - 1;

// The 'I' of the first I64 length modifier at or after `p`, or null.
const char* nextI64(const char* p) {
  while ((p = std::strchr(p, '%')) != nullptr) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    // Flags, width and precision of printf; assignment suppression and width of scanf.
    while (*p != '\0' && std::strchr("-+ #0'*.123456789", *p) != nullptr) ++p;
    if (std::strncmp(p, kI64, kI64Length) == 0) return p;
  }
  return nullptr;
}

// The format with every I64 modifier written as "ll". A format without one is used as it is; a
// rewritten one lives on the stack unless it is long.
class CrtFormat {
 public:
  explicit CrtFormat(const char* format) : rewritten(format) {
    const char* hit = nextI64(format);
    if (hit == nullptr) return;
    const size_t length = std::strlen(format);  // the rewrite only shortens
    char* out = local;
    if (length >= sizeof local) {
      heap = static_cast<char*>(std::malloc(length + 1));
      out = heap;
    }
    rewritten = out;
    if (out == nullptr) return;
    const char* from = format;
    for (; hit != nullptr; hit = nextI64(hit + kI64Length)) {
      std::memcpy(out, from, static_cast<size_t>(hit - from));
      out += hit - from;
      *out++ = 'l';
      *out++ = 'l';
      from = hit + kI64Length;
    }
    std::strcpy(out, from);
  }
  ~CrtFormat() { std::free(heap); }
  CrtFormat(const CrtFormat&) = delete;
  CrtFormat& operator=(const CrtFormat&) = delete;

  // Null when the memory for a long format ran out.
  const char* text() const { return rewritten; }

 private:
  char local[256];
  char* heap = nullptr;
  const char* rewritten;
};

}  // namespace

int kvVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  const CrtFormat crt(format);
  const int length = crt.text() != nullptr ? std::vsnprintf(buffer, size, crt.text(), args) : -1;
  if (size > 0) {
    if (length < 0) buffer[0] = '\0';
    buffer[size - 1] = '\0';
  }
  return length < 0 || static_cast<size_t>(length) >= size ? -1 : length;
}

int kvSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = kvVsnprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

int kvVsscanf(const char* text, const char* format, va_list args) {
  const CrtFormat crt(format);
  return crt.text() != nullptr ? std::vsscanf(text, crt.text(), args) : EOF;
}

int kvSscanf(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = kvVsscanf(text, format, args);
  va_end(args);
  return result;
}
