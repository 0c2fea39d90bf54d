// KVMMCycleRegistry.cpp - cycles read from and written to the monitor manager's registry root.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

namespace {

// Case does not matter, and text that matches neither word means sequential.
int32_t modeOf(const std::string& text) {
  if (sameTextIgnoringCase(text.c_str(), "persistent")) return KVMMCycle::kPersistent;
  if (sameTextIgnoringCase(text.c_str(), "overlap")) return KVMMCycle::kOverlap;
  return KVMMCycle::kSequential;
}

// The key of the cycle `cycleName` below `base`. The name comes from requests: it must name one
// key, so an empty name or one holding a backslash throws.
std::string cycleKeyPath(const std::string& base, const char* cycleName) {
  // A backslash would lead to a key further down, and saveToRegistry() deletes the subkeys of the
  // key it is given.
  if (cycleName == nullptr || cycleName[0] == '\0' || std::strchr(cycleName, '\\') != nullptr)
    throw new JTextError(__FILE__, __LINE__, "invalid cycle name '%s'", cycleName != nullptr ? cycleName : "");
  return base + cycleName;
}

}  // namespace

bool KVMMCycle::loadFromRegistry(const char* cycleName, bool asDefault) {
  // load() passes the cycle's own name buffer here, and that buffer is rewritten at the end, so
  // the text is copied first.
  const std::string kept = cycleName != nullptr ? cycleName : "";
  JSystemRegistryKey key;
  try {
    const std::string path = cycleKeyPath(monitorManagerRoot() + "\\Cycles\\", cycleName);
    if (!key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no cycle at '%s'", path.c_str());
    // Nothing is changed before this point: when the name is invalid or the key does not open, the
    // cycle keeps its items and settings.
    totalMs = 0;
    try {
      mode = modeOf(key.getString("Mode"));
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      mode = kSequential;
    }
    try {
      // The stored value has the opposite sense: AutoSwitch 0 sets noAutoSwitch. If it cannot be
      // read, automatic switching stays on.
      noAutoSwitch = key.getDWORD("AutoSwitch") == 0;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      noAutoSwitch = false;
    }
    items.clear();
    // The positions are pointers into items, so they must not outlive the entries just cleared.
    forgetPositions();
    for (const JRegistryKeyInfo& info : key.enumSubKeys()) {
      // Each item has its own try block, so that one unreadable entry is logged and skipped while
      // the others still load.
      try {
        JSystemRegistryKey itemKey;
        if (!itemKey.open(key, info.name, KEY_READ, true)) continue;
        KVMMSource mainSource;
        if (!mainSource.resolve(static_cast<int32_t>(itemKey.getDWORD("SourceId")))) continue;
        mainSource.setDisplayMs(itemKey.getDWORD("DisplayMs"));
        KVMMSource backupSource;
        // An id of -1 means no backup. A backup that does not resolve is emptied, and the item is
        // still added with its main source.
        if (mainSource.getBackupId() != -1 && !backupSource.resolve(mainSource.getBackupId())) backupSource.clear();
        addItem(mainSource, backupSource, KVMMSource());
        totalMs += mainSource.getDisplayMs();
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
      }
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  // The key exists but gave no usable item; the old items are already gone, so the name is dropped
  // as well.
  if (items.empty()) {
    name[0] = '\0';
    return false;
  }
  copyTextField(name, sizeof name, kept.c_str());
  isDefault = asDefault;
  return true;
}

void KVMMCycle::saveToRegistry(const char* cycleName, bool asDefaultEvent) {
  JSystemRegistryKey key;
  try {
    const std::string path =
        cycleKeyPath(monitorManagerRoot() + (asDefaultEvent ? "\\Events\\DEFAULT\\" : "\\Cycles\\"), cycleName);
    if (!key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no cycle at '%s'", path.c_str());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return;
  }
  try {
    // Items are written under new numbers from 1, so the old keys go first: saving three items
    // over five would otherwise leave keys 4 and 5 behind.
    for (const JRegistryKeyInfo& info : key.enumSubKeys()) key.deleteKey(info.name);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  int32_t number = 0;
  for (const cycleSource& entry : items) {
    // The item key stores the source by its id, so a source without one cannot be written. It uses
    // up no number: ids 7, -1, 9 become keys "1" and "2".
    if (entry.main.getId() == -1) continue;
    try {
      char itemName[16];
      std::snprintf(itemName, sizeof itemName, "%d", ++number);
      JSystemRegistryKey itemKey;
      itemKey.create(key, itemName, KEY_ALL_ACCESS);
      itemKey.setDWORD("SourceId", static_cast<uint32_t>(entry.main.getId()));
      itemKey.setDWORD("DisplayMs", entry.main.getDisplayMs());
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
