// JLightRegistryKey.h - one key of the light registry, an in-memory tree beneath HKEY_LOCAL_MACHINE.
//
// The class offers the operations of JSystemRegistryKey under the same names and arguments (both
// implement JRegistryKey), so that code written over the key class (the registry text files) runs
// on either. Names and texts are 8-bit and stored as given; a null name or path is the empty one;
// names are case-sensitive and lists come in byte order of the names. A path is split at
// backslashes; an empty path (or component) names a sub-key with an empty name. The access
// arguments are accepted and ignored.
//
// A key refers to one node (null when default-constructed). A node deleted while keys refer to it
// lives on for them: its values can still be read, replaced and deleted, but no sub-key and no new
// value can be added to it.
//
// Errors: every failure raises `new JTextError` with the texts below. The forms taking a root
// accept HKEY_LOCAL_MACHINE only ("Light key only support HKEY_LOCAL_MACHINE"); an operation on,
// or relative to, a null key raises "Invalid light key". A failed open or create leaves the key
// null. Unlike the system key, the typed getters check the stored type and raise "Type mismatch
// for light value '<name>' of key '<key>' : expected <type>, really is <type>", quiet forms too;
// quiet forms answer false only for a missing value.
//
// Thread safety: every operation holds the process-wide tree lock (re-entrant) for its whole
// duration; a key object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/jregistry/JRegistryKey.h"
#include "kvapi/kvutils/jregistry/JRegistryKeyInfo.h"
#include "kvapi/kvutils/jregistry/JRegistryValueInfo.h"
#include "platform/registry/registry.h"

struct JLightRegistryNode;
struct JLightRegistryValue;

class JLightRegistryKey : public JRegistryKey {
 public:
  JLightRegistryKey() = default;
  // Refers to the node of `other` as well (null for a null key).
  JLightRegistryKey(const JLightRegistryKey& other);
  JLightRegistryKey& operator=(const JLightRegistryKey&) = delete;
  // Drops the reference; frees a deleted node that nothing else refers to.
  ~JLightRegistryKey();

  // Refers to the key `path` beneath `root` or `parent` (which may be this key itself). A missing
  // key: false when quiet (the key stays null), else "Light subkey '<rest of path>' of '<node>' not
  // found" naming the path from the missing component on and the node it is missing from.
  bool open(HKEY root, const char* path, uint32_t access, bool quiet) override;
  bool open(const JLightRegistryKey& parent, const char* path, uint32_t access, bool quiet);
  // Refers to `path`, adding each missing component; true when one was added, false when the whole
  // path existed. "Cannot create subkey '<rest of path>' of deleted key '<node>'" beneath a node
  // that was deleted.
  bool create(HKEY root, const char* path, uint32_t access) override;
  bool create(const JLightRegistryKey& parent, const char* path, uint32_t access);

  // Deletes `subKey` with every key beneath it, leaves first; false when it does not exist.
  // "Cannot delete key '<name>' which has subkeys" when one was added meanwhile; what was deleted
  // before an error stays deleted.
  bool deleteKey(const char* subKey) override;
  static bool deleteKey(HKEY root, const char* subKey);
  // False when the value does not exist.
  bool deleteValue(const char* name) override;

  // Writes the stored type to *type (when not null). With `data`, copies the value (the number of
  // a REG_DWORD or REG_QWORD) when *size is at least its size, else raises "Light value '<name>'
  // of key '<key>' too big for output buffer : values size <n>, available <*size>". *size then
  // receives the value's size (4, 8 or the stored size). A missing value: false when quiet, else
  // "Light value '<name>' of key '<key>' not found". REQUIRES: `size` not null when `data` is not.
  bool queryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size, bool quiet) const override;

  // REG_DWORD / REG_QWORD; the quiet forms write *out only when `out` is not null.
  uint32_t getDWORD(const char* name) const override;
  bool getDWORD(const char* name, uint32_t* out) const override;
  uint64_t getQWORD(const char* name) const override;
  bool getQWORD(const char* name, uint64_t* out) const override;
  // REG_SZ: the stored bytes, terminated, into `buffer` when `bufferSize` holds them (a text
  // stored without its zero needs one byte more), else the "too big" error; returns `buffer`.
  char* getStringBuffer(const char* name, char* buffer, int bufferSize) const override;
  // REG_SZ: the text up to its first zero, or all the stored bytes when they hold none.
  std::string getString(const char* name) const override;
  bool getString(const char* name, std::string& out) const override;
  // Copies the value's bytes as queryValue does (any type), then requires REG_BINARY; returns the
  // value's size.
  uint32_t getBinaryBuffer(const char* name, void* buffer, uint32_t bufferSize) const override;
  std::vector<uint8_t> getBinary(const char* name) const override;
  bool getBinary(const char* name, std::vector<uint8_t>& out) const override;

  // Setters replace a value of the same name whatever its type, also in a deleted node; a new
  // name in a deleted node raises "Cannot create new value '<name>' for deleted key '<key>'".
  // setValue takes the 4 or 8 bytes at `data` for REG_DWORD and REG_QWORD, else `size` bytes.
  void setValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override;
  void setDWORD(const char* name, uint32_t value) override;
  void setQWORD(const char* name, uint64_t value) override;
  // REG_SZ holding the text and its terminating zero; null stores "".
  void setString(const char* name, const char* text) override;
  void setBinary(const char* name, const uint8_t* data, uint32_t size) override;

  // The sub-keys (last write time 0) and values in name order, names cut at 255 bytes. The array
  // forms set *list to an array allocated with new[] that the caller releases with delete[], or
  // to null with *count 0 when there are none.
  void enumSubKeys(JRegistryKeyInfo** list, int* count) const override;
  std::vector<JRegistryKeyInfo> enumSubKeys() const override;
  void enumValues(JRegistryValueInfo** list, int* count) const override;
  std::vector<JRegistryValueInfo> enumValues() const override;

 private:
  // The node this key refers to; raises "Invalid light key" for a null key.
  JLightRegistryNode* requireNode() const;
  // Refers to `target` in place of the node held so far.
  void refer(JLightRegistryNode* target);
  bool openFrom(JLightRegistryNode* start, const char* path, bool quiet);
  bool createFrom(JLightRegistryNode* start, const char* path);
  static bool deleteFrom(JLightRegistryNode* start, const char* subKey);
  // The value `name`: null when missing and quiet, else the "not found" error.
  const JLightRegistryValue* findValue(const char* name, bool quiet) const;
  // The same, and the type mismatch error unless it is of `type`.
  const JLightRegistryValue* typedValue(const char* name, uint32_t type, bool quiet) const;
  void store(const char* name, JLightRegistryValue&& value);

  JLightRegistryNode* node = nullptr;
};
