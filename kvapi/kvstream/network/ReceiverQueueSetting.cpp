// ReceiverQueueSetting.cpp - the queue values under SOFTWARE\Korvane.
#include "kvapi/kvstream/network/ReceiverQueueSetting.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"

// Opening the key and reading it share one try block, so either failure gives false. `*value` has
// then not been set to `fallback`; callers may use it only after true.
bool receiverQueue(const char* name, uint32_t fallback, uint32_t* value, bool* fromRegistry) {
  try {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", KEY_ALL_ACCESS);
    *fromRegistry = key.getDWORD(name, value);
    if (!*fromRegistry) *value = fallback;
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}
