// JSystemRegistryKey.cpp - the system registry key: handle ownership, values, deletion, lists.
#include "kvapi/kvutils/base/JSystemRegistryKey.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/jregistry/rootKeyName.h"
#include "platform/win32.h"

namespace {

// Wraps one registry handle and translates between the UTF-8 texts of its callers and the UTF-16
// texts of the Windows calls. Opening, creating and connecting end in adopt, which closes the old
// handle and takes the new one, or none after a failure. The typed getters go through queryValue
// and the typed setters through setValue, so errors are raised in one place for each. A quiet read
// or open reports a missing entry as false; other failures raise a JSysError.
constexpr int kErrorLine = 100;  // the line every error of a key carries
constexpr int kExceptionLevel = 10;
constexpr DWORD kNameUnits = 256;  // name buffer of the enumeration calls, terminator included

// A UTF-8 argument widened for a registry call; null gives the empty text.
class WideText {
 public:
  // The byte count is room enough, since UTF-8 text does not widen to more units than it has
  // bytes: a two-byte character gives one unit, a four-byte character two. The extra unit holds
  // the terminator.
  explicit WideText(const char* text) : units(text ? std::strlen(text) + 1 : 1) {
    JUTF8Codec::widen(text ? text : "", units.data());
  }
  LPCWSTR get() const { return units.data(); }
  DWORD length() const { return static_cast<DWORD>(std::char_traits<WCHAR>::length(units.data())); }

 private:
  std::vector<WCHAR> units;
};

[[noreturn]] void raise(uint32_t code, const char* function) {
  throw new JSysError(code, function, __FILE__, kErrorLine);
}

// Raises with "Function=<function>, key=<root name of key>\<name>", which JSysError cuts to 255.
[[noreturn]] void raise(LONG result, const char* function, HKEY key, const char* name) {
  const std::string text =
      std::string("Function=") + function + ", key=" + rootKeyName(key) + "\\" + (name ? name : "");
  raise(static_cast<uint32_t>(result), text.c_str());
}

// The CATCH line of an error that is raised again.
void logPassing(const JError* error, int line) {
  // The caller throws the same error again, so it is logged here with log and not with logCatch,
  // which would delete it.
  char text[1024] = "";
  describeError(error, text, sizeof text);
  log(kExceptionLevel, text, __FILE__, line, "Exception CATCH", nullptr);
}

// The UTF-16 units held in `size` bytes; c_str() ends them at their first zero, or after the
// last unit when the bytes hold no zero.
std::u16string textOf(const uint8_t* bytes, size_t size) {
  // Rounding up keeps an odd last byte: 5 bytes give 3 units, the last with a zero high byte.
  std::u16string text((size + 1) / 2, u'\0');
  if (size > 0) std::memcpy(text.data(), bytes, size);
  return text;
}

HKEY duplicateKey(HKEY key, const char* function) {
  if (key == 0) return 0;
  HANDLE copy = 0;
  // The copy is a handle of its own with the same access rights, so each of the two objects can
  // close its handle without affecting the other.
  if (!DuplicateHandle(GetCurrentProcess(), key, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    raise(GetLastError(), function);
  return copy;
}

// Moves the entries into a new[] array that the caller must free with delete[]. For an empty list
// nothing is allocated, and the null pointer and zero count set beforehand by the caller stand.
template <class Entry>
void handOut(std::vector<Entry> entries, Entry** list, int* count) {
  if (entries.empty()) return;
  *list = new Entry[entries.size()];
  std::move(entries.begin(), entries.end(), *list);
  *count = static_cast<int>(entries.size());
}

}  // namespace

JSystemRegistryKey::JSystemRegistryKey(const JSystemRegistryKey& oKey)
    : JRegistryKey(oKey), handle(duplicateKey(oKey.handle, "JSystemRegistryKey(const JSystemRegistryKey & oKey)")) {}

JSystemRegistryKey& JSystemRegistryKey::operator=(const JSystemRegistryKey& oKey) {
  // Without this test a self-assignment would close the handle and then have nothing left to
  // duplicate. If the duplication raises, the key stays closed.
  if (this != &oKey) {
    close();
    handle = duplicateKey(oKey.handle, "operator=(const JSystemRegistryKey & oKey)");
  }
  return *this;
}

JSystemRegistryKey::~JSystemRegistryKey() { close(); }

// Setting the handle to 0 makes a second close harmless, so the destructor can run after an
// explicit close.
void JSystemRegistryKey::close() {
  if (handle == 0) return;
  RegCloseKey(handle);
  handle = 0;
}

// Takes ownership of the handle. Passing 0 only closes the old one, which is how a failed open,
// create or connect leaves the key empty and not on its former place.
void JSystemRegistryKey::adopt(HKEY key) {
  close();
  handle = key;
}

// The new handle is taken before the held one is closed, so that a key may open beneath itself.
bool JSystemRegistryKey::open(HKEY root, const char* path, uint32_t access, bool quiet) {
  HKEY opened = 0;
  const LONG result = RegOpenKeyExW(root, WideText(path).get(), 0, access, &opened);
  adopt(result == ERROR_SUCCESS ? opened : 0);
  if (result == ERROR_SUCCESS) return true;
  // Quiet covers the missing key alone; a refused access, for example, still raises.
  if (quiet && result == ERROR_FILE_NOT_FOUND) return false;
  raise(result, "RegOpenKeyEx", root, path);
}

// The parent's handle is passed by value and used before the old handle is closed, so the parent
// may be this same key.
bool JSystemRegistryKey::open(const JSystemRegistryKey& parent, const char* path, uint32_t access, bool quiet) {
  return open(parent.handle, path, access, quiet);
}

// Opens the key if it exists and creates it otherwise; true means that it was new. The key is
// non-volatile, so it outlasts a system restart.
bool JSystemRegistryKey::create(HKEY root, const char* path, uint32_t access) {
  HKEY created = 0;
  DWORD disposition = 0;
  const LONG result = RegCreateKeyExW(root, WideText(path).get(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                      &created, &disposition);
  adopt(result == ERROR_SUCCESS ? created : 0);
  if (result != ERROR_SUCCESS) raise(result, "RegCreateKeyEx", root, path);
  return disposition == REG_CREATED_NEW_KEY;
}

bool JSystemRegistryKey::create(const JSystemRegistryKey& parent, const char* path, uint32_t access) {
  return create(parent.handle, path, access);
}

void JSystemRegistryKey::connect(const char* machine, HKEY root) {
  HKEY remote = 0;
  const LONG result = RegConnectRegistryW(WideText(machine).get(), root, &remote);
  adopt(result == ERROR_SUCCESS ? remote : 0);
  // The machine name stands where the other calls put the path in the error text.
  if (result != ERROR_SUCCESS) raise(result, "RegConnectRegistry", root, machine);
}

// Deletes depth first, because RegDeleteKey refuses a key that still has subkeys: for A\B\C the
// order is C, B, A. A failure part way raises, and what was deleted before it stays deleted. The
// result is false when the key itself did not exist.
bool JSystemRegistryKey::deleteKey(const char* subKey) {
  JSystemRegistryKey child;
  // A missing child is no error here; the RegDeleteKey below then finds nothing and the result is
  // false.
  if (child.open(*this, subKey, KEY_ALL_ACCESS, true)) {
    try {
      // The whole list is read before the first deletion. Deleting while enumerating by index
      // would skip keys: with a, b, c, once a is gone index 1 is c, not b.
      for (const JRegistryKeyInfo& entry : child.enumSubKeys()) child.deleteKey(entry.name);
    } catch (JError* error) {
      logPassing(error, __LINE__);
      throw;
    }
    // A deleted key lives on until its last handle is closed, so this one is released first;
    // otherwise the parent could still count it as a subkey.
    child.close();
  }
  const LONG result = RegDeleteKeyW(handle, WideText(subKey).get());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) raise(result, "RegDeleteKey", handle, subKey);
  return true;
}

bool JSystemRegistryKey::deleteKey(HKEY root, const char* subKey) {
  JSystemRegistryKey rootKey;
  // Not quiet, so a root that cannot be opened raises, and a false result refers to the subkey
  // alone.
  rootKey.open(root, "", KEY_ALL_ACCESS, false);
  return rootKey.deleteKey(subKey);
}

bool JSystemRegistryKey::deleteValue(const char* name) {
  const LONG result = RegDeleteValueW(handle, WideText(name).get());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) raise(result, "RegDeleteValue", handle, name);
  return true;
}

// On entry size is the room in data, on return the bytes of the value. Null data asks for the size
// only. A value larger than the room raises even when quiet, and the type is handed back without
// being checked.
bool JSystemRegistryKey::queryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size, bool quiet) const {
  const LONG result = RegQueryValueExW(handle, WideText(name).get(), nullptr, type, data, size);
  if (result == ERROR_SUCCESS) return true;
  if (quiet && result == ERROR_FILE_NOT_FOUND) return false;
  raise(result, "RegQueryValueEx", handle, name);
}

// Reads at most `size` (4 or 8) bytes; a shorter value is zero-extended.
bool JSystemRegistryKey::readFixed(const char* name, void* out, uint32_t size, bool quiet) const {
  // The zeros fill what a short value leaves open: a DWORD 5 read as a QWORD delivers 05 00 00 00,
  // and with four zero bytes after it the result is 5. A value longer than the requested size
  // raises.
  uint8_t bytes[8] = {};
  uint32_t type = 0;
  uint32_t read = size;
  if (!queryValue(name, &type, bytes, &read, quiet)) return false;
  // Reached only after a successful query, so a caller's default survives a missing value.
  std::memcpy(out, bytes, size);
  return true;
}

// Asks for the size first and then reads the bytes. If the value grows between the two calls, the
// second raises; if it disappears, a quiet read returns false.
bool JSystemRegistryKey::readText(const char* name, bool quiet, std::u16string& text) const {
  uint32_t type = REG_SZ;
  uint32_t size = 0;
  if (!queryValue(name, &type, nullptr, &size, quiet)) return false;
  // At least two bytes, because an empty vector may have a null data pointer, which the query
  // would take as a question for the size.
  std::vector<uint8_t> bytes(std::max<uint32_t>(size, 2));
  size = static_cast<uint32_t>(bytes.size());
  if (!queryValue(name, &type, bytes.data(), &size, quiet)) return false;
  // The second query has set size to the bytes delivered, so the spare room is not taken for text.
  text = textOf(bytes.data(), size);
  return true;
}

bool JSystemRegistryKey::readBytes(const char* name, bool quiet, std::vector<uint8_t>& bytes) const {
  uint32_t type = REG_BINARY;
  uint32_t size = 0;
  if (!queryValue(name, &type, nullptr, &size, quiet)) return false;
  std::vector<uint8_t> block(size);
  try {
    if (!queryValue(name, &type, block.data(), &size, quiet)) return false;
  } catch (JError* error) {
    logPassing(error, __LINE__);
    throw;
  }
  // The value may have shrunk since its size was asked: if 10 bytes were announced and 6 arrived,
  // the block is cut to 6.
  block.resize(size);
  // The caller's vector is replaced only at the end, so it keeps its content when a query fails.
  bytes = std::move(block);
  return true;
}

// Needs no test of the result, since a missing value raises when the read is not quiet.
uint32_t JSystemRegistryKey::getDWORD(const char* name) const {
  uint32_t value = 0;
  readFixed(name, &value, sizeof value, false);
  return value;
}

bool JSystemRegistryKey::getDWORD(const char* name, uint32_t* out) const {
  return readFixed(name, out, sizeof *out, true);
}

uint64_t JSystemRegistryKey::getQWORD(const char* name) const {
  uint64_t value = 0;
  readFixed(name, &value, sizeof value, false);
  return value;
}

bool JSystemRegistryKey::getQWORD(const char* name, uint64_t* out) const {
  return readFixed(name, out, sizeof *out, true);
}

char* JSystemRegistryKey::getStringBuffer(const char* name, char* buffer, int bufferSize) const {
  std::u16string text;
  readText(name, false, text);
  return JUTF8Codec::encode(text.c_str(), buffer, bufferSize);
}

std::string JSystemRegistryKey::getString(const char* name) const {
  std::u16string text;
  readText(name, false, text);
  // Passing c_str() ends the text at its first zero. The stored bytes of "AB" with terminator, 6
  // in all, give "AB", and a value holding several strings gives only the first.
  return JUTF8Codec::toUTF8String(text.c_str());
}

bool JSystemRegistryKey::getString(const char* name, std::string& out) const {
  std::u16string text;
  if (!readText(name, true, text)) return false;
  out = JUTF8Codec::toUTF8String(text.c_str());
  return true;
}

// Returns the bytes of the value, not the size of the buffer. A buffer that is too small raises
// and does not yield a shortened value; a null buffer returns the size needed.
uint32_t JSystemRegistryKey::getBinaryBuffer(const char* name, void* buffer, uint32_t bufferSize) const {
  uint32_t type = REG_BINARY;
  uint32_t size = bufferSize;
  queryValue(name, &type, static_cast<uint8_t*>(buffer), &size, false);
  return size;
}

std::vector<uint8_t> JSystemRegistryKey::getBinary(const char* name) const {
  std::vector<uint8_t> bytes;
  readBytes(name, false, bytes);
  return bytes;
}

bool JSystemRegistryKey::getBinary(const char* name, std::vector<uint8_t>& out) const {
  return readBytes(name, true, out);
}

// Creates the value or replaces it, including its type, so a name can change from text to number.
void JSystemRegistryKey::setValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
  const LONG result = RegSetValueExW(handle, WideText(name).get(), 0, type, data, size);
  if (result != ERROR_SUCCESS) raise(result, "RegSetValueEx", handle, name);
}

void JSystemRegistryKey::setDWORD(const char* name, uint32_t value) {
  setValue(name, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

void JSystemRegistryKey::setQWORD(const char* name, uint64_t value) {
  setValue(name, REG_QWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

void JSystemRegistryKey::setString(const char* name, const char* text) {
  const WideText wide(text);
  // The size is in bytes and includes the terminator: "AB" is stored as 2 * (2 + 1) = 6 bytes, and
  // a null text as the terminator alone, 2 bytes.
  setValue(name, REG_SZ, reinterpret_cast<const uint8_t*>(wide.get()), 2 * (wide.length() + 1));
}

void JSystemRegistryKey::setBinary(const char* name, const uint8_t* data, uint32_t size) {
  setValue(name, REG_BINARY, data, size);
}

// The system writes registry changes to disk with a delay; this waits until they are written. The
// word "none" fills the name part of the error text, as no name is involved.
void JSystemRegistryKey::flush() {
  const LONG result = RegFlushKey(handle);
  if (result != ERROR_SUCCESS) raise(result, "RegFlushKey", handle, "none");
}

// The calling process needs the backup privilege, and the call fails if the file exists already.
void JSystemRegistryKey::save(const char* fileName) {
  const LONG result = RegSaveKeyW(handle, WideText(fileName).get(), nullptr);
  if (result != ERROR_SUCCESS) raise(result, "RegSaveKey", handle, fileName);
}

// Replaces the content of the key with that of the file, so values and subkeys present before are
// lost. The process needs the restore privilege.
void JSystemRegistryKey::restore(const char* fileName, uint32_t flags) {
  const LONG result = RegRestoreKeyW(handle, WideText(fileName).get(), flags);
  if (result != ERROR_SUCCESS) raise(result, "RegRestoreKey", handle, fileName);
}

// One query delivers both counts and the argument picks one. The number is a snapshot that other
// processes can make outdated at once.
DWORD JSystemRegistryKey::countOf(bool values) const {
  DWORD subKeys = 0;
  DWORD valueCount = 0;
  const LONG result = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount,
                                       nullptr, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) raise(static_cast<uint32_t>(result), "RegQueryInfoKey");
  return values ? valueCount : subKeys;
}

// The list has the length counted beforehand. A subkey that vanishes during the loop makes a later
// index fail and raises; one that is added may be missed.
std::vector<JRegistryKeyInfo> JSystemRegistryKey::enumSubKeys() const {
  std::vector<JRegistryKeyInfo> list(countOf(false));
  for (DWORD index = 0; index < list.size(); ++index) {
    WCHAR name[kNameUnits];
    // Set anew for every entry, because the call overwrites it with the length of the name found.
    DWORD length = kNameUnits;
    FILETIME written{};
    const LONG result = RegEnumKeyExW(handle, index, name, &length, nullptr, nullptr, nullptr, &written);
    if (result != ERROR_SUCCESS) raise(static_cast<uint32_t>(result), "RegEnumKeyEx");
    JUTF8Codec::encode(name, list[index].name, sizeof list[index].name);
    // The two halves form a count of 100-nanosecond steps, and dividing by 10 gives whole
    // microseconds: 25 steps become 2.
    const uint64_t fileTime = (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    list[index].lastWriteTime = JTime(fileTime / 10);
  }
  return list;
}

void JSystemRegistryKey::enumSubKeys(JRegistryKeyInfo** list, int* count) const {
  *list = nullptr;
  *count = 0;
  handOut(enumSubKeys(), list, count);
}

// Each value is listed twice: once for its type and size, once for its bytes.
std::vector<JRegistryValueInfo> JSystemRegistryKey::enumValues() const {
  std::vector<JRegistryValueInfo> list(countOf(true));
  for (DWORD index = 0; index < list.size(); ++index) {
    WCHAR name[kNameUnits];
    DWORD length = kNameUnits;
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegEnumValueW(handle, index, name, &length, nullptr, &type, nullptr, &size);
    std::vector<uint8_t> block(size);
    if (result == ERROR_SUCCESS) {
      // The first call left the length of the name here. For "Port" that is 4, too little for the
      // name and its terminator, so the second call would fail.
      length = kNameUnits;
      result = RegEnumValueW(handle, index, name, &length, nullptr, &type, block.data(), &size);
    }
    if (result != ERROR_SUCCESS) raise(static_cast<uint32_t>(result), "RegEnumValue");
    JRegistryValueInfo& entry = list[index];
    JUTF8Codec::encode(name, entry.name, sizeof entry.name);
    entry.type = type;
    // Only REG_SZ is converted to UTF-8, and its size counts the terminator: "AB" shrinks from 6
    // bytes to 3. Other types, expandable and multiple strings included, keep their raw bytes.
    if (type == REG_SZ) {
      const std::string text = JUTF8Codec::toUTF8String(textOf(block.data(), size).c_str());
      entry.setData(reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<uint32_t>(text.size() + 1));
    } else {
      entry.setData(block.data(), size);
    }
  }
  return list;
}

void JSystemRegistryKey::enumValues(JRegistryValueInfo** list, int* count) const {
  *list = nullptr;
  *count = 0;
  handOut(enumValues(), list, count);
}
