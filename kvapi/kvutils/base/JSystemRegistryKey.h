// JSystemRegistryKey.h - one open key of the system registry, with typed values and enumeration.
//
// The object owns its handle: every operation that gives it a new handle closes the one it held,
// and the destructor closes it. Names, paths, file names, machine names and string values are
// UTF-8 (converted to and from UTF-16 at the registry calls); a null name or path is the empty
// one: the key itself, or its default value.
//
// Errors: a failed registry call raises `new JSysError(result, text, file, 100)` with the text
// "Function=<call>, key=<root name>\<name>" cut to 255 characters, where the root name is
// rootKeyName of the handle the call was made on ("UNKNOWN HKEY" for every opened key). The
// enumeration calls raise the bare texts "RegQueryInfoKey", "RegEnumKeyEx" and "RegEnumValue".
// A failed open, create or connect leaves the key null; every other failure leaves it as it was.
// The quiet forms answer false for a missing key or value (ERROR_FILE_NOT_FOUND) and raise for
// every other failure.
//
// The getters do not check the stored type: a DWORD getter reads any value of at most 4 bytes
// (a shorter one is zero-extended), a QWORD getter any of at most 8, a string getter reads any
// value's bytes as UTF-16 text, a binary getter returns any value's bytes. A larger value than
// the getter offers room for raises ERROR_MORE_DATA.
//
// Thread safety: none of its own; a key object belongs to one thread at a time, and different
// objects may be used on different threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/jregistry/JRegistryKey.h"
#include "kvapi/kvutils/jregistry/JRegistryKeyInfo.h"
#include "kvapi/kvutils/jregistry/JRegistryValueInfo.h"
#include "platform/registry/registry.h"

class JSystemRegistryKey : public JRegistryKey {
 public:
  JSystemRegistryKey() = default;
  // A duplicate of oKey's handle (null for a null key). Failure raises JSysError with
  // GetLastError() and "JSystemRegistryKey(const JSystemRegistryKey & oKey)".
  JSystemRegistryKey(const JSystemRegistryKey& oKey);
  // Closes the held handle and takes a duplicate of oKey's (null for a null key); assigning a
  // key to itself changes nothing. Failure raises JSysError with GetLastError() and
  // "operator=(const JSystemRegistryKey & oKey)".
  JSystemRegistryKey& operator=(const JSystemRegistryKey& oKey);
  ~JSystemRegistryKey();

  // Closes the handle; nothing happens on a null key.
  void close();
  bool isNull() const { return handle == 0; }

  // Opens `path` beneath `root` (or `parent`, which may be this key itself). Quiet: false for a
  // missing key, which leaves this key null.
  bool open(HKEY root, const char* path, uint32_t access, bool quiet) override;
  bool open(const JSystemRegistryKey& parent, const char* path, uint32_t access, bool quiet);
  // Opens `path`, creating it and the keys above it; true when the key was created, false when
  // it existed.
  bool create(HKEY root, const char* path, uint32_t access) override;
  bool create(const JSystemRegistryKey& parent, const char* path, uint32_t access);
  // Holds the root `root` of the registry of `machine` (null or empty: this machine).
  void connect(const char* machine, HKEY root);

  // Deletes `subKey` with every key beneath it, leaves first; false when it does not exist.
  bool deleteKey(const char* subKey) override;
  // The same beneath a root, through a new handle to the root (KEY_ALL_ACCESS).
  static bool deleteKey(HKEY root, const char* subKey);
  // False when the value does not exist.
  bool deleteValue(const char* name) override;

  // RegQueryValueExW with its in/out conventions (`data` null asks for the size only).
  bool queryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size, bool quiet) const override;

  // Throwing getters raise for a missing value; quiet ones answer false and leave `out` as it was.
  uint32_t getDWORD(const char* name) const override;
  bool getDWORD(const char* name, uint32_t* out) const override;
  uint64_t getQWORD(const char* name) const override;
  bool getQWORD(const char* name, uint64_t* out) const override;
  // The text cut to `bufferSize` bytes at a character boundary, terminated; returns `buffer`.
  char* getStringBuffer(const char* name, char* buffer, int bufferSize) const override;
  // The text up to its first zero; a value stored without a terminating zero reads whole.
  std::string getString(const char* name) const override;
  bool getString(const char* name, std::string& out) const override;
  // Reads the value into `bufferSize` bytes; returns the number of bytes read.
  uint32_t getBinaryBuffer(const char* name, void* buffer, uint32_t bufferSize) const override;
  std::vector<uint8_t> getBinary(const char* name) const override;
  bool getBinary(const char* name, std::vector<uint8_t>& out) const override;

  // Setters create or replace the value, whatever type it had.
  void setValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override;
  void setDWORD(const char* name, uint32_t value) override;
  void setQWORD(const char* name, uint64_t value) override;
  // REG_SZ of 2 x (UTF-16 length + 1) bytes, the terminating zero included; null writes "".
  void setString(const char* name, const char* text) override;
  void setBinary(const char* name, const uint8_t* data, uint32_t size) override;

  void flush();
  void save(const char* fileName);
  void restore(const char* fileName, uint32_t flags);

  // The sub-keys (values) in the registry's index order. The array forms set *list to an array
  // allocated with new[] that the caller releases with delete[] (releasing a value array releases
  // every entry's block), or to null with *count 0 when there are none or the listing fails.
  void enumSubKeys(JRegistryKeyInfo** list, int* count) const override;
  std::vector<JRegistryKeyInfo> enumSubKeys() const override;
  void enumValues(JRegistryValueInfo** list, int* count) const override;
  std::vector<JRegistryValueInfo> enumValues() const override;

 private:
  // Closes the held handle and holds `key` (0: null).
  void adopt(HKEY key);
  bool readFixed(const char* name, void* out, uint32_t size, bool quiet) const;
  bool readText(const char* name, bool quiet, std::u16string& text) const;
  bool readBytes(const char* name, bool quiet, std::vector<uint8_t>& bytes) const;
  DWORD countOf(bool values) const;

  HKEY handle = 0;
};
