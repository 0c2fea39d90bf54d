// registry.cpp - the registry functions: argument conventions over the registry state.
#include "platform/registry/registry.h"

#include <algorithm>
#include <iterator>

#include "platform/kernel/systime.h"
#include "platform/kernel/text/widetext.h"
#include "platform/registry/hive_reader.h"
#include "platform/registry/hive_writer.h"
#include "platform/registry/registry_state.h"

namespace {

// Every right that lets a handle change its key: the key rights, DELETE, WRITE_DAC, WRITE_OWNER.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0xD0000;

// Null becomes empty text, which names the default value, or the key itself when used as a path.
std::u16string_view textOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

FILETIME now() {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  return time;
}

// Shared by opening, creating and connecting. The work is done in an operation, so the lookup, any
// creation and the new handle all see the same tree.
LONG openKey(HKEY key, std::u16string_view subKey, REGSAM access, PHKEY result, LPDWORD disposition, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  const KeyPath names = splitKeyPath(subKey);
  RegistryState& state = RegistryState::current();
  const auto operation = [&](KeyAccess& parent) -> LONG {
    // Protection and handles both use paths from the root, so the parent's path is joined with the
    // requested names: a handle on A with "B\\C" gives A, B, C.
    KeyPath path = parent.path;
    path.insert(path.end(), names.begin(), names.end());
    // Tested before the lookup and before creation, so a refused call adds no key. Access without
    // any write right passes even on a protected key.
    if ((access & kWriteAccess) && state.isProtected(parent.root, path)) return ERROR_ACCESS_DENIED;
    if (create) {
      bool created = false;
      createKeyPath(parent.key, names, now(), &created);
      // Finding an existing key leaves this false, so the hive file is not rewritten for a plain
      // open.
      parent.changed = created;
      if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    } else if (!findKeyPath(parent.key, names)) {
      // Returned before a handle is made, so *result keeps the 0 set at the top.
      return ERROR_FILE_NOT_FOUND;
    }
    *result = RegistryState::openHandle(parent.root, std::move(path));
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
  };
  // Creating may save the hive and so needs the store lock; opening does not.
  return create ? state.change(key, operation) : state.read(key, operation);
}

// Copies `name` and its terminator into the `*length`-unit `buffer` and sets *length to its
// length; ERROR_MORE_DATA, with nothing written, when it does not fit.
LONG copyName(std::u16string_view name, LPWSTR buffer, LPDWORD length) {
  // Equality also fails because the terminator needs a unit: a 3-unit name needs a length of 4,
  // and *length comes back as 3.
  if (name.size() >= *length) return ERROR_MORE_DATA;
  *std::copy(name.begin(), name.end(), buffer) = u'\0';
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Keys have no class: an empty one.
void setEmptyClass(LPWSTR keyClass, LPDWORD classLength) {
  // The capacity must be read before the next line overwrites it with 0. A capacity of 0 leaves
  // the buffer alone.
  if (keyClass && classLength && *classLength > 0) keyClass[0] = u'\0';
  if (classLength) *classLength = 0;
}

// Reports `value` with the conventions of RegQueryValueExW.
LONG copyData(const RegValue& value, LPDWORD type, BYTE* data, LPDWORD size) {
  if (type) *type = value.type;
  // With no size there can be no buffer either, as the callers refuse `data` without `size`; such
  // a call asks for the type or mere existence.
  if (!size) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  // Compared before *size is overwritten, since the same variable carries the capacity in and the
  // needed size out. With 4 in and 10 bytes stored, the caller gets ERROR_MORE_DATA and 10.
  const bool fits = *size >= needed;
  *size = needed;
  if (!data) return ERROR_SUCCESS;
  if (!fits) return ERROR_MORE_DATA;
  std::copy(value.data.begin(), value.data.end(), data);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return openKey(key, textOf(subKey), access, result, nullptr, false);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition) {
  // Null is refused here, unlike in RegOpenKeyExW, but an empty name passes and opens `key`
  // itself.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return openKey(key, subKey, access, result, disposition, true);
}

LONG RegCloseKey(HKEY key) { return RegistryState::closeHandle(key); }

LONG RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result) {
  std::u16string_view machine = textOf(machineName);
  if (machine.starts_with(u"\\\\")) machine.remove_prefix(2);
  const std::string host = hostName();
  // Both names are folded, so the host name matches in any case.
  if (!machine.empty() && foldName(machine) != foldName(std::u16string(host.begin(), host.end())))
    return ERROR_BAD_NETPATH;
  // Opened keys fall outside this range and are refused. The two roots without a hive pass it, and
  // the state then rejects them with the same error.
  if (key < HKEY_CLASSES_ROOT || key > HKEY_DYN_DATA) return ERROR_INVALID_HANDLE;  // not a root
  // Access 0 holds no write right, so protection does not block connecting.
  return openKey(key, {}, 0, result, nullptr, false);
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  const KeyPath names = splitKeyPath(subKey);
  return RegistryState::current().change(key, [&](KeyAccess& access) -> LONG {
    KeyPath path = access.path;
    path.insert(path.end(), names.begin(), names.end());
    // Only a root with an empty `subKey` gets here with no names. Returning now also keeps the
    // end() - 1 below valid.
    if (path.empty()) return ERROR_ACCESS_DENIED;
    // Searches from the top of the hive because the parent can lie above the handle's key: a
    // handle on A\B with an empty `subKey` deletes B out of A.
    RegKey* parent = findKeyPath(access.hiveTop, KeyPath(path.begin(), path.end() - 1));
    const RegKey* target = parent ? parent->findSubKey(path.back()) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (!target->subKeys.empty()) return ERROR_ACCESS_DENIED;
    // The map is keyed by folded name, so the raw spelling could miss. Erasing destroys the key,
    // which may be `access.key` itself; neither it nor `target` may be used afterwards.
    parent->subKeys.erase(foldName(path.back()));
    parent->lastWrite = now();
    access.changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return RegistryState::current().change(key, [&](KeyAccess& access) -> LONG {
    // Returning before `changed` is set means that a failed delete writes no file.
    if (!access.key.deleteValue(textOf(valueName))) return ERROR_FILE_NOT_FOUND;
    access.key.lastWrite = now();
    access.changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().read(key, [&](KeyAccess& access) -> LONG {
    // The pointer is valid only inside the operation, as a later call may reload the tree; the
    // data is therefore copied out here.
    const RegValue* value = access.key.findValue(textOf(valueName));
    return value ? copyData(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 is allowed and stores an empty value.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().change(key, [&](KeyAccess& access) -> LONG {
    std::vector<BYTE> bytes = data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    access.key.setValue(textOf(valueName), type, std::move(bytes));
    // The time is stamped on the key that holds the value, not on its parents.
    access.key.lastWrite = now();
    access.changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().read(key, [&](KeyAccess& access) -> LONG {
    const RegKey& k = access.key;
    const auto set = [](LPDWORD out, size_t value) {
      if (out) *out = static_cast<DWORD>(value);
    };
    // These stay 0 for a key with no sub-keys or values. They are worked out afresh on each call,
    // so they match the tree as it is now.
    size_t longestKey = 0, longestName = 0, largestData = 0;
    for (const auto& entry : k.subKeys) longestKey = std::max(longestKey, entry.second->name.size());
    for (const RegValue& value : k.values) {
      longestName = std::max(longestName, value.name.size());
      largestData = std::max(largestData, value.data.size());
    }
    setEmptyClass(keyClass, classLength);
    set(subKeys, k.subKeys.size());
    set(maxSubKeyLength, longestKey);
    set(maxClassLength, 0);
    set(values, k.values.size());
    set(maxValueNameLength, longestName);
    set(maxValueLength, largestData);
    set(securityDescriptorSize, 0);
    if (lastWriteTime) *lastWriteTime = k.lastWrite;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWriteTime) {
  if (!name || !nameLength || reserved) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().read(key, [&](KeyAccess& access) -> LONG {
    if (index >= access.key.subKeys.size()) return ERROR_NO_MORE_ITEMS;
    // The index counts in folded-name order and is not tied to a key: after key 0 is deleted, the
    // former key 1 answers to 0. Each call walks the map from its start.
    const RegKey& subKey = *std::next(access.key.subKeys.begin(), index)->second;
    // Copied first, so a name that does not fit leaves the class and time outputs untouched.
    if (const LONG error = copyName(subKey.name, name, nameLength)) return error;
    setEmptyClass(keyClass, classLength);
    if (lastWriteTime) *lastWriteTime = subKey.lastWrite;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   BYTE* data, LPDWORD size) {
  if (!valueName || !valueNameLength || reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().read(key, [&](KeyAccess& access) -> LONG {
    if (index >= access.key.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& value = access.key.values[index];
    // The name is delivered before the data is tried. If the data then does not fit,
    // *valueNameLength already holds the name's length, so a caller must set it back to the
    // buffer's capacity before retrying.
    if (const LONG error = copyName(value.name, valueName, valueNameLength)) return error;
    return copyData(value, type, data, size);
  });
}

LONG RegFlushKey(HKEY key) {
  // The empty operation still makes the state resolve the handle, refresh the hive and find the
  // key, which is where errors for bad handles and deleted keys come from.
  return RegistryState::current().read(key, [](KeyAccess&) -> LONG { return ERROR_SUCCESS; });
}

LONG RegSaveKeyW(HKEY key, LPCWSTR fileName, const SECURITY_ATTRIBUTES*) {
  if (!fileName) return ERROR_INVALID_PARAMETER;
  return RegistryState::current().read(key, [&](KeyAccess& access) -> LONG {
    StoreFile file;
    // The last argument asks for a new file, whereas the state passes false when it saves over a
    // hive.
    return file.write(kvkernel::utf8FromUtf16(fileName), writeKeyFile(access.key), true);
  });
}

LONG RegRestoreKeyW(HKEY key, LPCWSTR fileName, DWORD) {
  if (!fileName) return ERROR_INVALID_PARAMETER;
  StoreFile file;
  std::string text;
  // Reading and parsing finish before the change begins, so a missing or bad file cannot leave the
  // key half replaced, and the store lock is not held meanwhile.
  if (const DWORD error = file.read(kvkernel::utf8FromUtf16(fileName), &text)) return error;
  RegKey saved;
  if (!readKeyFile(text, &saved)) return ERROR_BADDB;
  return RegistryState::current().change(key, [&](KeyAccess& access) -> LONG {
    // Values and sub-keys are moved but the saved name is not, because the parent's map finds this
    // key by its present name. Handles beneath the key look up their paths again, and those not in
    // the saved tree give ERROR_KEY_DELETED.
    access.key.values = std::move(saved.values);
    access.key.subKeys = std::move(saved.subKeys);
    access.key.lastWrite = now();
    access.changed = true;
    return ERROR_SUCCESS;
  });
}
