// JString.h - an 8-bit string with value semantics, held in one heap block.
//
// The display control parses the bracketed parameters of board source addresses with it. The
// block always exists while the string lives and ends with a NUL; the length is the number of
// bytes before the first NUL and is counted anew on every use, so a NUL written through
// operator[] shortens the string. Bytes are not interpreted, except that the case operations
// change the ASCII letters.
//
// Errors: a failed allocation throws `new JTextError("out of memory", ...)` and an argument out of
// bounds throws `new JTextError("out of range", ...)`, both with the source file
// "kvactivexctrl\pictor\JString" and the line noted at each operation; the catcher deletes the
// error. A failed operation leaves the string's text as it was.
//
// Thread safety: none; a string belongs to one thread at a time.
#pragma once

#include <compare>
#include <cstdint>

class JString {
 public:
  JString();                      // empty; out of memory: line 10
  JString(const JString& other);  // a copy of other's text; line 20
  explicit JString(char c);       // the one character c, empty for NUL; line 30
  // printf-style text (I64 accepted) formatted in a 2048-byte buffer, so cut to 2047 characters.
  explicit JString(const char* format, ...);  // line 54

  // The value in `radix` (2 to 36) with the digits 0-9 then a-z; a radix outside 2 to 36 gives an
  // empty string. A negative signed value is written with a minus sign in radix 10 only; in any
  // other radix as the unsigned 32-bit number of its bits, the 16-bit form widened with its
  // sign. LONG and ULONG values take the 32-bit forms.
  JString(int16_t value, int radix);   // line 69
  JString(uint16_t value, int radix);  // line 84
  JString(int32_t value, int radix);   // line 99
  JString(uint32_t value, int radix);  // line 114
  // Fixed notation with six decimals ("%f"); the whole text is kept for every double.
  explicit JString(double value);  // line 159
  explicit JString(float value);   // widened to double; line 174

  ~JString();

  JString operator+(const JString& other) const;  // a new string: this text then other's; line 239
  JString operator+(const char* text) const;      // line 256
  JString& operator+=(const JString& other);      // line 271
  JString& operator+=(const char* text);          // line 290
  // Replace the text by a copy of the source, made before the old block is released, so that
  // self-assignment and assignment from a part of the string's own text work.
  JString& operator=(const JString& other);  // line 309
  JString& operator=(const char* text);      // line 323
  // Replaces the text by the printf-style result, cut as the formatting constructor's; line 504.
  void assignFormat(const char* format, ...);

  // C string order: bytes compared as unsigned values, a prefix before the longer string.
  friend bool operator==(const JString& a, const JString& b);
  friend bool operator==(const JString& a, const char* b);
  friend std::strong_ordering operator<=>(const JString& a, const JString& b);
  friend std::strong_ordering operator<=>(const JString& a, const char* b);

  // The byte at `index`, for 0 <= index <= length (length reaches the NUL); out of range: line 393.
  char& operator[](int32_t index);
  int32_t length() const;
  int16_t shortLength() const;  // the length cut to 16 bits
  uint32_t unsignedLength() const;
  // The characters, valid until the string next changes.
  const char* text() const { return block; }
  // Stores a copy of the text, allocated with malloc, in *place and returns it; the caller frees
  // it. Out of memory: line 428.
  char* dup(char** place) const;

  // Case operations touch only 'a'-'z' and 'A'-'Z'. The copies they return are made as the copy
  // constructor's (line 20).
  JString makeUpper();   // upper-cases this string; returns a copy of the new text
  JString toUpper(int);  // upper-cases this string; returns a copy of the text before
  JString upperCopy() const;
  JString makeLower();
  JString toLower(int);
  JString lowerCopy() const;

  // The index of the first occurrence at or after `start`, or -1; an empty sub is found at start
  // and NUL at the end. REQUIRES 0 <= start <= length, else out of range: line 519 (texts), 532
  // (a character).
  int32_t find(const JString& sub, int32_t start) const;
  int32_t find(const char* sub, int32_t start) const;
  int32_t find(char c, int32_t start) const;
  // Compares `count` bytes from `start` with the first `count` bytes of other's text in C string
  // order; negative, 0 or positive. Out of range (line 565) unless 0 <= start, 0 <= count,
  // count <= other's length and start + count <= length.
  int32_t compareAt(const JString& other, int32_t count, int32_t start) const;
  // The `count` characters from `start`. Out of range (line 545) unless 0 <= start, 0 <= count
  // and start + count <= length; out of memory: line 554.
  JString mid(int32_t count, int32_t start) const;
  // From `start`, skips delimiters (every character of `delimiters` is one) and takes the run up
  // to the next delimiter or the end as the token. Returns -1 and leaves `token` unchanged when
  // there is none; otherwise stores it in `token` and returns the position after the delimiter
  // that ends it, at most the length. Out of range (line 573) unless 0 <= start <= length; out of
  // memory: line 578.
  int32_t nextToken(JString& token, const JString& delimiters, int32_t start) const;

  // The first `start` characters followed by `count` copies of `c`; the rest of the old text is
  // dropped. Out of range (line 438) unless 0 <= start <= length and count > 0; when the text
  // grows, out of memory: line 445.
  void fill(int32_t count, int32_t start, char c);
  // Every byte equal to `from` (replace) or occurring in `set` (replaceAny) at positions from
  // `start` to the end becomes `to`. A start that is negative or not below the length changes
  // nothing.
  void replace(char from, char to, int32_t start);
  void replaceAny(const char* set, char to, int32_t start);

 private:
  struct AdoptBlock {};
  JString(AdoptBlock, char* block) : block(block) {}

  char* block;
};
