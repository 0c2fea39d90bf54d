// hive_writer.cpp - writes a key tree as text.
#include "platform/registry/hive_writer.h"

#include <charconv>

#include "platform/kernel/text/widetext.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"

namespace {

// Writes exactly `digits` digits, highest first, padding with zeros and dropping higher bits: 0x1F
// with 4 digits gives "001f".
void appendHex(std::string& out, uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 0xF];
}

// The loop header has no step because nextUtf16 moves `pos` past what it decoded.
void appendEscaped(std::string& out, std::u16string_view text, char escape) {
  for (size_t pos = 0; pos < text.size();) {
    const char16_t unit = text[pos];
    char32_t cp;
    const bool paired = kvkernel::nextUtf16(text, pos, cp);
    // A quote is escaped whichever escape character is passed in, so neither names nor text can
    // end a quoted string early.
    if (unit == static_cast<unsigned char>(escape) || unit == u'"') {
      out += escape;
      out += static_cast<char>(unit);
    } else if (!paired || unit < 0x20 || unit == 0x7F) {
      out += escape;
      out += kUnitEscape;
      // Control characters and unpaired surrogates, which UTF-8 cannot carry, are kept as the
      // unit's number: a line feed ends in "000a". A raw line feed would break the line-based
      // format.
      appendHex(out, unit, 4);
    } else {
      kvkernel::appendUtf8(out, cp);
    }
  }
}

// True when `data` is UTF-16 text with exactly one zero unit, at its end.
bool isTerminatedText(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  for (size_t i = 0; i < data.size(); i += 2) {
    // The first zero unit decides: bytes 61 00 00 00 pass, but any unit after the zero makes the
    // answer false.
    if ((data[i] | data[i + 1]) == 0) return i + 2 == data.size();
  }
  return false;
}

void appendData(std::string& out, const RegValue& value) {
  const std::vector<BYTE>& data = value.data;
  // A REG_SZ that fails this test falls through to the byte form below, because quoting it would
  // lose the missing terminator or the embedded zeros.
  if (value.type == REG_SZ && isTerminatedText(data)) {
    std::u16string text;
    // Stops before the final unit, so the terminator is implied by the quotes. Units are stored
    // low byte first.
    for (size_t i = 0; i + 2 < data.size(); i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    out += '"';
    appendEscaped(out, text, kStringEscape);
    out += '"';
    return;
  }
  if (value.type == REG_DWORD && data.size() == 4) {
    out += kDwordPrefix;
    // The cast makes the whole sum unsigned. Without it a top byte of 0x80 or more would shift
    // into the sign bit of an int. Bytes 01 02 00 00 give 00000201.
    appendHex(out, data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24, 8);
    return;
  }
  if (value.type == REG_BINARY) {
    out += kBinaryPrefix;
  } else {
    char type[8];
    out += kTypedPrefix;
    // Eight characters hold the largest 32-bit type in hex. to_chars adds no terminator, so its
    // end pointer bounds the append.
    out.append(type, std::to_chars(type, type + sizeof type, value.type, 16).ptr);
    out += "):";
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) out += ',';
    appendHex(out, data[i], 2);
  }
}

// Writes the key before its sub-keys, depth first. `path` is one buffer shared by the whole
// recursion and already escaped, so it is written as it stands.
void appendKey(std::string& out, const RegKey& key, std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  out += kLastWritePrefix;
  appendHex(out, uint64_t{key.lastWrite.dwHighDateTime} << 32 | key.lastWrite.dwLowDateTime, 16);
  out += '\n';
  for (const RegValue& value : key.values) {
    if (value.name.empty()) {
      out += kDefaultValueName;
    } else {
      out += '"';
      appendEscaped(out, value.name, kStringEscape);
      out += '"';
    }
    out += '=';
    appendData(out, value);
    out += '\n';
  }
  out += '\n';
  for (const auto& [folded, subKey] : key.subKeys) {
    const size_t parentLength = path.size();
    path += kPathSeparator;
    appendEscaped(path, subKey->name, kKeyNameEscape);
    appendKey(out, *subKey, path);
    // Cuts the path back to this key's own, or the next sibling would appear beneath this sub-key.
    path.resize(parentLength);
  }
}

}  // namespace

std::string writeKeyFile(const RegKey& top) {
  std::string out(kHiveHeader);
  out += "\n\n";
  std::string path;
  appendEscaped(path, top.name, kKeyNameEscape);
  appendKey(out, top, path);
  return out;
}
