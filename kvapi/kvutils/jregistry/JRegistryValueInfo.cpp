// JRegistryValueInfo.cpp - the value entry's ownership of its block.
#include "kvapi/kvutils/jregistry/JRegistryValueInfo.h"

#include <cstring>
#include <utility>

// Keeps each heap block owned by one entry: copying duplicates it through setData, while moving
// takes the pointer and leaves the source null with size 0. The name is a fixed array and is
// copied in both cases, so a moved-from entry still has its name and type.
JRegistryValueInfo::JRegistryValueInfo(const JRegistryValueInfo& other) : type(other.type) {
  std::memcpy(name, other.name, sizeof name);
  setData(other.data, other.size);
}

JRegistryValueInfo::JRegistryValueInfo(JRegistryValueInfo&& other) noexcept
    : type(other.type), data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {
  std::memcpy(name, other.name, sizeof name);
}

JRegistryValueInfo& JRegistryValueInfo::operator=(const JRegistryValueInfo& other) {
  if (this != &other) {
    std::memcpy(name, other.name, sizeof name);
    type = other.type;
    setData(other.data, other.size);
  }
  return *this;
}

JRegistryValueInfo& JRegistryValueInfo::operator=(JRegistryValueInfo&& other) noexcept {
  // Without this test a self-move would delete the block and then keep the pointer to it.
  if (this != &other) {
    delete[] data;
    std::memcpy(name, other.name, sizeof name);
    type = other.type;
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

JRegistryValueInfo::~JRegistryValueInfo() { delete[] data; }

void JRegistryValueInfo::clear() {
  setData(nullptr, 0);
  name[0] = '\0';
}

void JRegistryValueInfo::setData(const uint8_t* bytes, uint32_t byteCount) {
  uint8_t* copy = nullptr;
  if (byteCount > 0) {
    copy = new uint8_t[byteCount];
    std::memcpy(copy, bytes, byteCount);
  }
  // The old block goes only after the copy is complete, so `bytes` may point into it, and a failed
  // allocation leaves data and size unchanged.
  delete[] data;
  data = copy;
  size = byteCount;
}
