/*
 * Checks how drive, share, device and Linux paths are turned into Linux paths or device names, and
 * which paths are refused. The tests fill tables of drives and shares through setRoot, then map a
 * path and compare the result, success or error, as one string. Mapping a C: path for the first
 * time creates the drive table, so the order of setup and mapping matters. The last test follows a
 * device path through CreateFileW to a registered opener.
 */
#include "platform/files/path_mapping.h"

#include <string>
#include <vector>

#include "platform/files/device_namespace_internal.h"
#include "platform/files/fileapi.h"
#include "platform/registry/registry.h"
#include "tests/platform/files/FilesTest.h"

using kvfiles::MappedPath;
using kvfiles::Wildcards;

namespace {

class PathMappingTest : public FilesTest {
 protected:
  // The Linux path `path` maps to, or the error as text, so that a table row reads as one value.
  static std::string mapped(std::u16string_view path, Wildcards wildcards = Wildcards::Refused) {
    MappedPath out;
    // The variable error hides the method of the same name inside this if, so the text is built by
    // hand.
    if (const DWORD error = kvfiles::mapPath(path, wildcards, &out)) return "error " + std::to_string(error);
    if (out.device) return "device " + std::string(out.deviceName.begin(), out.deviceName.end());
    return out.linuxPath;
  }
  static std::string error(DWORD code) { return "error " + std::to_string(code); }
};

TEST_F(PathMappingTest, MapsDrivesSharesDevicesAndLinuxPaths) {
  ASSERT_EQ(driveC().string(), mapped(u"C:"));  // seeds the drive table before D: joins it
  setRoot(u"Drives", u"D:", dir() / "d");
  setRoot(u"Shares", u"server\\video", dir() / "share");
  const std::string c = driveC().string(), d = (dir() / "d").string(), share = (dir() / "share").string();
  const struct {
    std::u16string_view path;
    std::string expected;
  } cases[] = {
      {u"C:\\temp\\a.txt", c + "/temp/a.txt"},
      {u"c:/temp/a.txt", c + "/temp/a.txt"},
      {u"C:", c},
      {u"C:\\", c + "/"},
      {u"C:\\temp\\", c + "/temp/"},
      {u"C:\\\\temp//x", c + "/temp/x"},
      {u"C:\\a\\.\\b\\..\\c", c + "/a/c"},
      {u"C:\\a\\..", c},
      {u"D:/a/b/c", d + "/a/b/c"},
      {u"E:\\x", error(ERROR_INVALID_DRIVE)},
      {u"C:temp", error(ERROR_INVALID_NAME)},
      {u"\\\\server\\video\\cam1\\rec.avi", share + "/cam1/rec.avi"},
      {u"//SERVER/Video/x", share + "/x"},
      {u"\\\\server\\video", share},
      {u"\\\\server\\other\\x", error(ERROR_BAD_NET_NAME)},
      {u"\\\\server", error(ERROR_INVALID_NAME)},
      {u"\\\\.\\Korvane0", "device Korvane0"},
      {u"//./KVPCI2_1", "device KVPCI2_1"},
      {u"\\\\.\\", error(ERROR_INVALID_NAME)},
      {u"\\\\?\\C:\\x", error(ERROR_INVALID_NAME)},
      {u"/var/tmp/x\\y", "/var/tmp/x/y"},
      {u"rel\\..\\x", "rel/../x"},
      {u"", error(ERROR_PATH_NOT_FOUND)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
    EXPECT_EQ(row.expected, mapped(row.path));
  }
}

TEST_F(PathMappingTest, DotDotNeverClimbsAboveARoot) {
  setRoot(u"Shares", u"server\\video", dir() / "share");
  // Climbing is refused instead of being stopped at the root. In C:\a\..\..\etc the first ..
  // removes a and the second has nothing left to remove; C:\a\.. is accepted in the test above
  // because it ends at the root.
  for (const std::u16string_view path : {u"C:\\..", u"C:\\a\\..\\..\\etc", u"C:/../C/x", u"\\\\server\\video\\..\\x",
                                         u"\\\\server\\video\\a\\..\\..\\.."}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(error(ERROR_INVALID_NAME), mapped(path));
  }
}

TEST_F(PathMappingTest, RefusesInvalidCharacters) {
  const std::string c = driveC().string();
  // The unit D800 is half of a surrogate pair and has no UTF-8 form. Wildcards pass only on
  // request and in the last component, so a?\b fails even with InLastComponent.
  const struct {
    std::u16string_view path;
    Wildcards wildcards;
    std::string expected;
  } cases[] = {
      {u"C:\\a<b", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a>b", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a|b", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a\"b", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a:stream", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a\tb", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\a\xD800", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\KV_Log_*", Wildcards::Refused, error(ERROR_INVALID_NAME)},
      {u"C:\\KV_Log_*", Wildcards::InLastComponent, c + "/KV_Log_*"},
      {u"C:\\a?\\b", Wildcards::InLastComponent, error(ERROR_INVALID_NAME)},
      {u"C:\\caf\u00E9", Wildcards::Refused, c + "/caf\xC3\xA9"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(row.expected, mapped(row.path, row.wildcards));
  }
}

TEST_F(PathMappingTest, RefusesWhatWouldBeTruncated) {
  const std::u16string longest(255, u'a');
  const std::u16string wideBytes(128, u'\u00E9');  // 256 bytes in UTF-8
  // Each round adds 201 characters until the path has 4223. Its components of 200 are within the
  // limit of 255, so the total length alone is what refuses this path.
  std::u16string deep = u"C:";
  while (deep.size() < 4200) deep += u"\\" + std::u16string(200, u'b');
  // The component limit counts UTF-8 bytes: 255 letters pass, while 128 times é takes 256 bytes
  // and fails.
  const struct {
    std::u16string path;
    bool accepted;
  } cases[] = {
      {u"C:\\" + longest, true},
      {u"C:\\" + longest + u"a", false},
      {u"C:\\" + wideBytes, false},
      {u"/tmp/" + longest + u"a", false},
      {deep, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path.size());
    EXPECT_EQ(row.accepted, mapped(row.path) != error(ERROR_FILENAME_EXCED_RANGE));
  }
}

TEST_F(PathMappingTest, SeedsDriveCUnderKvRootOnFirstUse) {
  HKEY key = 0;
  // The table must be absent at first, so that the next mapping is what creates the drive entry
  // and its directory.
  ASSERT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Platform\\Drives", 0, KEY_READ, &key));
  EXPECT_EQ(driveC().string() + "/x", mapped(u"C:\\x"));
  EXPECT_TRUE(std::filesystem::is_directory(driveC()));
  // Later changes to the table are seen at once; a removed drive is unknown.
  setRoot(u"Drives", u"C:", dir() / "elsewhere");
  EXPECT_EQ((dir() / "elsewhere" / "x").string(), mapped(u"C:\\x"));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Platform\\Drives", 0, KEY_ALL_ACCESS, &key));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"C:"));
  RegCloseKey(key);
  // The key still exists without its C: value, and the default is not seeded again.
  EXPECT_EQ(error(ERROR_INVALID_DRIVE), mapped(u"C:\\x"));
}

TEST_F(PathMappingTest, DevicePathsGoToTheirOpenerOnly) {
  std::vector<std::u16string> opened;
  // The opener holds a reference to opened, a local of this test, so the device has to be
  // unregistered before the test returns.
  kvfiles::registerDevice(u"Korvane0",
                          [&](std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD) -> HANDLE {
                            // The name arrives in the caller's spelling, in capitals, although it
                            // was registered in mixed case. It is copied because the vector
                            // outlives the view.
                            opened.emplace_back(name);
                            EXPECT_EQ(GENERIC_READ | GENERIC_WRITE, access);
                            EXPECT_EQ(0u, share);
                            EXPECT_EQ(OPEN_EXISTING, disposition);
                            return 0x1234;
                          });
  const auto openDevice = [](const char16_t* path) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  };
  EXPECT_EQ(0x1234u, openDevice(u"\\\\.\\KORVANE0"));
  EXPECT_EQ(std::vector<std::u16string>{u"KORVANE0"}, opened);
  EXPECT_EQ(INVALID_HANDLE_VALUE, openDevice(u"\\\\.\\Korvane1"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  kvfiles::unregisterDevice(u"korvane0");
  EXPECT_EQ(INVALID_HANDLE_VALUE, openDevice(u"\\\\.\\Korvane0"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  // The calls that take file system paths refuse the device namespace.
  EXPECT_EQ(error(ERROR_INVALID_NAME), [] {
    std::string path;
    return kvfiles::mapFileSystemPath(u"\\\\.\\Korvane0", &path) ? path : error(GetLastError());
  }());
}

}  // namespace
