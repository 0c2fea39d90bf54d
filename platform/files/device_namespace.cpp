// device_namespace.cpp - the table of device openers.
#include "platform/files/device_namespace_internal.h"

#include <map>
#include <mutex>

#include "platform/kernel/lasterror.h"
#include "platform/kernel/winerror.h"
#include "platform/registry/key_tree.h"

namespace kvfiles {
namespace {

class DeviceTable {
 public:
  void set(std::u16string_view name, DeviceOpener opener) {
    std::lock_guard hold(lock_);
    openers_[foldName(name)] = std::move(opener);
  }
  void remove(std::u16string_view name) {
    std::lock_guard hold(lock_);
    openers_.erase(foldName(name));
  }
  DeviceOpener find(std::u16string_view name) {
    std::lock_guard hold(lock_);
    const auto it = openers_.find(foldName(name));
    return it != openers_.end() ? it->second : nullptr;
  }

 private:
  std::mutex lock_;
  std::map<std::u16string, DeviceOpener> openers_;  // by folded name
};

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
  if (!opener) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return opener(name, access, shareMode, disposition, flagsAndAttributes);
}

}  // namespace kvfiles
