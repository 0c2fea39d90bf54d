// JString.cpp - blocks, number texts, search and editing of JString.
#include "kvapi/kvutils/jcontainers/JString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"

namespace {

// Builds, compares, searches and edits NUL-terminated text kept in one malloc block per string.
// Constructors and operators get a new block from copyOf, join, numberBlock or doubleBlock, and
// assignments hand it to adopt, which frees the old one. Searches, mid and fill check their
// positions against length() before touching the block and raise through fail, while replace and
// replaceAny ignore a bad start.
constexpr char kSourceFile[] = "kvactivexctrl\\pictor\\JString";
constexpr char kOutOfMemory[] = "out of memory";
constexpr char kOutOfRange[] = "out of range";
constexpr int kFormatBufferSize = 2048;
constexpr int kNumberBufferSize = 256;
// "%f" of the largest double: a sign, 309 digits, the point and six decimals.
constexpr int kDoubleBufferSize = 320;

[[noreturn]] void fail(const char* text, int line) { throw new JTextError(text, kSourceFile, line); }

// A copy of the `length` bytes at `text`, terminated.
char* copyOf(const char* text, size_t length, int line) {
  // The extra byte holds the terminator, so even a length of 0 yields a real block that strlen and
  // free can take.
  char* block = static_cast<char*>(std::malloc(length + 1));
  if (block == nullptr) fail(kOutOfMemory, line);
  std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

char* copyOf(const char* text, int line) { return copyOf(text, std::strlen(text), line); }

char* join(const char* first, const char* second, int line) {
  const size_t firstLength = std::strlen(first);
  const size_t secondLength = std::strlen(second);
  char* block = static_cast<char*>(std::malloc(firstLength + secondLength + 1));
  if (block == nullptr) fail(kOutOfMemory, line);
  std::memcpy(block, first, firstLength);
  // secondLength + 1 takes the second text's NUL along, which ends the joined text: "ab" and "c"
  // copy 2 and then 2 bytes into a block of 4.
  std::memcpy(block + firstLength, second, secondLength + 1);
  return block;
}

void printInto(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  safeVsnprintf(buffer, size, format, args);
  va_end(args);
}

// The digits of `value` in `radix` after an optional minus sign; empty for a radix outside 2-36.
char* numberBlock(uint32_t value, bool negative, int radix, int line) {
  char text[kNumberBufferSize];
  // Digits are written from the back of the buffer because division yields the lowest one first.
  // The longest case, 32 binary digits, fits well within 256 bytes. 255 in radix 16 stores 'f',
  // leaves 15, stores 'f' again and gives "ff".
  char* p = text + sizeof text;
  *--p = '\0';
  if (radix >= 2 && radix <= 36) {
    // The body runs before the test, so that 0 still gives the digit "0".
    do {
      *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[value % static_cast<uint32_t>(radix)];
      value /= static_cast<uint32_t>(radix);
    } while (value != 0);
    if (negative) *--p = '-';
  }
  return copyOf(p, line);
}

char* signedBlock(int32_t value, int radix, int line) {
  const bool negative = value < 0 && radix == 10;
  const uint32_t bits = static_cast<uint32_t>(value);
  // Subtracting in unsigned arithmetic gives the magnitude without signed overflow: for
  // -2147483648 the result is 2147483648, which an int32_t could not hold. In radix 16, -1 keeps
  // its bits and becomes "ffffffff".
  return numberBlock(negative ? 0u - bits : bits, negative, radix, line);
}

char* doubleBlock(double value, int line) {
  char text[kDoubleBufferSize];
  printInto(text, sizeof text, "%f", value);
  return copyOf(text, line);
}

// Fixed ranges keep the result independent of the C locale and leave bytes outside ASCII alone.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void convertCase(char* text, char (*convert)(char)) {
  for (char* p = text; *p != '\0'; ++p) *p = convert(*p);
}

// Releases the string's block and takes `fresh` in its place.
void adopt(char*& block, char* fresh) {
  // `fresh` must be complete before the call, because it may have been copied from the very block
  // freed here.
  std::free(block);
  block = fresh;
}

}  // namespace

JString::JString() : block(copyOf("", 10)) {}

JString::JString(const JString& other) : block(copyOf(other.block, 20)) {}

// No terminator follows c in memory, so the length is given instead of being measured.
JString::JString(char c) : block(copyOf(&c, c == '\0' ? 0 : 1, 30)) {}

JString::JString(const char* format, ...) {
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Formatting on the stack first lets the heap block have just the size of the result.
  block = copyOf(text, 54);
}

JString::JString(int16_t value, int radix) : block(signedBlock(value, radix, 69)) {}

JString::JString(uint16_t value, int radix) : block(numberBlock(value, false, radix, 84)) {}

JString::JString(int32_t value, int radix) : block(signedBlock(value, radix, 99)) {}

JString::JString(uint32_t value, int radix) : block(numberBlock(value, false, radix, 114)) {}

JString::JString(double value) : block(doubleBlock(value, 159)) {}

JString::JString(float value) : block(doubleBlock(value, 174)) {}

JString::~JString() { std::free(block); }

// The AdoptBlock constructor takes over the joined block, which saves a second copy.
JString JString::operator+(const JString& other) const { return JString(AdoptBlock{}, join(block, other.block, 239)); }

JString JString::operator+(const char* text) const { return JString(AdoptBlock{}, join(block, text, 256)); }

JString& JString::operator+=(const JString& other) {
  // join reads both texts before adopt frees the old block, so s += s doubles the text.
  adopt(block, join(block, other.block, 271));
  return *this;
}

JString& JString::operator+=(const char* text) {
  adopt(block, join(block, text, 290));
  return *this;
}

JString& JString::operator=(const JString& other) {  // NOLINT(bugprone-unhandled-self-assignment): copies first
  adopt(block, copyOf(other.block, 309));
  return *this;
}

JString& JString::operator=(const char* text) {
  adopt(block, copyOf(text, 323));
  return *this;
}

void JString::assignFormat(const char* format, ...) {
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The old block lives until the formatted copy exists, so the arguments may point into this
  // string's own text.
  adopt(block, copyOf(text, 504));
}

bool operator==(const JString& a, const JString& b) { return std::strcmp(a.block, b.block) == 0; }

bool operator==(const JString& a, const char* b) { return std::strcmp(a.block, b) == 0; }

// strcmp promises just the sign of its result, so comparing it with 0 gives less, equal or
// greater.
std::strong_ordering operator<=>(const JString& a, const JString& b) { return std::strcmp(a.block, b.block) <=> 0; }

std::strong_ordering operator<=>(const JString& a, const char* b) { return std::strcmp(a.block, b) <=> 0; }

char& JString::operator[](int32_t index) {
  if (index < 0 || index > length()) fail(kOutOfRange, 393);
  return block[index];
}

int32_t JString::length() const { return static_cast<int32_t>(std::strlen(block)); }

int16_t JString::shortLength() const { return static_cast<int16_t>(length()); }

uint32_t JString::unsignedLength() const { return static_cast<uint32_t>(length()); }

char* JString::dup(char** place) const {
  *place = copyOf(block, 428);
  return *place;
}

JString JString::makeUpper() {
  convertCase(block, upperAscii);
  return *this;
}

JString JString::toUpper(int) {
  // The copy is made before the conversion, so a failed allocation leaves the text untouched.
  JString before(*this);
  convertCase(block, upperAscii);
  return before;
}

JString JString::upperCopy() const {
  JString copy(*this);
  convertCase(copy.block, upperAscii);
  return copy;
}

JString JString::makeLower() {
  convertCase(block, lowerAscii);
  return *this;
}

JString JString::toLower(int) {
  JString before(*this);
  convertCase(block, lowerAscii);
  return before;
}

JString JString::lowerCopy() const {
  JString copy(*this);
  convertCase(copy.block, lowerAscii);
  return copy;
}

int32_t JString::find(const JString& sub, int32_t start) const { return find(sub.block, start); }

int32_t JString::find(const char* sub, int32_t start) const {
  if (start < 0 || start > length()) fail(kOutOfRange, 519);
  // The search begins at start, but the index counts from the beginning of the block: "ab" in
  // "abcab" from 1 gives 3.
  const char* hit = std::strstr(block + start, sub);
  return hit != nullptr ? static_cast<int32_t>(hit - block) : -1;
}

int32_t JString::find(char c, int32_t start) const {
  if (start < 0 || start > length()) fail(kOutOfRange, 532);
  const char* hit = std::strchr(block + start, c);
  return hit != nullptr ? static_cast<int32_t>(hit - block) : -1;
}

int32_t JString::compareAt(const JString& other, int32_t count, int32_t start) const {
  // The sum is taken in 64 bits because start + count could overflow an int32_t and slip past the
  // check.
  if (start < 0 || count < 0 || count > other.length() || int64_t{start} + count > length()) fail(kOutOfRange, 565);
  return std::strncmp(block + start, other.block, static_cast<size_t>(count));
}

JString JString::mid(int32_t count, int32_t start) const {
  if (start < 0 || count < 0 || int64_t{start} + count > length()) fail(kOutOfRange, 545);
  return JString(AdoptBlock{}, copyOf(block + start, static_cast<size_t>(count), 554));
}

int32_t JString::nextToken(JString& token, const JString& delimiters, int32_t start) const {
  const int32_t total = length();
  if (start < 0 || start > total) fail(kOutOfRange, 573);
  const size_t tokenStart = static_cast<size_t>(start) + std::strspn(block + start, delimiters.block);
  const size_t tokenLength = std::strcspn(block + tokenStart, delimiters.block);
  if (tokenLength == 0) return -1;
  adopt(token.block, copyOf(block + tokenStart, tokenLength, 578));  // token may be this string
  // The 1 steps over the closing delimiter, and min drops it when the end of the text closes the
  // token. With "a,,b" and ",", start 0 gives "a" and returns 2; start 2 skips the second comma,
  // gives "b" and returns 5 cut to 4; start 4 then returns -1.
  return static_cast<int32_t>(std::min(tokenStart + tokenLength + 1, static_cast<size_t>(total)));
}

void JString::fill(int32_t count, int32_t start, char c) {
  const int32_t total = length();
  if (start < 0 || start > total || count <= 0) fail(kOutOfRange, 438);
  const size_t end = static_cast<size_t>(start) + static_cast<size_t>(count);
  if (end > static_cast<size_t>(total)) {
    char* grown = static_cast<char*>(std::malloc(end + 1));
    if (grown == nullptr) fail(kOutOfMemory, 445);
    // Copying the first `start` bytes is enough, since the memset below writes the rest. fill(4,
    // 2, 'x') on "abc" has end 6, allocates 7 bytes and leaves "abxxxx".
    std::memcpy(grown, block, static_cast<size_t>(start));
    adopt(block, grown);
  }
  std::memset(block + start, c, static_cast<size_t>(count));
  // Needed in both cases: it ends a grown block and cuts a text that was longer, so fill(2, 1,
  // 'x') on "abcdef" leaves "axx".
  block[end] = '\0';
}

void JString::replace(char from, char to, int32_t start) {
  if (start < 0) return;
  // The length is taken once, before the loop: when `to` is NUL, the first replacement shortens
  // length(), yet the later bytes must still be visited.
  const int32_t total = length();
  for (int32_t i = start; i < total; ++i)
    if (block[i] == from) block[i] = to;
}

void JString::replaceAny(const char* set, char to, int32_t start) {
  if (start < 0) return;
  const int32_t total = length();
  // Stopping below the length matters because strchr would also match the terminator of `set` for
  // a NUL byte.
  for (int32_t i = start; i < total; ++i)
    if (std::strchr(set, block[i]) != nullptr) block[i] = to;
}
