// registrar.cpp - writing and removing the keys of a parsed registrar script.
#include "platform/com/runtime/registrar.h"

#include <string>
#include <vector>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"

namespace kvcom {

namespace {

// Applies a parsed registrar script to the registry, depth first. runRegistrarScript parses the
// whole text before it touches a key, then hands each top-level key to registerKey or
// unregisterKey, which recurse with full paths from the root instead of open handles.
// UpdateRegistryFromResource supplies the text from a module's resource and adds the MODULE
// replacement. The first failure stops the rest of the run, and keys changed up to then stay
// changed.
HRESULT failure(LONG status) { return status == ERROR_ACCESS_DENIED ? E_ACCESSDENIED : E_FAIL; }

// An empty parent means the key sits directly under the root, so no leading backslash may appear:
// "" and "A" give "A", "A" and "B" give "A\B".
std::u16string childPath(const std::u16string& parent, const std::u16string& name) {
  return parent.empty() ? name : parent + u"\\" + name;
}

HRESULT writeValue(HKEY key, const RegistrarValue& value) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  switch (value.type) {
    case REG_SZ:
      data = reinterpret_cast<const BYTE*>(value.text.c_str());
      // The size of a REG_SZ value is in bytes and includes the terminator: "ab" gives (2 + 1) * 2
      // = 6.
      size = static_cast<DWORD>((value.text.size() + 1) * sizeof(char16_t));
      break;
    case REG_DWORD:
      data = reinterpret_cast<const BYTE*>(&value.number);
      size = sizeof value.number;
      break;
    default: data = value.bytes.data(); size = static_cast<DWORD>(value.bytes.size());
  }
  // A null name addresses the key's default value.
  const LONG status = RegSetValueExW(key, value.name.empty() ? nullptr : value.name.c_str(), 0, value.type, data, size);
  return status == ERROR_SUCCESS ? S_OK : failure(status);
}

HRESULT registerKey(HKEY root, const std::u16string& parent, const RegistrarKey& key) {
  const std::u16string path = childPath(parent, key.name);
  if (key.flag == RegistrarFlag::Delete || key.flag == RegistrarFlag::ForceRemove) {
    const LONG status = deleteRegistryTree(root, path);
    // A tree that is not there needs no deleting, so a ForceRemove key also works on first
    // registration.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return failure(status);
    if (key.flag == RegistrarFlag::Delete) return S_OK;
  }
  HKEY opened = 0;
  // An existing key is opened as it is, so values the script does not name survive unless
  // ForceRemove has just deleted them.
  const LONG status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                      &opened, nullptr);
  if (status != ERROR_SUCCESS) return failure(status);
  HRESULT hr = S_OK;
  for (const RegistrarValue& value : key.values)
    if (SUCCEEDED(hr)) hr = writeValue(opened, value);
  // Closed before the recursion and also after a failed value; the children are reached by path
  // and do not need this handle.
  RegCloseKey(opened);
  for (const RegistrarKey& child : key.keys)
    if (SUCCEEDED(hr)) hr = registerKey(root, path, child);
  return hr;
}

bool keyExists(HKEY root, const std::u16string& path) {
  HKEY opened = 0;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

HRESULT unregisterKey(HKEY root, const std::u16string& parent, const RegistrarKey& key) {
  const std::u16string path = childPath(parent, key.name);
  if (key.flag == RegistrarFlag::Delete || !keyExists(root, path)) return S_OK;
  if (key.flag == RegistrarFlag::ForceRemove) {
    const LONG status = deleteRegistryTree(root, path);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : failure(status);
  }
  for (const RegistrarKey& child : key.keys) {
    const HRESULT hr = unregisterKey(root, path, child);
    if (FAILED(hr)) return hr;
  }
  // The children were handled first, so whatever is still beneath the key was kept by NoRemove or
  // is not in the script, and it keeps this key alive too.
  if (key.flag == RegistrarFlag::NoRemove || hasSubKeys(root, path)) return S_OK;
  const LONG status = RegDeleteKeyW(root, path.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : failure(status);
}

}  // namespace

HRESULT runRegistrarScript(std::u16string_view script, std::span<const RegistrarReplacement> replacements,
                           BOOL registering) {
  std::vector<RegistrarRoot> roots;
  HRESULT hr = parseRegistrarScript(script, replacements, roots);
  // After a failed parse hr is already a failure, so the loops touch no key whatever roots holds.
  for (const RegistrarRoot& root : roots)
    for (const RegistrarKey& key : root.keys)
      if (SUCCEEDED(hr)) hr = registering ? registerKey(root.root, u"", key) : unregisterKey(root.root, u"", key);
  return hr;
}

HRESULT UpdateRegistryFromResource(HINSTANCE module, UINT id, BOOL registering,
                                   std::span<const RegistrarReplacement> replacements) {
  // The range check comes before the cast, which would otherwise cut 0x10001 down to 1 and find a
  // different resource.
  const HRSRC resource = id > 0xFFFF ? 0 : FindResourceA(module, MAKEINTRESOURCEA(static_cast<WORD>(id)), "REGISTRY");
  if (resource == 0) return HRESULT_FROM_WIN32(id > 0xFFFF ? ERROR_RESOURCE_NAME_NOT_FOUND : GetLastError());
  const char* const text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
  const std::u16string script = fromUtf8(std::string(text, SizeofResource(module, resource)));
  char path[4096];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // A return of 0 is a failure and a full buffer means a cut-off path; lengths from 4095 up are
  // refused.
  if (length == 0 || length >= sizeof path - 1) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  const std::u16string modulePath = fromUtf8(path);
  std::vector<RegistrarReplacement> all{{u"MODULE", modulePath.c_str()}};
  all.insert(all.end(), replacements.begin(), replacements.end());
  return runRegistrarScript(script, all, registering);
}

}  // namespace kvcom
