// device_namespace.cpp - the table of device openers.
#include "platform/files/device_namespace_internal.h"

#include <map>
#include <mutex>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/registry/key_tree.h"

namespace kvfiles {
namespace {

// Maps device names to the functions that open them. Names are folded on every access, so
// spellings that differ in case meet in one entry, and a lock guards the map.
class DeviceTable {
 public:
  void set(std::u16string_view name, DeviceOpener opener) {
    std::lock_guard hold(lock);
    openers[foldName(name)] = std::move(opener);
  }
  void remove(std::u16string_view name) {
    std::lock_guard hold(lock);
    openers.erase(foldName(name));
  }
  DeviceOpener find(std::u16string_view name) {
    std::lock_guard hold(lock);
    const auto it = openers.find(foldName(name));
    // Returns a copy, so the opener can run after the lock is released and even remove itself
    // meanwhile.
    return it != openers.end() ? it->second : nullptr;
  }

 private:
  std::mutex lock;
  std::map<std::u16string, DeviceOpener> openers;  // by folded name
};

// Built on first use, so registering during static initialisation works.
DeviceTable& devices() {
  static DeviceTable table;
  return table;
}

}  // namespace

void registerDevice(std::u16string_view name, DeviceOpener opener) { devices().set(name, std::move(opener)); }

void unregisterDevice(std::u16string_view name) { devices().remove(name); }

HANDLE openDevice(std::u16string_view name, DWORD access, DWORD shareMode, DWORD disposition,
                  DWORD flagsAndAttributes) {
  const DeviceOpener opener = devices().find(name);
  // An empty opener registered for the name ends here as well.
  if (!opener) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The opener receives the name as the caller spelled it, not folded.
  return opener(name, access, shareMode, disposition, flagsAndAttributes);
}

}  // namespace kvfiles
