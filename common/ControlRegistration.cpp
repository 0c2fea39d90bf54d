// ControlRegistration.cpp - the keys of a control class over the registry calls.
#include "common/ControlRegistration.h"

#include "platform/com/base/RegistryText.h"

namespace {

// Writes and removes the keys of one control class through a KeyWriter, which carries on after a
// failed call and keeps only the first error. A failure therefore leaves the other keys written or
// removed, and nothing is rolled back. Both public operations build their paths from the same
// table entry and this suffix, so keys registered under a different suffix are not found by
// unregistration.
const std::u16string kCurrentVersion = u".1";

// Collects the first failure of a sequence of registry calls.
class KeyWriter {
 public:
  void text(const std::u16string& path, const std::u16string& value) {
    record(kvcom::writeRegistryText(HKEY_CLASSES_ROOT, path, value));
  }
  void emptyKey(const std::u16string& path) {
    HKEY key = 0;
    record(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           &key, nullptr));
    // The handle stays 0 when creation fails, so only a key that was really opened is closed.
    if (key != 0) RegCloseKey(key);
  }
  // Opens the key without creating it, so the key must have been written earlier in the sequence;
  // otherwise the failure to open it is recorded.
  void namedText(const std::u16string& path, const OLECHAR* name, const std::u16string& value) {
    HKEY key = 0;
    LONG status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, &key);
    if (status == ERROR_SUCCESS) {
      // The byte count includes the terminating zero: "Apartment" has 9 characters, which gives (9
      // + 1) * 2 = 20 bytes.
      status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR)));
      RegCloseKey(key);
    }
    record(status);
  }
  void removeTree(const std::u16string& path) {
    const LONG status = kvcom::deleteRegistryTree(HKEY_CLASSES_ROOT, path);
    // A missing key counts as removed, so a first registration and a repeated unregistration still
    // succeed.
    if (status != ERROR_FILE_NOT_FOUND) record(status);
  }
  HRESULT result() const { return HRESULT_FROM_WIN32(static_cast<DWORD>(firstFailure)); }

 private:
  void record(LONG status) {
    if (firstFailure == ERROR_SUCCESS) firstFailure = status;
  }
  LONG firstFailure = ERROR_SUCCESS;
};

std::u16string classKey(const ControlRegistration& entry) { return u"CLSID\\" + kvcom::guidText(*entry.clsid); }

}  // namespace

HRESULT registerControl(const ControlRegistration& entry, const std::u16string& libraryPath) {
  const std::u16string progId = entry.progId;
  const std::u16string versioned = progId + kCurrentVersion;
  const std::u16string clsid = kvcom::guidText(*entry.clsid);
  KeyWriter keys;
  keys.text(versioned, entry.description);
  keys.text(versioned + u"\\CLSID", clsid);
  if (entry.insertableUnderProgId) keys.emptyKey(versioned + u"\\Insertable");
  keys.text(progId, entry.description);
  keys.text(progId + u"\\CLSID", clsid);
  keys.text(progId + u"\\CurVer", versioned);

  const std::u16string key = classKey(entry);
  // This has to come before the writes below it. Without it, a subkey such as Insertable would
  // survive a registration that no longer asks for it.
  keys.removeTree(key);
  keys.text(key, entry.classDescription);
  keys.text(key + u"\\ProgID", versioned);
  keys.text(key + u"\\VersionIndependentProgID", progId);
  keys.emptyKey(key + u"\\Programmable");
  keys.text(key + u"\\InprocServer32", libraryPath);
  // Must follow the line above, which creates the key that this value is added to.
  keys.namedText(key + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
  keys.emptyKey(key + u"\\Control");
  if (entry.insertableUnderClass) keys.emptyKey(key + u"\\Insertable");
  const std::string bitmap = std::to_string(entry.toolboxBitmap);
  // Decimal digits are ASCII, so widening them one char at a time gives the same text in UTF-16.
  keys.text(key + u"\\ToolboxBitmap32", libraryPath + u", " + std::u16string(bitmap.begin(), bitmap.end()));
  keys.text(key + u"\\MiscStatus", u"0");
  const std::string status = std::to_string(entry.miscStatus);
  keys.text(key + u"\\MiscStatus\\1", std::u16string(status.begin(), status.end()));
  keys.text(key + u"\\TypeLib", kvcom::guidText(*entry.libid));
  keys.text(key + u"\\Version", u"1.0");
  return keys.result();
}

HRESULT unregisterControl(const ControlRegistration& entry) {
  const std::u16string progId = entry.progId;
  KeyWriter keys;
  keys.removeTree(progId + kCurrentVersion);
  keys.removeTree(progId);
  keys.removeTree(classKey(entry));
  return keys.result();
}
