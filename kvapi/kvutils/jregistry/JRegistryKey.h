// JRegistryKey.h - the operations every registry key class offers, system keys and light keys alike.
//
// Each key class documents its own errors and how strictly its getters treat the stored type;
// this interface only fixes the names and arguments. Opening and creating relative to a parent
// key, and the static forms, stay with each class, since they take a key of that class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/jregistry/JRegistryKeyInfo.h"
#include "kvapi/kvutils/jregistry/JRegistryValueInfo.h"
#include "platform/registry/registry.h"

class JRegistryKey {
 public:
  virtual ~JRegistryKey() = default;

  // Opens `path` beneath `root`; quiet: false for a missing key.
  virtual bool open(HKEY root, const char* path, uint32_t access, bool quiet) = 0;
  // Opens `path`, creating what is missing; true when a key was created.
  virtual bool create(HKEY root, const char* path, uint32_t access) = 0;

  // Deletes `subKey` with every key beneath it; false when it does not exist.
  virtual bool deleteKey(const char* subKey) = 0;
  // False when the value does not exist.
  virtual bool deleteValue(const char* name) = 0;

  // The RegQueryValueEx conventions: `data` null asks for the size only.
  virtual bool queryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size, bool quiet) const = 0;

  // Throwing getters raise for a missing value; quiet ones answer false for it.
  virtual uint32_t getDWORD(const char* name) const = 0;
  virtual bool getDWORD(const char* name, uint32_t* out) const = 0;
  virtual uint64_t getQWORD(const char* name) const = 0;
  virtual bool getQWORD(const char* name, uint64_t* out) const = 0;
  virtual char* getStringBuffer(const char* name, char* buffer, int bufferSize) const = 0;
  virtual std::string getString(const char* name) const = 0;
  virtual bool getString(const char* name, std::string& out) const = 0;
  virtual uint32_t getBinaryBuffer(const char* name, void* buffer, uint32_t bufferSize) const = 0;
  virtual std::vector<uint8_t> getBinary(const char* name) const = 0;
  virtual bool getBinary(const char* name, std::vector<uint8_t>& out) const = 0;

  // The number `name` read as a boolean (not 0); raises what getDWORD(name) raises, for a
  // missing value too.
  bool getBool(const char* name) const { return getDWORD(name) != 0; }
  // Quiet form: false, with *out untouched, when the value is missing; otherwise true and *out
  // set to whether the number is not 0.
  bool getBool(const char* name, bool* out) const {
    uint32_t number = 0;
    if (!getDWORD(name, &number)) return false;
    *out = number != 0;
    return true;
  }

  // Setters create or replace the value, whatever type it had.
  virtual void setValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) = 0;
  virtual void setDWORD(const char* name, uint32_t value) = 0;
  virtual void setQWORD(const char* name, uint64_t value) = 0;
  virtual void setString(const char* name, const char* text) = 0;
  virtual void setBinary(const char* name, const uint8_t* data, uint32_t size) = 0;

  // The sub-keys and values. The array forms set *list to an array allocated with new[] that the
  // caller releases with delete[], or to null with *count 0 when there are none.
  virtual void enumSubKeys(JRegistryKeyInfo** list, int* count) const = 0;
  virtual std::vector<JRegistryKeyInfo> enumSubKeys() const = 0;
  virtual void enumValues(JRegistryValueInfo** list, int* count) const = 0;
  virtual std::vector<JRegistryValueInfo> enumValues() const = 0;

 protected:
  JRegistryKey() = default;
  JRegistryKey(const JRegistryKey&) = default;
  JRegistryKey& operator=(const JRegistryKey&) = default;
};
