// JUTF8Codec.cpp - one-pass UTF-16 <-> UTF-8 conversion into caller buffers.
#include "kvapi/kvutils/core/JUTF8Codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kUnbounded = SIZE_MAX;

size_t encodedSize(WCHAR unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

bool isHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes the UTF-8 form of `text` into `capacity` bytes, whole characters only, and terminates it.
// Returns the bytes written, without the terminator. REQUIRES: capacity > 0.
size_t encodeInto(const WCHAR* text, char* output, size_t capacity) {
  size_t written = 0;
  for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) {
    const WCHAR unit = *p;
    const size_t size = encodedSize(unit);
    // The halves of a surrogate pair are one character: both fit or neither is written.
    const size_t needed = isHighSurrogate(unit) && isLowSurrogate(p[1]) ? 2 * size : size;
    if (written + needed >= capacity) break;
    unsigned char* out = reinterpret_cast<unsigned char*>(output) + written;
    if (size == 1) {
      out[0] = static_cast<unsigned char>(unit);
    } else if (size == 2) {
      out[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    } else {
      out[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    }
    written += size;
  }
  output[written] = '\0';
  return written;
}

// Bytes of the sequence that `lead` starts, or 0 when it cannot start one.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xF8 && lead <= 0xFB) return 5;
  if (lead == 0xFC || lead == 0xFD) return 6;
  return 0;
}

// True when the `length` bytes at `p` all come before the text's terminator.
bool sequenceComplete(const unsigned char* p, int length) {
  for (int i = 1; i < length; ++i)
    if (p[i] == 0) return false;
  return true;
}

// Decodes the complete sequence of `length` bytes at `p` into `units`; returns 1 or 2.
int decodeSequence(const unsigned char* p, int length, WCHAR* units) {
  if (length == 1) {
    units[0] = p[0];
    return 1;
  }
  if (length == 2) {
    units[0] = static_cast<WCHAR>(((p[0] << 6) & 0x7FF) | (p[1] & 0x3F));
    return 1;
  }
  if (length == 4) {
    const uint32_t code = (static_cast<uint32_t>(p[0] & 0x07) << 18) | (static_cast<uint32_t>(p[1] & 0x3F) << 12) |
                          (static_cast<uint32_t>(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      units[0] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
      units[1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
      return 2;
    }
  }
  // The low 16 bits of the value, from the last three bytes.
  const unsigned char* tail = p + length - 3;
  units[0] = static_cast<WCHAR>((tail[0] << 12) | ((tail[1] << 6) & 0xFFF) | (tail[2] & 0x3F));
  return 1;
}

// Decodes `text` into `capacity` units, the terminator included, and terminates it. Returns the
// units written, without the terminator. REQUIRES: capacity > 0.
size_t decodeInto(const char* text, WCHAR* output, size_t capacity) {
  size_t written = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (p != nullptr && *p != 0) {
    const int length = sequenceLength(*p);
    if (length == 0 || !sequenceComplete(p, length)) break;
    WCHAR units[2];
    const int count = decodeSequence(p, length, units);
    if (written + static_cast<size_t>(count) >= capacity) break;
    for (int i = 0; i < count; ++i) output[written++] = units[i];
    p += length;
  }
  output[written] = 0;
  return written;
}

}  // namespace

int JUTF8Codec::utf8Length(const WCHAR* text) {
  size_t length = 0;
  for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) length += encodedSize(*p);
  return static_cast<int>(length);
}

int JUTF8Codec::utf16Length(const char* text) {
  int count = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (p != nullptr && *p != 0) {
    const int length = sequenceLength(*p);
    if (length == 0) break;
    if (!sequenceComplete(p, length)) return count + 1;
    WCHAR units[2];
    count += decodeSequence(p, length, units);
    p += length;
  }
  return count;
}

char* JUTF8Codec::encode(const WCHAR* text, char* output, int capacity) {
  if (capacity > 0) encodeInto(text, output, static_cast<size_t>(capacity));
  return output;
}

char* JUTF8Codec::encodeUnbounded(const WCHAR* text, char* output) {
  encodeInto(text, output, kUnbounded);
  return output;
}

std::string JUTF8Codec::toUTF8String(const WCHAR* text) {
  std::string result(static_cast<size_t>(utf8Length(text)), '\0');
  encodeUnbounded(text, result.data());  // the terminator lands on the string's own
  return result;
}

int JUTF8Codec::encodeAlloc(const WCHAR* text, char** out) {
  *out = nullptr;
  if (text == nullptr) return 0;
  const int length = utf8Length(text);
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (block == nullptr) return 0;
  encodeUnbounded(text, block);
  *out = block;
  return length;
}

WCHAR* JUTF8Codec::decode(const char* text, WCHAR* output, int capacity) {
  if (capacity > 0) decodeInto(text, output, static_cast<size_t>(capacity));
  return output;
}

int JUTF8Codec::decodeAlloc(const char* text, WCHAR** out) {
  *out = nullptr;
  if (text == nullptr) return 0;
  const size_t units = static_cast<size_t>(utf16Length(text)) + 1;
  WCHAR* block = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
  if (block == nullptr) return 0;
  *out = block;
  return static_cast<int>(decodeInto(text, block, units));
}

WCHAR* JUTF8Codec::widen(const char* text, WCHAR* output) {
  decodeInto(text, output, kUnbounded);
  return output;
}
