// TextField.cpp - bounded copies that keep UTF-8 characters whole, and ASCII-caseless comparison.
#include "surveillance/KVService/Common/TextField.h"

#include <cstring>

#include "kvapi/kvutils/core/TextCase.h"

void copyTextField(char* field, size_t capacity, const char* text, bool append) {
  const size_t start = append ? std::strlen(field) : 0;
  // One byte is kept for the terminator; when appending, the field must already hold a terminated
  // text that fits.
  const size_t room = capacity - 1 - start;
  size_t length = text != nullptr ? std::strlen(text) : 0;
  // Capacity 4 and the bytes 61 62 C3 A9: length 3 would split the last character, so it drops to
  // 2 and "ab" is stored.
  if (length > room) {
    length = room;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  if (length > 0) std::memmove(field + start, text, length);
  field[start + length] = '\0';
}

bool sameTextIgnoringCase(const char* a, const char* b) {
  return equalsIgnoringCase(a != nullptr ? a : "", b != nullptr ? b : "");
}
