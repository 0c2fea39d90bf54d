// codepage.cpp - Windows-1252 and UTF-8 to and from UTF-16.
#include "platform/kernel/text/codepage.h"

#include <cstdint>
#include <cstring>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/text/widetext.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr char16_t kRow80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char16_t unitOfAnsi(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kRow80[byte - 0x80] : byte; }

// The Windows-1252 byte of `unit`, or -1.
int ansiByteOf(char16_t unit) {
  // Units 0x80-0x9F are not accepted directly, since that row holds other characters. The table
  // search finds 0x20AC at index 0 and returns 0x80; of the control units it finds just the five
  // the table keeps, such as 0x0081.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i)
    if (kRow80[i] == unit) return 0x80 + i;
  return -1;
}

// `text` in Windows-1252 with `defaultChar` for each character it lacks; a surrogate pair is one
// character.
std::string ansiWithDefault(std::u16string_view text, char defaultChar, BOOL* usedDefault) {
  std::string bytes;
  for (size_t pos = 0; pos < text.size();) {
    const int byte = ansiByteOf(text[pos]);
    if (byte >= 0) {
      bytes += static_cast<char>(byte);
      ++pos;
      continue;
    }
    char32_t skipped;
    // Used only to step over the character: `pos` moves by two units for a surrogate pair and by
    // one for anything else, even an unpaired surrogate. "A" followed by a pair thus becomes "A?"
    // with the usual default.
    kvkernel::nextUtf16(text, pos, skipped);
    bytes += defaultChar;
    // The flag is only ever raised here; WideCharToMultiByte clears it beforehand.
    if (usedDefault != nullptr) *usedDefault = TRUE;
  }
  return bytes;
}

bool isAnsi(UINT codePage) { return codePage == CP_ACP || codePage == CP_THREAD_ACP; }

int fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Copies `text` out as the conversion functions do: the size when `capacity` is 0.
template <class Char>
int deliver(const std::basic_string<Char>& text, Char* dest, int capacity) {
  // The result is an int, so a longer text could not report its size.
  if (text.size() > INT32_MAX) return fail(ERROR_INVALID_PARAMETER);
  // This comes before the check of `dest`, so a size query may pass a null buffer.
  if (capacity == 0) return static_cast<int>(text.size());
  if (dest == nullptr || text.size() > static_cast<size_t>(capacity)) return fail(ERROR_INSUFFICIENT_BUFFER);
  // No terminator is added. The output ends with one only if the converted source included it, as
  // it does for length -1.
  std::memcpy(dest, text.data(), text.size() * sizeof(Char));
  return static_cast<int>(text.size());
}

// The `length` first units of `source`; -1 takes them up to and with the terminator.
template <class Char>
std::basic_string_view<Char> sourceText(const Char* source, int length) {
  if (length >= 0) return {source, static_cast<size_t>(length)};
  // The + 1 takes in the terminator, so "abc" with length -1 is four units, and the caller's
  // result counts it too.
  return {source, std::char_traits<Char>::length(source) + 1};
}

}  // namespace

namespace kvkernel {

std::u16string utf16FromAnsi(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = unitOfAnsi(static_cast<unsigned char>(text[i]));
  return out;
}

// On failure `out` keeps the part converted so far, so callers must go by the result.
bool ansiFromUtf16(std::u16string_view text, std::string* out) {
  out->clear();
  for (const char16_t unit : text) {
    const int byte = ansiByteOf(unit);
    if (byte < 0) return false;
    *out += static_cast<char>(byte);
  }
  return true;
}

}  // namespace kvkernel

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest, int destLength) {
  // Arguments are checked before flags, so a call with both wrong reports ERROR_INVALID_PARAMETER.
  if (source == nullptr || destLength < 0 || sourceLength < -1 || (!isAnsi(codePage) && codePage != CP_UTF8))
    return fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) return fail(ERROR_INVALID_FLAGS);
  const std::string_view bytes = sourceText(source, sourceLength);
  std::u16string text;
  // The text is converted in full before deliver copies it, so a failed conversion or a short
  // buffer leaves `dest` untouched. MB_ERR_INVALID_CHARS has no effect for the ANSI pages, where
  // every byte has a unit.
  if (isAnsi(codePage))
    text = kvkernel::utf16FromAnsi(bytes);
  else if ((flags & MB_ERR_INVALID_CHARS) == 0)
    text = kvkernel::utf16FromUtf8(bytes);
  else if (!kvkernel::utf16FromUtf8(bytes, &text))
    return fail(ERROR_NO_UNICODE_TRANSLATION);
  return deliver(text, dest, destLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (source == nullptr || destLength < 0 || sourceLength < -1 || (!isAnsi(codePage) && codePage != CP_UTF8))
    return fail(ERROR_INVALID_PARAMETER);
  const std::u16string_view units = sourceText(source, sourceLength);
  std::string bytes;
  if (isAnsi(codePage)) {
    if (flags != 0) return fail(ERROR_INVALID_FLAGS);
    // Cleared before the conversion, because ansiWithDefault writes it only when a replacement
    // happens.
    if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
    bytes = ansiWithDefault(units, defaultChar != nullptr ? *defaultChar : '?', usedDefaultChar);
  } else {
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
    // UTF-8 can encode every code point, so a default character has no meaning there and asking
    // for one is an error.
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return fail(ERROR_INVALID_PARAMETER);
    if ((flags & WC_ERR_INVALID_CHARS) == 0)
      bytes = kvkernel::utf8FromUtf16(units);
    else if (!kvkernel::utf8FromUtf16(units, &bytes))
      return fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  return deliver(bytes, dest, destLength);
}
