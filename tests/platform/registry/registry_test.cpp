// registry_test.cpp - the registry functions' Win32 conventions: keys, values, enumeration,
// deletion, remote machines, protected keys.
#include <cctype>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "tests/support/registry_fixture.h"

namespace {

// The tests build keys and values through the fixture's helpers, then call the registry functions
// directly and check the returned code together with what the out parameters hold. Several run a
// table of steps in order, where one row's creation or deletion is the state a later row expects.
// Out parameters are often seeded with odd values first, to show whether a call wrote them. isRoot
// tells the predefined keys from opened handles by their numeric range, so that a test can require
// a new handle even where the path names the root itself.
bool isRoot(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA; }

}  // namespace

TEST_F(RegistryTest, OpenOfMissingKeyFailsWithFileNotFound) {
  createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  // The rows are a missing key, a path with two missing levels, and a missing key below one that
  // exists. The trace prints the path's length, which tells them apart: 16, 23 and 20 units.
  for (const char16_t* path : {u"SOFTWARE\\Missing", u"SOFTWARE\\Missing\\Deeper", u"SOFTWARE\\Korvane\\Log"}) {
    SCOPED_TRACE(testing::Message() << std::u16string_view(path).size() << " units");
    // The seed shows that a failed open writes 0 to the handle instead of leaving it alone.
    HKEY key = 77;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key));
    EXPECT_EQ(0u, key);
  }
}

TEST_F(RegistryTest, CreateMakesMissingKeysAndReportsDisposition) {
  // The rows run in order and build on each other. The first must create Korvane on the way to
  // Log, which is why the third finds Korvane already there. The second differs from the first
  // only in case and must find the same key, and the empty path opens the root itself.
  const struct {
    const char16_t* path;
    DWORD disposition;
  } steps[] = {{u"SOFTWARE\\Korvane\\Log", REG_CREATED_NEW_KEY},
               {u"software\\KORVANE\\log", REG_OPENED_EXISTING_KEY},
               {u"SOFTWARE\\Korvane", REG_OPENED_EXISTING_KEY},
               {u"SOFTWARE\\Korvane\\Debug", REG_CREATED_NEW_KEY},
               {u"", REG_OPENED_EXISTING_KEY}};
  for (const auto& step : steps) {
    // 0 is neither of the two dispositions, so a call that leaves it unwritten fails the
    // comparison.
    DWORD disposition = 0;
    const HKEY key = createKey(HKEY_CURRENT_USER, step.path, &disposition);
    EXPECT_EQ(step.disposition, disposition);
    EXPECT_FALSE(isRoot(key));
  }
  // One entry, spelled as first created: opening through "KORVANE" neither added a second key nor
  // renamed the first.
  EXPECT_EQ(std::vector<std::u16string>{u"Korvane"}, subKeyNames(openKey(HKEY_CURRENT_USER, u"SOFTWARE")));
}

TEST_F(RegistryTest, HandlesAreFreshAndCloseOnce) {
  // A null and an empty subkey both mean the key itself, yet each open has to give a new handle,
  // not the predefined one.
  const HKEY first = openKey(HKEY_LOCAL_MACHINE, nullptr);
  const HKEY second = openKey(HKEY_LOCAL_MACHINE, u"");
  EXPECT_NE(first, second);
  EXPECT_FALSE(isRoot(first) || isRoot(second) || first == 0 || second == 0);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(first));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(first));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegSetValueExW(first, u"v", 0, REG_DWORD, nullptr, 0));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(first, u"v", nullptr, nullptr, nullptr, nullptr));
  // Closing a predefined key succeeds without closing anything: the flush on the next line still
  // accepts it.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
  EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(HKEY_LOCAL_MACHINE));
  // This key lies inside isRoot's range but is still refused, so being predefined is not enough to
  // be flushed.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegFlushKey(HKEY_PERFORMANCE_DATA));

  // An event is a live handle of another kind. The registry functions must check the kind and not
  // just that the handle exists, and the refused RegCloseKey must leave it open, which the final
  // CloseHandle proves.
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(event));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegFlushKey(event));
  EXPECT_TRUE(CloseHandle(event));
}

TEST_F(RegistryTest, DuplicatedKeyOutlivesTheOriginal) {
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  HANDLE copy = 0;
  // With DUPLICATE_SAME_ACCESS the access argument of 0 is ignored, so the copy can still write
  // once the original is closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), key, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  setValue(copy, u"Through the copy", REG_DWORD, {1, 0, 0, 0});
  // Reading through a newly opened handle shows that the value went into the key and does not
  // belong to the copy.
  EXPECT_EQ(ERROR_SUCCESS, queryValue(openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane"), u"Through the copy").result);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(copy));
}

TEST_F(RegistryTest, QueryFollowsWin32BufferConventions) {
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  setValue(key, u"Text", REG_SZ, textBytes(u"1"));
  // Stored without a terminator: 4 bytes for two characters. The query must return just these 4,
  // although the type is REG_SZ and the buffer of 8 has room for a terminator.
  setValue(key, u"Raw", REG_SZ, textBytes(u"ab", false));
  setValue(key, u"Empty", REG_BINARY, {});
  setValue(key, nullptr, REG_SZ, textBytes(u"d"));
  // `offered` is the buffer size passed in and `size` the one expected back. A null buffer only
  // asks for the size and succeeds, while a buffer of 3 for 4 bytes gives ERROR_MORE_DATA but
  // still reports the type and the 4 needed. Null and empty names both reach the unnamed value.
  const struct {
    const char16_t* name;
    bool withData;
    DWORD offered;
    LONG result;
    DWORD type;
    DWORD size;
    std::vector<BYTE> data;
  } cases[] = {
      {u"Text", false, 0, ERROR_SUCCESS, REG_SZ, 4, {}},
      {u"Text", true, 4, ERROR_SUCCESS, REG_SZ, 4, {'1', 0, 0, 0}},
      {u"TEXT", true, 8, ERROR_SUCCESS, REG_SZ, 4, {'1', 0, 0, 0}},
      {u"Text", true, 3, ERROR_MORE_DATA, REG_SZ, 4, {}},
      {u"Raw", true, 8, ERROR_SUCCESS, REG_SZ, 4, {'a', 0, 'b', 0}},
      {u"Empty", true, 8, ERROR_SUCCESS, REG_BINARY, 0, {}},
      {u"", true, 8, ERROR_SUCCESS, REG_SZ, 4, {'d', 0, 0, 0}},
      {nullptr, true, 8, ERROR_SUCCESS, REG_SZ, 4, {'d', 0, 0, 0}},
      {u"Missing", true, 8, ERROR_FILE_NOT_FOUND, 99, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    BYTE buffer[8] = {};
    // 99 stays in place when the value is missing: that row expects both the type and the offered
    // size of 8 untouched.
    DWORD type = 99;
    DWORD size = c.offered;
    EXPECT_EQ(c.result, RegQueryValueExW(key, c.name, nullptr, &type, c.withData ? buffer : nullptr, &size));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.size, size);
    if (c.result == ERROR_SUCCESS && c.withData) {
      EXPECT_EQ(c.data, std::vector<BYTE>(buffer, buffer + size));
    }
  }
  DWORD number = 0;
  DWORD size = sizeof number;
  // "1" with its terminator is the bytes 49, 0, 0, 0, which fill the DWORD exactly and read as 49
  // in little-endian order.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size));
  EXPECT_EQ(49u, number);  // no type conversion: the text "1" read as a number
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndSetReplacesTypeAndBytes) {
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  for (const char16_t* name : {u"Zeta", u"alpha", u"Mid"}) setValue(key, name, REG_DWORD, {1, 0, 0, 0});
  // Setting under another casing replaces type and data in place: the value keeps its second
  // position and its first spelling, "alpha".
  setValue(key, u"ALPHA", REG_SZ, textBytes(u"now text"));
  EXPECT_EQ((std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}), valueNames(key));
  const Value alpha = queryValue(key, u"alpha");
  EXPECT_EQ(REG_SZ, alpha.type);
  EXPECT_EQ(textBytes(u"now text"), alpha.data);

  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"zeta"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key, u"Zeta"));
  // Once deleted, the name has lost its place, so setting it again appends it after Mid.
  setValue(key, u"Zeta", REG_DWORD, {2, 0, 0, 0});
  EXPECT_EQ((std::vector<std::u16string>{u"alpha", u"Mid", u"Zeta"}), valueNames(key));
}

TEST_F(RegistryTest, SubKeysEnumerateAlphabeticallyIgnoringCaseAndKeepTheirCase) {
  const HKEY parent = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Order");
  for (const char16_t* name : {u"beta", u"_under", u"Écrou", u"GAMMA", u"alpha2", u"écran", u"Alpha"})
    createKey(parent, name);
  // The order comes from comparing upper-cased names. '_' lies after the capitals and before the
  // small letters, so it follows GAMMA here and would lead the list if names were lower-cased. The
  // accented names come last, and écran precedes Écrou because A sorts before O once case is
  // ignored.
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"alpha2", u"beta", u"GAMMA", u"_under", u"écran", u"Écrou"}),
            subKeyNames(parent));
  openKey(parent, u"ÉCRAN");
  openKey(HKEY_LOCAL_MACHINE, u"software\\order\\ALPHA2");

  // Six units hold five characters and a terminator: "Alpha" at index 0 just fits, "alpha2" at
  // index 1 does not.
  char16_t name[6];
  DWORD length = 6;
  FILETIME written{};
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(parent, 1, name, &length, nullptr, nullptr, nullptr, &written));
  // The length is the capacity on the way in and the name's length, without terminator, on the way
  // out, so it is set again before each call.
  length = 6;
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, &written));
  EXPECT_EQ(u"Alpha", std::u16string(name, length));
  EXPECT_NE(0u, written.dwHighDateTime);
  length = 6;
  // Seven keys have indexes 0 to 6, so 7 is the first past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(parent, 7, name, &length, nullptr, nullptr, nullptr, nullptr));

  setValue(parent, u"LongestName", REG_BINARY, std::vector<BYTE>(300));
  DWORD subKeys = 0, longestKey = 0, values = 0, longestName = 0, largest = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values,
                                            &longestName, &largest, nullptr, nullptr));
  // Seven subkeys, the longest name 6 units ("alpha2", "_under"), one value with a name of 11
  // units and 300 bytes of data. Lengths leave out the terminator.
  EXPECT_EQ((std::vector<DWORD>{7, 6, 1, 11, 300}),
            (std::vector<DWORD>{subKeys, longestKey, values, longestName, largest}));
}

TEST_F(RegistryTest, EnumValueReportsNameTypeAndDataLikeQuery) {
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  setValue(key, u"Count", REG_DWORD, {7, 0, 0, 0});
  char16_t name[8];
  DWORD length = 8, type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key, 0, name, &length, nullptr, &type, nullptr, &size));
  EXPECT_EQ(u"Count", std::u16string(name, length));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(4u, size);
  // Two bytes are too few for a DWORD; the call fails but reports the 4 it needs.
  BYTE small[2];
  length = 8;
  size = sizeof small;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &length, nullptr, &type, small, &size));
  EXPECT_EQ(4u, size);
  // "Count" has five characters, so a capacity of 5 leaves no room for the terminator.
  length = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  length = 8;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubKeys) {
  createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Branch\\Leaf");
  // Opened before the deletions and kept open, to see what a handle does once its key is gone.
  const HKEY leaf = openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Branch\\Leaf");
  const HKEY tree = openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree");
  // The order matters: Branch and Tree are refused while they have subkeys and go once Leaf, then
  // Branch, are deleted. An empty subkey deletes the key behind the handle itself, which works for
  // Tree but is refused for a predefined root.
  const struct {
    HKEY key;
    const char16_t* subKey;
    LONG result;
  } steps[] = {{tree, u"Branch", ERROR_ACCESS_DENIED},
               {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", ERROR_ACCESS_DENIED},
               {tree, u"branch\\LEAF", ERROR_SUCCESS},
               {tree, u"Branch\\Leaf", ERROR_FILE_NOT_FOUND},
               {tree, u"Branch", ERROR_SUCCESS},
               {tree, u"", ERROR_SUCCESS},
               {HKEY_LOCAL_MACHINE, u"", ERROR_ACCESS_DENIED},
               {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", ERROR_FILE_NOT_FOUND}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
    EXPECT_EQ(step.result, RegDeleteKeyW(step.key, step.subKey));
  }
  // The handle itself is still valid, so the error is ERROR_KEY_DELETED and not
  // ERROR_INVALID_HANDLE, and it can still be closed.
  EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExW(leaf, u"v", 0, REG_BINARY, nullptr, 0));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(leaf));
}

TEST_F(RegistryTest, ConnectReachesOnlyThisMachine) {
  setValue(createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane"), u"Seen", REG_DWORD, {1, 0, 0, 0});
  std::string host;
  std::ifstream("/proc/sys/kernel/hostname") >> host;
  const std::u16string wideHost(host.begin(), host.end());
  std::u16string upperHost = wideHost;
  for (char16_t& c : upperHost) c = static_cast<char16_t>(std::toupper(c));
  const std::u16string uncHost = u"\\\\" + wideHost;
  // The table keeps bare pointers into the three host strings, so these must stay alive and
  // unchanged while it is used. The machine's own name counts in either case and with leading
  // backslashes.
  const struct {
    const char16_t* machine;
    LONG result;
  } cases[] = {{nullptr, ERROR_SUCCESS},          {u"", ERROR_SUCCESS},
               {wideHost.c_str(), ERROR_SUCCESS}, {upperHost.c_str(), ERROR_SUCCESS},
               {uncHost.c_str(), ERROR_SUCCESS},  {u"\\\\elsewhere.invalid", ERROR_BAD_NETPATH},
               {u"elsewhere", ERROR_BAD_NETPATH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << &c - cases);
    HKEY remote = 55;
    ASSERT_EQ(c.result, RegConnectRegistryW(c.machine, HKEY_LOCAL_MACHINE, &remote));
    if (c.result != ERROR_SUCCESS) continue;
    EXPECT_FALSE(isRoot(remote));
    // The value was set through the local root, so finding it here shows that the connected handle
    // leads to the same keys.
    EXPECT_EQ(ERROR_SUCCESS, queryValue(openKey(remote, u"SOFTWARE\\Korvane"), u"Seen").result);
  }
}

TEST_F(RegistryTest, ProtectedKeyOpensForReadingOnly) {
  // The value is written before the key is protected, since opening it for writing fails
  // afterwards.
  setValue(createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked"), u"v", REG_DWORD, {1, 0, 0, 0});
  kvtest::protectRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked");
  const struct {
    REGSAM access;
    LONG result;
  } cases[] = {{KEY_READ, ERROR_SUCCESS},
               {KEY_QUERY_VALUE, ERROR_SUCCESS},
               {KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
               {KEY_WRITE, ERROR_ACCESS_DENIED},
               {KEY_SET_VALUE, ERROR_ACCESS_DENIED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    HKEY key = 0;
    EXPECT_EQ(c.result, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\LOCKED", 0, c.access, &key));
    // Creating a key that exists amounts to opening it, so it must give the same result as the
    // open for each access and not get round the protection.
    EXPECT_EQ(c.result, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked", 0, nullptr, 0, c.access, nullptr, &key,
                                        nullptr));
  }
  HKEY other = 0;
  // Protection covers the named key only: its parent still opens with full access.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &other));
}
