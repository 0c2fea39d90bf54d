// hive_reader.cpp - parses the text form of a key tree, rejecting what breaks the format.
#include "platform/registry/hive_reader.h"

#include <algorithm>
#include <charconv>

#include "platform/kernel/text/widetext.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"

namespace {

// `text` read as a hex number of 1 to `maxDigits` digits, all of `text`.
bool parseHex(std::string_view text, size_t maxDigits, uint64_t* value) {
  // The callers' limits of at most 16 digits keep the number within 64 bits.
  if (text.empty() || text.size() > maxDigits) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
  // from_chars stops at the first character that is no hex digit, so the end is compared too: "1g"
  // would otherwise pass as 1.
  return error == std::errc() && end == text.data() + text.size();
}

// Appends to `out` the escaped text from text[pos] up to the first unescaped `stop` or the end,
// leaving `pos` there.
bool readEscaped(std::string_view text, size_t& pos, char escape, char stop, std::u16string* out) {
  // An escaped `stop` never reaches this test, because the escape branch consumes both of its
  // characters at once.
  while (pos < text.size() && text[pos] != stop) {
    if (text[pos] != escape) {
      char32_t cp;
      if (!kvkernel::nextUtf8(text, pos, cp)) return false;
      kvkernel::appendUtf16(*out, cp);
      continue;
    }
    const std::string_view rest = text.substr(pos + 1);
    uint64_t unit;
    if (!rest.empty() && (rest[0] == escape || rest[0] == '"')) {
      *out += static_cast<char16_t>(rest[0]);
      pos += 2;
    } else if (rest.size() >= 5 && rest[0] == kUnitEscape && parseHex(rest.substr(1, 4), 4, &unit)) {
      *out += static_cast<char16_t>(unit);
      // Six characters are consumed: the escape, the 'u' and four digits.
      pos += 6;
    } else {
      return false;
    }
  }
  return true;
}

// The bytes of a comma-separated list of 2-digit hex fields.
bool readBytes(std::string_view text, std::vector<BYTE>* bytes) {
  // For "01,ff" the first pass takes 01 and the comma, the second takes ff. Empty text gives no
  // bytes and is valid, while "01," fails because a comma must be followed by another field.
  while (!text.empty()) {
    uint64_t byte;
    if (text.size() < 2 || !parseHex(text.substr(0, 2), 2, &byte)) return false;
    bytes->push_back(static_cast<BYTE>(byte));
    text.remove_prefix(2);
    if (!text.empty() && (text[0] != ',' || text.size() == 1)) return false;
    if (!text.empty()) text.remove_prefix(1);
  }
  return true;
}

bool readValueData(std::string_view text, RegValue* value) {
  uint64_t number;
  if (!text.empty() && text[0] == '"') {
    size_t pos = 1;
    std::u16string units;
    // The closing quote must be the last character. A missing one fails as well, since `pos` then
    // equals the size.
    if (!readEscaped(text, pos, kStringEscape, '"', &units) || pos + 1 != text.size()) return false;
    units += u'\0';
    value->type = REG_SZ;
    // Units are stored low byte first, the added zero included: "ab" becomes 61 00 62 00 00 00.
    for (const char16_t unit : units) {
      value->data.push_back(static_cast<BYTE>(unit));
      value->data.push_back(static_cast<BYTE>(unit >> 8));
    }
    return true;
  }
  if (text.starts_with(kDwordPrefix)) {
    const std::string_view digits = text.substr(kDwordPrefix.size());
    if (digits.size() != 8 || !parseHex(digits, 8, &number)) return false;
    value->type = REG_DWORD;
    // Lowest byte first: 0000002a becomes 2a 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) value->data.push_back(static_cast<BYTE>(number >> shift));
    return true;
  }
  if (text.starts_with(kBinaryPrefix)) {
    value->type = REG_BINARY;
    return readBytes(text.substr(kBinaryPrefix.size()), &value->data);
  }
  if (!text.starts_with(kTypedPrefix)) return false;
  text.remove_prefix(kTypedPrefix.size());
  // The type is whatever stands before "):", at most 8 hex digits so that it fits a DWORD.
  const size_t close = text.find("):");
  if (close == std::string_view::npos || !parseHex(text.substr(0, close), 8, &number)) return false;
  value->type = static_cast<DWORD>(number);
  return readBytes(text.substr(close + 2), &value->data);
}

// REQUIRES: a non-empty line, which readKeyFile ensures. For '@' the name stays empty and `pos` is
// already at the '='.
bool readValueLine(std::string_view line, RegKey* key) {
  RegValue value;
  size_t pos = 1;
  if (line[0] == '"') {
    if (!readEscaped(line, pos, kStringEscape, '"', &value.name) || pos == line.size()) return false;
    ++pos;
  } else if (line[0] != kDefaultValueName) {
    return false;
  }
  if (pos == line.size() || line[pos] != '=' || !readValueData(line.substr(pos + 1), &value)) return false;
  key->setValue(value.name, value.type, std::move(value.data));
  return true;
}

// The names of a key line's path, unescaped.
bool readKeyPath(std::string_view line, std::vector<std::u16string>* names) {
  if (line.size() < 2 || line.back() != ']') return false;
  const std::string_view path = line.substr(1, line.size() - 2);
  // Each pass reads one name and the increment skips the separator. `<=` gives a path that ends in
  // a separator one more pass, whose empty name is refused.
  for (size_t pos = 0; pos <= path.size(); ++pos) {
    std::u16string& name = names->emplace_back();
    if (!readEscaped(path, pos, kKeyNameEscape, kPathSeparator, &name) || name.empty() ||
        name.find(u'\\') != std::u16string::npos)
      return false;
  }
  return true;
}

bool readKeyLine(std::string_view line, RegKey* top, RegKey** current) {
  std::vector<std::u16string> names;
  if (!readKeyPath(line, &names)) return false;
  // The first key line names the top key and must be a single name; later lines must repeat that
  // name exactly, case included, and go at least one level deeper.
  if (!*current) {
    if (names.size() != 1) return false;
    top->name = names[0];
    *current = top;
    return true;
  }
  if (names.size() < 2 || names[0] != top->name) return false;
  RegKey* key = top;
  for (size_t i = 1; i < names.size(); ++i) key = &key->obtainSubKey(names[i]);
  *current = key;
  return true;
}

bool readLastWrite(std::string_view digits, RegKey* key) {
  uint64_t time;
  if (digits.size() != 16 || !parseHex(digits, 16, &time)) return false;
  // The low half comes first: 01da2b3c4d5e6f70 is stored as 4d5e6f70, then 01da2b3c.
  key->lastWrite = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  return true;
}

}  // namespace

bool readKeyFile(std::string_view text, RegKey* top) {
  *top = RegKey{};
  RegKey* current = nullptr;
  bool first = true;
  while (!text.empty()) {
    // Without a final line feed find() returns npos, and the minimum makes the rest of the text
    // the last line. A carriage return is not stripped, so a header that ends in one is refused.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    bool ok = true;
    if (first) {
      ok = line == kHiveHeader;
      first = false;
    } else if (line.empty() || line[0] == kCommentStart) {
      continue;
    } else if (line[0] == '[') {
      // From here on, time and value lines apply to the key this sets, until the next key line.
      ok = readKeyLine(line, top, &current);
    } else if (!current) {
      ok = false;
    } else if (line.starts_with(kLastWritePrefix)) {
      ok = readLastWrite(line.substr(kLastWritePrefix.size()), current);
    } else {
      ok = readValueLine(line, current);
    }
    if (!ok) return false;
  }
  // Still true only for empty text, which lacks even the header. A header alone is accepted and
  // leaves an empty key.
  return !first;
}
