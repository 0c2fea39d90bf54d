// ControlList.cpp - walking HKEY_CLASSES_ROOT\CLSID.
#include "tools/kvhost/ControlList.h"

#include <optional>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"

namespace {

// Enumerates the subkeys of CLSID by index and keeps those with a readable InprocServer32 text and
// a Control subkey. Names stay UTF-16 while registry paths are built from them and become UTF-8
// only in the returned records. Without a CLSID key the list is empty.
constexpr DWORD kNameCapacity = 256;

bool keyExists(const std::u16string& path) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string text(const std::optional<std::u16string>& value) { return value ? kvcom::toUtf8(*value) : std::string(); }

}  // namespace

std::vector<RegisteredControl> registeredControls() {
  std::vector<RegisteredControl> controls;
  HKEY classes = 0;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return controls;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameCapacity];
    // Set anew each round: the call takes the buffer's capacity here and leaves the name's length
    // without its terminator.
    DWORD length = kNameCapacity;
    const LONG status = RegEnumKeyExW(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    const std::u16string classKey = u"CLSID\\" + std::u16string(name, length);
    const std::optional<std::u16string> path =
        kvcom::readRegistryText(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32");
    // A missing server path already ends the test, so the Control key is looked up only for
    // in-process classes.
    if (!path || !keyExists(classKey + u"\\Control")) continue;
    std::optional<std::u16string> progId =
        kvcom::readRegistryText(HKEY_CLASSES_ROOT, classKey + u"\\VersionIndependentProgID");
    if (!progId) progId = kvcom::readRegistryText(HKEY_CLASSES_ROOT, classKey + u"\\ProgID");
    controls.push_back({text(progId), kvcom::toUtf8(std::u16string(name, length)), kvcom::toUtf8(*path)});
  }
  RegCloseKey(classes);
  return controls;
}
