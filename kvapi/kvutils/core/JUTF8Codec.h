// JUTF8Codec.h - conversion between the libraries' UTF-8 text and the UTF-16 of wide interfaces.
//
// Text inside the libraries is 8-bit UTF-8; registry, file, computer-name and automation calls
// take UTF-16 (WCHAR). Both forms end with a 0 unit; no byte-order mark is written or expected.
//
// Encoding writes each UTF-16 unit on its own (1, 2 or 3 bytes), surrogates included, so a
// surrogate pair becomes two 3-byte sequences, as the servers the libraries talk to expect.
// Decoding takes sequences of 1 to 6 bytes by their lead byte and does not check the
// continuation bytes (only their low six bits are used). A 4-byte sequence of a character beyond
// U+FFFF gives its surrogate pair; every other sequence gives one unit, the low 16 bits of its
// value. Decoding stops, and terminates the output, at a continuation byte or at 0xC0, 0xC1,
// 0xFE or 0xFF in lead position, and at a sequence that would run past the end of the text.
// The converters never raise: invalid input shortens the output.
//
// Thread safety: every operation is reentrant; it touches only its arguments.
#pragma once

#include <string>

#include "platform/kernel/base/types.h"

class JUTF8Codec {
 public:
  virtual ~JUTF8Codec() = default;

  // Bytes of the UTF-8 form of `text`, without the terminator: 1 per unit below 0x80, 2 below
  // 0x800, 3 for every other unit. A null text gives 0.
  static int utf8Length(const WCHAR* text);
  // UTF-16 units that `text` decodes to, counted by lead bytes up to the first invalid one. The
  // last sequence is counted even when it is cut short by the end of the text.
  static int utf16Length(const char* text);

  // Writes the UTF-8 form of `text` into `capacity` bytes, whole characters only (a surrogate pair
  // is one): it stops at the first character whose bytes and the terminator no longer fit.
  // Always terminates; a capacity of
  // 0 or less leaves `output` untouched. A null text gives an empty output. Returns `output`.
  static char* encode(const WCHAR* text, char* output, int capacity);
  // The same without a bound. REQUIRES: `output` holds utf8Length(text) + 1 bytes.
  static char* encodeUnbounded(const WCHAR* text, char* output);
  // The UTF-8 form as a string; a null text gives an empty string.
  static std::string toUTF8String(const WCHAR* text);
  // Stores in *out a block of utf8Length(text) + 1 bytes holding the UTF-8 form, and returns its
  // length. The caller releases the block with free. A null text, or no memory, gives null and 0.
  static int encodeAlloc(const WCHAR* text, char** out);

  // Decodes `text` into `capacity` units: at most capacity - 1 of them, then the terminator; a
  // surrogate pair is written whole or not at all. A capacity of 0 or less leaves `output`
  // untouched. A null text gives an empty output. Returns `output`.
  static WCHAR* decode(const char* text, WCHAR* output, int capacity);
  // Stores in *out a block of utf16Length(text) + 1 units holding the decoded text, and returns
  // the number of units decoded (less than utf16Length when the text ends in a cut sequence). The
  // caller releases the block with free. A null text, or no memory, gives null and 0.
  static int decodeAlloc(const char* text, WCHAR** out);
  // Decodes without a bound. Every byte gives at most one unit, so `output` may always be sized
  // strlen(text) + 1 units (on the stack, for path and registry calls). Returns `output`.
  static WCHAR* widen(const char* text, WCHAR* output);
};
