// ParamListWriter.cpp - the value syntax of the RPC text, as written.
#include "kvapi/kvutils/jrpc/ParamListWriter.h"

#include <cstdint>
#include <cstring>

#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/RPCNumberText.h"

namespace {

// Writes values as `name=value` text and computes how large a buffer that text needs. writeParam
// and paramLength switch over the same type codes and must change together, because the writers
// check no bounds and rely on the length functions never counting too little. The chain functions
// apply them to each value along the next links.
constexpr char kHexDigits[] = "0123456789ABCDEF";

char* writeHexByte(uint8_t byte, char* out) {
  *out++ = kHexDigits[byte >> 4];
  *out++ = kHexDigits[byte & 0x0F];
  return out;
}

char* writeQuoted(const std::string& text, char* out) {
  *out++ = '"';
  for (const char c : text) {
    // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and be
    // escaped as control characters.
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '\r': *out++ = '\\', *out++ = 'r'; break;
      case '\n': *out++ = '\\', *out++ = 'n'; break;
      case '\t': *out++ = '\\', *out++ = 't'; break;
      case '"':
      case '\\': *out++ = '\\', *out++ = c; break;
      default:
        if (byte < 0x20) {
          *out++ = '\\', *out++ = 'x';
          // Two digits are needed because the reader takes up to two: byte 1 followed by "A" is
          // written \x01A, whereas \x1A would be read as the single byte 26.
          out = writeHexByte(byte, out);
        } else {
          *out++ = c;
        }
    }
  }
  *out++ = '"';
  return out;
}

size_t quotedLength(const std::string& text) {
  // Two quotes and one spare character.
  size_t length = 3;
  // Counts four for every escaped character, though \n or \" takes two: "a" and a newline count 8
  // and write 5.
  for (const char c : text) length += (static_cast<uint8_t>(c) < 0x20 || c == '"' || c == '\\') ? 4 : 1;
  return length;
}

}  // namespace

size_t writeParam(const JVariant& value, char* out) {
  // Returns before getName is used, since an empty value has no name and strlen must not get null.
  if (value.getType() == JVariant::kNone) return 0;
  char* const start = out;
  const size_t nameLength = std::strlen(value.getName());
  std::memcpy(out, value.getName(), nameLength);
  out += nameLength;
  *out++ = '=';
  switch (value.getType()) {
    case JVariant::kBinary:
      *out++ = '[';
      for (const uint8_t byte : value.binaryValue()) out = writeHexByte(byte, out);
      *out++ = ']';
      break;
    case JVariant::kBool: {
      const char* word = value.boolValue() ? "true" : "false";
      const size_t length = std::strlen(word);
      std::memcpy(out, word, length);
      out += length;
      break;
    }
    case JVariant::kInteger: out += printInt64(value.integerValue(), out); break;
    case JVariant::kDouble: out += printDouble(value.doubleValue(), out); break;
    case JVariant::kString: out = writeQuoted(value.textValue(), out); break;
  }
  return static_cast<size_t>(out - start);
}

size_t paramLength(const JVariant& value) {
  size_t valueLength = 0;
  switch (value.getType()) {
    case JVariant::kNone: return 0;
    // Brackets, one spare character and two digits a byte: the bytes 0A FF write "[0AFF]", 6
    // characters, and count 7.
    case JVariant::kBinary: valueLength = 3 + 2 * value.binaryValue().size(); break;
    case JVariant::kBool: valueLength = value.boolValue() ? 5 : 6; break;
    case JVariant::kInteger: valueLength = kInt64TextSize; break;
    case JVariant::kDouble: valueLength = kDoubleTextSize; break;
    case JVariant::kString: valueLength = quotedLength(value.textValue()); break;
  }
  return std::strlen(value.getName()) + 1 + valueLength;
}

size_t writeParamChain(const JVariant& first, char* out) {
  char* const start = out;
  for (const JVariant* v = &first; v; v = v->getNext()) {
    out += writeParam(*v, out);
    // Written only between values, as the reader rejects a comma after the last parameter.
    // paramChainLength adds 2 for the same pair.
    if (v->getNext()) *out++ = ',', *out++ = ' ';
  }
  return static_cast<size_t>(out - start);
}

size_t paramChainLength(const JVariant& first) {
  size_t length = 0;
  for (const JVariant* v = &first; v; v = v->getNext()) length += paramLength(*v) + (v->getNext() ? 2 : 0);
  return length;
}
