// codepage.cpp - Windows-1252 and UTF-8 to and from UTF-16.
#include "platform/com/codepage.h"

#include <cstring>
#include <string>

#include "platform/kernel/lasterror.h"
#include "platform/kernel/winerror.h"

namespace {

// Converts text in two stages: each public function checks its arguments, builds the whole
// converted string in memory, and hands it to deliver, which either reports the size or copies it
// out. Because conversion finishes before the copy, a failure leaves the destination buffer
// untouched. Windows-1252 goes through a 32-entry table for its one irregular row; UTF-8 goes
// through code points, with surrogate pairs joined or split on the way. Errors leave through fail,
// which sets the thread's last error and returns 0.
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr char16_t kRow80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isAnsi(UINT codePage) { return codePage == CP_ACP || codePage == CP_THREAD_ACP; }
// Takes char32_t so that both UTF-16 units and decoded code points can be tested.
bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Copies `text` out as the conversion functions do: the size when `capacity` is 0.
template <class Char>
int deliver(const std::basic_string<Char>& text, Char* dest, int capacity) {
  // The size is returned as an int, so a longer result could not be reported.
  if (text.size() > INT32_MAX) return fail(ERROR_INVALID_PARAMETER);
  // Tested before dest, so a caller may pass a null buffer to measure the text first.
  if (capacity == 0) return static_cast<int>(text.size());
  // All or nothing: a buffer that is too small receives no partial text.
  if (dest == nullptr || text.size() > static_cast<size_t>(capacity)) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dest, text.data(), text.size() * sizeof(Char));
  return static_cast<int>(text.size());
}

// The length in units to convert. A negative length means the source ends in a zero unit, and that
// terminator is counted, so it is converted and included in the returned size; with an explicit
// length no terminator is added.
template <class Char>
size_t lengthOf(const Char* source, int length) {
  if (length >= 0) return static_cast<size_t>(length);
  size_t count = 0;
  while (source[count] != 0) ++count;
  return count + 1;
}

std::u16string fromAnsi(const unsigned char* bytes, size_t count) {
  std::u16string text(count, u'\0');
  // Only 0x80 to 0x9F need the table: byte 0x80 becomes 0x20AC, while 0xE9 stays 0x00E9.
  for (size_t i = 0; i < count; ++i) text[i] = bytes[i] >= 0x80 && bytes[i] < 0xA0 ? kRow80[bytes[i] - 0x80] : bytes[i];
  return text;
}

// The Windows-1252 byte of `unit`, or -1.
int ansiByteOf(char16_t unit) {
  // Units 0x80 to 0x9F are left to the table search: 0x0081 is found there and keeps its value,
  // but 0x0085 is not, because byte 0x85 stands for 0x2026.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i)
    if (kRow80[i] == unit) return 0x80 + i;
  return -1;
}

// Sets *usedDefault only to TRUE; the caller must clear it beforehand.
std::string toAnsi(const char16_t* units, size_t count, char defaultChar, BOOL* usedDefault) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    const int byte = ansiByteOf(units[i]);
    if (byte >= 0) {
      bytes += static_cast<char>(byte);
      continue;
    }
    // Skips the low half of a pair, so that one character outside the table yields one default
    // character, not two.
    if (isHighSurrogate(units[i]) && i + 1 < count && isLowSurrogate(units[i + 1])) ++i;
    bytes += defaultChar;
    if (usedDefault != nullptr) *usedDefault = TRUE;
  }
  return bytes;
}

// The length (2 to 4) of the valid UTF-8 sequence at bytes[i], or 0.
size_t sequenceLength(const unsigned char* bytes, size_t count, size_t i, char32_t& code) {
  // Lead bytes: the sequence length, the bits the lead carries, the least code of that length.
  constexpr struct {
    unsigned char first, last;
    size_t length;
    unsigned char bits;
    char32_t minimum;
  } kLeads[] = {{0xC2, 0xDF, 2, 0x1F, 0x80}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}};
  // The lead ranges leave out 0xC0 and 0xC1, which could only begin overlong forms, and 0xF5
  // upwards, which would exceed 0x10FFFF.
  const unsigned char lead = bytes[i];
  size_t length = 0;
  char32_t minimum = 0;
  for (const auto& kind : kLeads) {
    if (lead < kind.first || lead > kind.last) continue;
    length = kind.length;
    minimum = kind.minimum;
    code = lead & kind.bits;
  }
  if (length == 0) return 0;
  // Keeps the loop below from reading past the input when a sequence is cut short.
  if (i + length > count) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = code << 6 | (bytes[i + k] & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800) and encoded surrogates. `code` has
  // been changed by then, so it is meaningful only when the returned length is not 0.
  if (code < minimum || code > 0x10FFFF || isHighSurrogate(code) || isLowSurrogate(code)) return 0;
  return length;
}

bool fromUtf8(const unsigned char* bytes, size_t count, bool strict, std::u16string& text) {
  for (size_t i = 0; i < count;) {
    if (bytes[i] < 0x80) {
      text += static_cast<char16_t>(bytes[i++]);
      continue;
    }
    char32_t code = 0;
    const size_t length = sequenceLength(bytes, count, i, code);
    if (length == 0) {
      if (strict) return false;
      text += kReplacement;
      // Advances one byte only, so valid text after a broken sequence is kept: E2 82 41 gives two
      // replacements and then 'A'.
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // For 0x1F600 the offset is 0xF600; its high bits give 0xD83D and its low ten bits 0xDE00.
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += length;
  }
  return true;
}

bool toUtf8(const char16_t* units, size_t count, bool strict, std::string& bytes) {
  for (size_t i = 0; i < count; ++i) {
    char32_t code = units[i];
    if (isHighSurrogate(code) && i + 1 < count && isLowSurrogate(units[i + 1])) {
      // Joins the pair before encoding, so that it becomes one four-byte sequence; 0xD83D 0xDE00
      // gives 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
      // `bytes` may already hold part of the output here; the caller discards it.
      if (strict) return false;
      code = kReplacement;
    }
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xC0 | code >> 6);
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xE0 | code >> 12);
      bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | code >> 18);
      bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return true;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest, int destLength) {
  // Must come before lengthOf, which reads the source when the length is -1.
  if (source == nullptr || destLength < 0 || sourceLength < -1 || (!isAnsi(codePage) && codePage != CP_UTF8))
    return fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) return fail(ERROR_INVALID_FLAGS);
  // Bytes are read as unsigned, since a signed char of 0x80 or above would be negative and miss
  // the table range.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(source);
  const size_t count = lengthOf(source, sourceLength);
  std::u16string text;
  if (isAnsi(codePage))
    text = fromAnsi(bytes, count);
  else if (!fromUtf8(bytes, count, (flags & MB_ERR_INVALID_CHARS) != 0, text))
    return fail(ERROR_NO_UNICODE_TRANSLATION);
  return deliver(text, dest, destLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (source == nullptr || destLength < 0 || sourceLength < -1 || (!isAnsi(codePage) && codePage != CP_UTF8))
    return fail(ERROR_INVALID_PARAMETER);
  const size_t count = lengthOf(source, sourceLength);
  std::string bytes;
  if (isAnsi(codePage)) {
    if (flags != 0) return fail(ERROR_INVALID_FLAGS);
    // Cleared before the conversion because toAnsi writes it only when a substitution happens.
    if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
    bytes = toAnsi(source, count, defaultChar != nullptr ? *defaultChar : '?', usedDefaultChar);
  } else {
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
    // UTF-8 can encode every code point, so a default character has no use there, and asking for
    // one is an error.
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!toUtf8(source, count, (flags & WC_ERR_INVALID_CHARS) != 0, bytes)) return fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  return deliver(bytes, dest, destLength);
}
