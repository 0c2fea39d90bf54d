// drive_table.cpp - the drive, share and Windows directory settings in the registry store.
#include "platform/files/drive_table.h"

#include <cstdlib>
#include <mutex>

#include "platform/files/name_text.h"
#include "platform/files/native_names.h"
#include "platform/registry/registry.h"

namespace kvfiles {
namespace {

constexpr const char16_t* kDrivesKey = u"SYSTEM\\Platform\\Drives";
constexpr const char16_t* kSharesKey = u"SYSTEM\\Platform\\Shares";
constexpr const char16_t* kFilesKey = u"SYSTEM\\Platform\\Files";
constexpr const char16_t* kWindowsDirectoryValue = u"WindowsDirectory";

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string stateRoot() {
  // An empty variable counts as unset at each step. With KV_ROOT=/srv/kv, drive C defaults to
  // /srv/kv/C.
  if (std::string root = environmentValue("KV_ROOT"); !root.empty()) return root;
  if (std::string state = environmentValue("XDG_STATE_HOME"); !state.empty()) return state + "/korvane";
  return environmentValue("HOME") + "/.local/state/korvane";
}

// The REG_SZ value `name` of the key `path` as a Linux path; false when it is absent, empty, of
// another type or not exactly convertible.
bool readPath(const char16_t* path, const std::u16string& name, std::string* out) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::u16string text;
  // The first query passes no buffer and learns only the type and the size in bytes; the second
  // fetches the text.
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && type == REG_SZ && size % 2 == 0) {
    text.resize(size / 2);
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  }
  RegCloseKey(key);
  // The type is tested again because the second query rewrites it, and the value may have changed
  // between the two.
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  // Drops the stored terminator: "/d" plus a null is 6 bytes, 3 units, cut back to 2. For text of
  // nulls alone, npos + 1 wraps to 0 and everything is erased.
  text.erase(text.find_last_not_of(u'\0') + 1);
  return !text.empty() && utf8FromUtf16(text, out);
}

// Creates the drive table with its default on first use.
void seedDrives() {
  // Without the lock, a second thread could find the key just created but "C:" not yet written,
  // and report the drive as invalid.
  static std::mutex seeding;
  std::lock_guard hold(seeding);
  HKEY key = 0;
  // The key's existence marks the table as seeded, whatever it holds, so a "C:" value removed
  // later is not put back.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDrivesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDrivesKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS)
    return;
  const std::string root = stateRoot() + "/C";
  std::u16string text;
  // Another process may have created the key since the failed open; its values are then left
  // alone.
  if (disposition == REG_CREATED_NEW_KEY && utf16FromUtf8(root, &text)) {
    // The size is in bytes and includes the terminator: "/a/C" is stored as 10 bytes.
    RegSetValueExW(key, u"C:", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    native::makeDirectories(root);
  }
  RegCloseKey(key);
}

}  // namespace

DWORD driveRoot(char16_t letter, std::string* root) {
  seedDrives();
  // The letter's range is not checked here: any character without a value in the table ends in the
  // same error.
  return readPath(kDrivesKey, std::u16string{letter, u':'}, root) ? ERROR_SUCCESS : ERROR_INVALID_DRIVE;
}

DWORD shareRoot(std::u16string_view host, std::u16string_view share, std::string* root) {
  std::u16string name(host);
  name += u'\\';
  name += share;
  return readPath(kSharesKey, name, root) ? ERROR_SUCCESS : ERROR_BAD_NET_NAME;
}

std::string windowsDirectory() {
  std::string directory;
  // Any failed read leads to the default, which is built from the state root and does not follow a
  // changed "C:" value.
  if (readPath(kFilesKey, kWindowsDirectoryValue, &directory)) return directory;
  return stateRoot() + "/C/WINNT";
}

}  // namespace kvfiles
