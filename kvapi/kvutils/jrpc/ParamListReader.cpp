// ParamListReader.cpp - the value syntax of the RPC text, as read.
//
// Texts and blocks are read in two passes: the first validates and counts, the second stores
// into a buffer of exactly that size.
#include "kvapi/kvutils/jrpc/ParamListReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"

namespace {

[[noreturn]] void fail(int32_t code, const char* text) {
  throw new JRPCProtocolError(code, text, protocolErrorMessage(code), __FILE__, __LINE__);
}

[[noreturn]] void failForName(int32_t code, std::string_view name) { fail(code, std::string(name).c_str()); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// Decodes the escape that starts at the backslash `p`: stores its byte in `byte` and returns the
// characters it takes. A backslash that starts no escape stands for itself and takes one.
size_t decodeEscape(const char* p, char& byte) {
  switch (p[1]) {
    case '"':
    case '\'':
    case '\\': byte = p[1]; return 2;
    case 'n': byte = '\n'; return 2;
    case 'r': byte = '\r'; return 2;
    case 't': byte = '\t'; return 2;
    case 'x': {
      const int high = hexValue(p[2]);
      if (high < 0) break;
      const int low = hexValue(p[3]);
      if (low < 0) {
        byte = static_cast<char>(high);
        return 3;
      }
      byte = static_cast<char>(high * 16 + low);
      return 4;
    }
    case '0': {
      unsigned value = 0;
      size_t length = 2;
      while (length < 5 && isOctal(p[length])) value = value * 8 + static_cast<unsigned>(p[length++] - '0');
      byte = static_cast<char>(value & 0xFF);
      return length;
    }
  }
  byte = '\\';
  return 1;
}

// `p` is at the opening double quote; on return it is after the closing one.
std::string readText(const char*& p, std::string_view name) {
  size_t count = 0;
  const char* q = p + 1;
  char byte;
  for (; *q != '"'; ++count) {
    if (*q == '\0') failForName(kRPCUnterminatedString, name);
    q += *q == '\\' ? decodeEscape(q, byte) : 1;
  }
  std::string text(count, '\0');
  q = p + 1;
  for (char& out : text) {
    if (*q == '\\') {
      q += decodeEscape(q, byte);
      out = byte;
    } else {
      out = *q++;
    }
  }
  p = q + 1;
  return text;
}

bool isBlockSeparator(char c) { return c == ':' || c == '.' || c == ',' || isRPCBlank(c); }

// `p` is at "["; on return it is after "]".
JVariant readBlock(const char*& p, std::string_view name) {
  uint64_t count = 0;
  const char* q = p + 1;
  for (; *q != ']'; ++q) {
    if (*q == '\0') failForName(kRPCUnterminatedBinary, name);
    if (isBlockSeparator(*q)) continue;
    if (hexValue(*q) < 0 || ++count > std::numeric_limits<uint32_t>::max()) failForName(kRPCBinaryBlockCharacter, name);
    if (hexValue(q[1]) >= 0) ++q;
  }
  std::vector<uint8_t> bytes(count);
  q = p + 1;
  for (uint8_t& out : bytes) {
    while (isBlockSeparator(*q)) ++q;
    const int high = hexValue(*q++);
    const int low = hexValue(*q);
    if (low < 0) {
      out = static_cast<uint8_t>(high);
    } else {
      out = static_cast<uint8_t>(high * 16 + low);
      ++q;
    }
  }
  while (*q != ']') ++q;
  p = q + 1;
  return JVariant::fromBinary(name, bytes.data(), static_cast<uint32_t>(count));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// A decimal double at `p`: sign, digits, ".", digits, then an exponent letter with an optional
// sign and at least one digit. Without any mantissa digit the value is 0.0 and the sign and
// point are consumed.
double readDouble(const char*& p) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  while (isDigit(*q)) ++q;
  if (*q == '.') ++q;
  while (isDigit(*q)) ++q;
  std::string number(p, q);
  if (number.find_first_of("0123456789") == std::string::npos) {
    p = q;
    return 0.0;
  }
  if (isExponentLetter(*q)) {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (isDigit(*e)) {
      while (isDigit(*e)) ++e;
      number += 'e';
      number.append(q + 1, e);
      q = e;
    }
  }
  p = q;
  return std::strtod(number.c_str(), nullptr);
}

// An integer at `p`: sign, then 0x and hex digits, 0 and octal digits, or decimal digits.
int64_t readInteger(const char*& p) {
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint64_t value = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2; hexValue(*p) >= 0; ++p) value = value * 16 + static_cast<uint64_t>(hexValue(*p));
  } else if (*p == '0') {
    for (++p; isOctal(*p); ++p) value = value * 8 + static_cast<uint64_t>(*p - '0');
  } else {
    for (; isDigit(*p); ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  return static_cast<int64_t>(negative ? 0 - value : value);
}

JVariant readNumber(const char*& p, std::string_view name) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  while (isDigit(*q)) ++q;
  if (*q == '.' || isExponentLetter(*q)) return JVariant::fromDouble(name, readDouble(p));
  return JVariant::fromInt64(name, readInteger(p));
}

JVariant readValue(const char*& p, std::string_view name) {
  switch (*p) {
    case '"': return JVariant::fromString(name, readText(p, name));
    case '[': return readBlock(p, name);
    case 't':
      if (std::strncmp(p, "true", 4) != 0) break;
      p += 4;
      return JVariant::fromBool(name, true);
    case 'f':
      if (std::strncmp(p, "false", 5) != 0) break;
      p += 5;
      return JVariant::fromBool(name, false);
    default:
      if (isDigit(*p) || *p == '+' || *p == '-' || *p == '.') return readNumber(p, name);
  }
  failForName(kRPCUnknownParameterType, name);
}

void deleteFollowing(JVariant& first) {
  for (JVariant* v = first.getNext(); v;) {
    JVariant* next = v->getNext();
    delete v;
    v = next;
  }
}

}  // namespace

size_t readParamList(JVariant& first, const char* text) {
  const char* p = text;
  JVariant* current = &first;
  first.reset();
  try {
    for (;;) {
      p = skipRPCBlanks(p);
      const char* nameStart = p;
      while (isRPCParamNameChar(*p)) ++p;
      const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
      p = skipRPCBlanks(p);
      if (*p != '=') fail(kRPCParameterNameSyntax, text);
      if (name.empty()) fail(kRPCMissingParameterName, nullptr);
      p = skipRPCBlanks(p + 1);
      *current = readValue(p, name);
      p = skipRPCBlanks(p);
      if (*p != ',') break;
      ++p;
      JVariant* next = new JVariant;
      next->link(*current);
      current = next;
    }
  } catch (JError*) {
    deleteFollowing(first);
    first.reset();
    throw;
  }
  return static_cast<size_t>(p - text);
}
