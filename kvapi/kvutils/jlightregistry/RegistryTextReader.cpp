// RegistryTextReader.cpp - the import of registry text, and its instances for both key classes.
#include "kvapi/kvutils/jlightregistry/RegistryTextReader.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"
#include "kvapi/kvutils/jregistry/RegistryTextFormat.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"

namespace {

// Turns registry text into create and set calls on whichever key class the template is given.
// importRegistryText feeds lines to one RegistryTextImport, whose current key, set by the latest
// key line, receives the value lines after it. A key line goes through createFullPath, which
// settles the root and leaves deeper components to createKeyPath; a value line is parsed into a
// ValueLine and then stored. Errors are logged and rethrown at several levels, so one failure can
// appear in the log more than once.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

[[noreturn]] void rejectLine(const char* format, const char* line) {
  throw new JTextError(__FILE__, __LINE__, format, line);
}

// One value line, parsed whole before anything is stored.
struct ValueLine {
  std::string name;
  uint32_t type = REG_SZ;
  uint32_t number = 0;
  std::vector<uint8_t> bytes;
  std::string text;
};

// A hexadecimal number as "%x" reads it (blanks, a sign and "0x" allowed before the digits);
// false when it has no digits.
bool readHex(const char* text, unsigned long long* number) {
  // strtoull leaves end at text when it finds no digits. A number too large gives all one bits and
  // "-1" wraps to the same, so either becomes ffffffff as a dword.
  char* end = nullptr;
  *number = std::strtoull(text, &end, 16);
  return end != text;
}

// Each pass starts at a field, and the loop's increment steps over the comma found last. "0a,1ff"
// gives the bytes 0a and ff; "0a," fails, because the step lands on the terminating zero, where
// there are no digits.
bool parseBytes(const char* fields, std::vector<uint8_t>* bytes) {
  // An empty list is a valid value of no bytes, which is how valueLine writes empty binary data.
  if (*fields == '\0') return true;
  for (const char* field = fields;; ++field) {
    unsigned long long number = 0;
    if (*field == ',' || !readHex(field, &number)) return false;
    bytes->push_back(static_cast<uint8_t>(number));
    field = std::strchr(field, ',');
    if (field == nullptr) return true;
  }
}

ValueLine parseValueLine(const char* line) {
  ValueLine value;
  const char* equals = nullptr;
  if (*line == '"') {
    const char* close = std::strchr(line + 1, '"');
    if (close == nullptr) rejectLine("missing quote for %s\n", line);
    value.name.assign(line + 1, close);
    equals = close + 1 + std::strspn(close + 1, " \t");
    if (*equals != '=') rejectLine("missing = for %s\n", line);
  } else {
    equals = std::strchr(line, '=');
    if (equals == nullptr) rejectLine("missing = for %s\n", line);
    value.name.assign(line, equals);
  }
  const char* text = equals + 1;
  unsigned long long number = 0;
  // A "dword:" without digits falls through the remaining tests to the rejection at the end.
  if (startsWith(text, "dword:") && readHex(text + 6, &number)) {
    value.type = REG_DWORD;
    value.number = static_cast<uint32_t>(number);
  } else if (startsWith(text, "hex:")) {
    value.type = REG_BINARY;
    if (!parseBytes(text + 4, &value.bytes)) rejectLine("unknown key format at %s\n", line);
  } else if (*text == '"') {
    value.text = text + 1;
    // The emptiness test covers a text of one lone quote, for which back() would be undefined.
    if (!value.text.empty() && value.text.back() == '"') value.text.pop_back();
  } else {
    rejectLine("unknown key format at %s\n", line);
  }
  return value;
}

template <class Key>
void storeValueLine(Key& key, const char* line) {
  try {
    const ValueLine value = parseValueLine(line);
    if (value.type == REG_DWORD)
      key.setDWORD(value.name.c_str(), value.number);
    else if (value.type == REG_BINARY)
      key.setBinary(value.name.c_str(), value.bytes.data(), static_cast<uint32_t>(value.bytes.size()));
    else
      key.setString(value.name.c_str(), value.text.c_str());
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

// The key and its missing ancestors for `path`, a full path.
template <class Key>
std::unique_ptr<Key> createFullPath(const std::string& path) {
  HKEY root = 0;
  const char* subPath = nullptr;
  if (!findRegistryRoot(path.c_str(), &root, &subPath))
    throw new JTextError(__FILE__, __LINE__, "unknown root key in %s", path.c_str());
  // A separate copy, since createKeyPath overwrites the backslashes.
  std::string rest = subPath;
  try {
    auto top = std::make_unique<Key>();
    // Beneath these two roots the first component is created straight from the root, with no key
    // object for the root itself: for SOFTWARE\A\B, top becomes SOFTWARE and A\B is left for
    // createKeyPath.
    if (root == HKEY_LOCAL_MACHINE || root == HKEY_USERS) {
      const size_t slash = rest.find('\\');
      top->create(root, rest.substr(0, slash).c_str(), KEY_ALL_ACCESS);
      if (slash == std::string::npos) return top;
      rest.erase(0, slash + 1);
    } else {
      top->create(root, "", KEY_ALL_ACCESS);
    }
    return createKeyPath(*top, rest.data());
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

// The state of one import across its lines.
template <class Key>
class RegistryTextImport {
 public:
  explicit RegistryTextImport(const char* newPrefix) : newPrefix(newPrefix) {}

  void readLine(const char* line) {
    if (*line == '\0' || *line == ';' || std::strcmp(line, kRegistryTextHeader) == 0) return;
    if (*line == '[') {
      openKeyLine(line + 1);
    } else if (current) {
      storeValueLine(*current, line);
    }
  }

 private:
  void openKeyLine(const char* text) {
    const size_t length = std::strlen(text);
    // The length test comes first because a line of just "[" leaves an empty text, which has no
    // last character to look at.
    if (length == 0 || text[length - 1] != ']') rejectLine("missing ] at %s", text);
    std::string path(text, length - 1);
    current.reset();
    if (newPrefix != nullptr) {
      // If the first key line is HKEY_USERS\A and newPrefix is HKEY_USERS\C, a later
      // HKEY_USERS\A\D becomes HKEY_USERS\C\D.
      if (firstKeyLine) oldPrefix = path;
      if (path.compare(0, oldPrefix.size(), oldPrefix) != 0)
        throw new JTextError(__FILE__, __LINE__, "bad prefix in %s", path.c_str());
      path.replace(0, oldPrefix.size(), newPrefix);
    }
    firstKeyLine = false;
    current = createFullPath<Key>(path);
  }

  const char* newPrefix;
  std::unique_ptr<Key> current;
  bool firstKeyLine = true;
  std::string oldPrefix;
};

}  // namespace

template <class Key>
std::unique_ptr<Key> createKeyPath(const Key& parent, char* path) {
  auto key = std::make_unique<Key>();
  try {
    char* slash = std::strchr(path, '\\');
    if (slash != nullptr) *slash = '\0';
    key->create(parent, path, KEY_ALL_ACCESS);
    // The next component is created from the key just made, which is released once the deeper call
    // returns. A\B\C creates A, then B in A, then C in B, and only the key of C is handed back.
    if (slash != nullptr) return createKeyPath(*key, slash + 1);
    return key;
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

template <class Key>
void importRegistryText(JSocket* source, const char* newPrefix) {
  JLineIO reader(source);
  try {
    RegistryTextImport<Key> import(newPrefix);
    const char* line = reader.readLine();
    if (line != nullptr && startsWith(line, "HTTP/1.")) {
      while ((line = reader.readLine()) != nullptr && *line != '\0') {
      }
      // A null line means the source ended inside the header; nothing is imported then, and no
      // error is raised.
      if (line != nullptr) line = reader.readLine();
    }
    for (; line != nullptr; line = reader.readLine()) import.readLine(line);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

template void importRegistryText<JSystemRegistryKey>(JSocket*, const char*);
template void importRegistryText<JLightRegistryKey>(JSocket*, const char*);
template std::unique_ptr<JSystemRegistryKey> createKeyPath(const JSystemRegistryKey&, char*);
template std::unique_ptr<JLightRegistryKey> createKeyPath(const JLightRegistryKey&, char*);
