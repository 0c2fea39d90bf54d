// KVSourceBoards.cpp - board kind detection from the driver and service keys.
#include "surveillance/KVService/KVMonitorManager/KVSourceBoards.h"

#include <cstring>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"

namespace KVSourceBoards {
namespace {

struct KindKeys {
  const char* driverKey;   // value "AllocConfig"
  const char* serviceKey;  // value "Count"
  const char* name;
};

constexpr KindKeys kKinds[4] = {
    {"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KORVANE\\0000\\Control", nullptr, "Korvane1"},
    {"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KVSTELLANE\\0000\\Control", nullptr, "Stellane"},
    {"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KVHALYARD\\0000\\Control",
     "SYSTEM\\CurrentControlSet\\Services\\KVHALYARD\\Enum", "HALYARD"},
    {nullptr, "SYSTEM\\CurrentControlSet\\Services\\KV2\\Enum", "DOR2"},
};

// The first 32-bit word of `value` in the open key; 0 when it cannot be read or is shorter.
int32_t firstWord(const JSystemRegistryKey& key, const char* value) {
  std::vector<uint8_t> bytes;
  if (!key.getBinary(value, bytes) || bytes.size() < sizeof(int32_t)) return 0;
  int32_t word = 0;
  std::memcpy(&word, bytes.data(), sizeof word);
  return word;
}

// -1 when the key does not open, else the word of `value`.
int32_t countUnder(const char* path, const char* value) {
  if (path == nullptr) return -1;
  JSystemRegistryKey key;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_READ, true)) return -1;
    return firstWord(key, value);
  } catch (JError* error) {
    delete error;
    return 0;
  }
}

}  // namespace

int32_t countBoards(int32_t kind) {
  if (kind < 1 || kind > 4) return -1;
  const KindKeys& keys = kKinds[kind - 1];
  const int32_t claimed = countUnder(keys.driverKey, "AllocConfig");
  if (claimed >= 0) return claimed;
  return countUnder(keys.serviceKey, "Count");
}

int32_t detectBoardKind() {
  for (int32_t kind = 1; kind <= 4; ++kind)
    if (countBoards(kind) > 0) return kind;
  return kNone;
}

const char* boardKindName(int32_t kind) { return kind >= 1 && kind <= 4 ? kKinds[kind - 1].name : "Unknown"; }

const char* boardName() { return boardKindName(detectBoardKind()); }

}  // namespace KVSourceBoards
