// charcase.cpp - the per-unit case mapping and the four buffer forms.
#include "platform/kernel/text/charcase.h"

#include <string>

#include "platform/kernel/text/codepage.h"

namespace {

// Whether `unit` lies in a block whose letters alternate upper (even) and lower (odd).
bool inPairedBlock(char16_t unit) {
  // The gaps matter: 0x0139-0x0148 pairs the other way round, and 0x04C0-0x04CF is in neither
  // block, so its units pass through unchanged.
  return (unit >= 0x0100 && unit <= 0x0137) || (unit >= 0x014A && unit <= 0x0177) ||
         (unit >= 0x0460 && unit <= 0x0481) || (unit >= 0x048A && unit <= 0x04BF) || (unit >= 0x04D0 && unit <= 0x04FF);
}

// Letters of 0x0139-0x0148 and 0x0179-0x017E pair odd (upper) with even (lower).
bool inOddPairedBlock(char16_t unit) {
  return (unit >= 0x0139 && unit <= 0x0148) || (unit >= 0x0179 && unit <= 0x017E);
}

char16_t upperOf(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return unit - 0x20;
  // 0x00F7 is the division sign, not a letter, though it lies between the lowercase ones.
  if (unit >= 0x00E0 && unit <= 0x00FE && unit != 0x00F7) return unit - 0x20;
  if (unit == 0x00FF) return 0x0178;
  // Clearing the low bit maps 0x0101 to 0x0100 and leaves a letter that is already upper case
  // alone.
  if (inPairedBlock(unit)) return unit & ~1;
  if (inOddPairedBlock(unit) && (unit & 1) == 0) return unit - 1;
  // Final sigma 0x03C2 is left out because 0x03A2, 0x20 below it, is not a letter.
  if (unit >= 0x03B1 && unit <= 0x03C9 && unit != 0x03C2) return unit - 0x20;
  if (unit >= 0x0430 && unit <= 0x044F) return unit - 0x20;
  if (unit >= 0x0450 && unit <= 0x045F) return unit - 0x50;
  return unit;
}

char16_t lowerOf(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return unit + 0x20;
  if (unit >= 0x00C0 && unit <= 0x00DE && unit != 0x00D7) return unit + 0x20;
  if (unit == 0x0178) return 0x00FF;
  if (inPairedBlock(unit)) return unit | 1;
  // In these blocks the lowercase letter follows its odd partner: 0x0139 becomes 0x013A, and an
  // even unit is already lower case.
  if (inOddPairedBlock(unit) && (unit & 1) == 1) return unit + 1;
  if (unit >= 0x0391 && unit <= 0x03A9 && unit != 0x03A2) return unit + 0x20;
  if (unit >= 0x0410 && unit <= 0x042F) return unit + 0x20;
  // This Cyrillic row lies 0x50 below its lowercase letters, unlike the main alphabet with its
  // distance of 0x20.
  if (unit >= 0x0400 && unit <= 0x040F) return unit + 0x50;
  return unit;
}

DWORD convertWide(LPWSTR buffer, DWORD length, char16_t (*map)(char16_t)) {
  if (buffer == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i) buffer[i] = map(buffer[i]);
  return length;
}

DWORD convertAnsi(LPSTR buffer, DWORD length, char16_t (*map)(char16_t)) {
  if (buffer == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i) {
    // Each byte takes a detour through UTF-16 so that both forms share one mapping: 0xFF becomes
    // 0x00FF, then 0x0178, and returns as 0x9F.
    const std::u16string unit(1, map(kvkernel::utf16FromAnsi(std::string_view(buffer + i, 1))[0]));
    std::string byte;
    // A result without a Windows-1252 byte leaves the original byte in place, so the length never
    // changes.
    if (kvkernel::ansiFromUtf16(unit, &byte)) buffer[i] = byte[0];
  }
  return length;
}

}  // namespace

DWORD CharUpperBuffA(LPSTR buffer, DWORD length) { return convertAnsi(buffer, length, upperOf); }
DWORD CharLowerBuffA(LPSTR buffer, DWORD length) { return convertAnsi(buffer, length, lowerOf); }
DWORD CharUpperBuffW(LPWSTR buffer, DWORD length) { return convertWide(buffer, length, upperOf); }
DWORD CharLowerBuffW(LPWSTR buffer, DWORD length) { return convertWide(buffer, length, lowerOf); }
