// registry_store_test.cpp - the registry's persistent store: what survives a restart, what
// another process sees, concurrent writers, failed and interrupted writes, save and restore, and
// where the store lives.
#include <cstdlib>
#include <latch>
#include <optional>
#include <thread>

#include "tests/support/registry_fixture.h"

namespace {

// Copies each byte to one unit, which is right for ASCII only; the test directory's path has to be
// ASCII as well, since file names pass through here.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

class RegistryStoreTest : public RegistryTest {
 protected:
  // Runs `body` on a thread with a registry state of its own on this test's directory, as
  // another process using the same store would.
  template <class Body>
  std::thread asAnotherProcess(Body body) {
    // body is copied into the thread, but whatever it captured by reference, and the fixture
    // itself, must outlive it, so callers join before the test ends.
    return std::thread([this, body] {
      // The separate state is chosen first, so that the reset acts on this thread's own state and
      // not on the one the test is using.
      kvtest::useSeparateRegistryState(true);
      kvtest::resetRegistry(dir.string());
      body();
      kvtest::useSeparateRegistryState(false);
    });
  }
  // The scratch file lies beside its hive, with .tmp added to the hive's full name.
  std::filesystem::path scratchPath(const char* root) const { return hivePath(root).string() + ".tmp"; }
};

TEST_F(RegistryStoreTest, EveryValueAndNameSurvivesARestart) {
  std::vector<BYTE> longBinary(5000);
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats; index 37 gives
  // 259, stored as 3.
  for (size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = static_cast<BYTE>(i * 7);
  const char16_t* const main = u"SOFTWARE\\Korvane";
  // Data that does not fit its type must come back byte for byte too: a string of three bytes, one
  // without a terminator, a REG_DWORD of three bytes, an unknown type number. The odd names hold
  // quotes, backslashes, line breaks, percent signs and an unpaired surrogate, which the text
  // format of the hive has to escape.
  const struct {
    const char16_t* key;
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
  } values[] = {
      {main, u"Greeting", REG_SZ, textBytes(u"Grüße € 𝄞")},
      {main, u"", REG_SZ, textBytes(u"default")},
      {main, u"Unterminated", REG_SZ, textBytes(u"abc", false)},
      {main, u"Odd size", REG_SZ, {'a', 0, 'b'}},
      {main, u"Inner zero", REG_SZ, textBytes(std::u16string(u"a\0b", 3))},
      {main, u"Expand", REG_EXPAND_SZ, textBytes(u"%ROOT%\\bin")},
      {main, u"Multi", REG_MULTI_SZ, textBytes(std::u16string(u"one\0two\0", 8))},
      {main, u"Blob", REG_BINARY, longBinary},
      {main, u"No bytes", REG_BINARY, {}},
      {main, u"Count", REG_DWORD, {0x2a, 0, 0, 0x80}},
      {main, u"Short", REG_DWORD, {1, 2, 3}},
      {main, u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {main, u"Nothing", REG_NONE, {}},
      {main, u"Own type", 0x12345678, {9}},
      {main, u"say \"hi\" \\ @ %u0041 \n\t end", REG_SZ, textBytes(u"line1\r\nline2 \"q\" \\ \\u0041 \x01 \x7f")},
      {main, u"lone \xD800 surrogate", REG_SZ, textBytes(u"\xDC00 and a pair 𝄞")},
      {u"SOFTWARE\\Odd %41 %%]key\"\n\\Nested", u"@", REG_DWORD, {1, 0, 0, 0}},
      {u"SOFTWARE\\Ünïcödé", u"x", REG_SZ, textBytes(u"y")},
  };
  for (const auto& v : values) setValue(createKey(HKEY_LOCAL_MACHINE, v.key), v.name.c_str(), v.type, v.data);
  // Taken before the restart and compared after it, so the time has to come from the store and not
  // from the moment of loading.
  FILETIME written{};
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(openKey(HKEY_LOCAL_MACHINE, main), nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &written));

  restart();
  std::vector<std::u16string> mainNames;
  for (const auto& v : values) {
    SCOPED_TRACE(testing::Message() << "value " << &v - values);
    const Value read = queryValue(openKey(HKEY_LOCAL_MACHINE, v.key), v.name.c_str());
    EXPECT_EQ(ERROR_SUCCESS, read.result);
    EXPECT_EQ(v.type, read.type);
    EXPECT_EQ(v.data, read.data);
    // Compares pointers, not text: a row counts as belonging to this key only if it uses the
    // variable main.
    if (v.key == main) mainNames.push_back(v.name);
  }
  const HKEY korvane = openKey(HKEY_LOCAL_MACHINE, main);
  // The order counts as well: values are listed as they were written, even after reloading.
  EXPECT_EQ(mainNames, valueNames(korvane));
  // Only the backslash separates keys, so the bracket, quote and line break stay in the name and
  // Nested becomes its child.
  EXPECT_EQ((std::vector<std::u16string>{u"Korvane", u"Odd %41 %%]key\"\n", u"Ünïcödé"}),
            subKeyNames(openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE")));
  FILETIME reread{};
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(korvane, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, &reread));
  EXPECT_EQ(written.dwLowDateTime, reread.dwLowDateTime);
  EXPECT_EQ(written.dwHighDateTime, reread.dwHighDateTime);

  const std::string hive = readFile(hivePath("HKEY_LOCAL_MACHINE"));
  // Position 0 means that the header opens the file.
  EXPECT_EQ(0u, hive.find("REGEDIT4\n"));
  // Characters beyond ASCII are stored as UTF-8 text and not as escapes.
  EXPECT_NE(std::string::npos, hive.find("\n\"Greeting\"=\"Grüße € 𝄞\"\n"));
}

TEST_F(RegistryStoreTest, ReadsSeeWhatAnotherProcessWrote) {
  const HKEY key = createKey(HKEY_CURRENT_USER, u"Software\\Shared");
  setValue(key, u"Value", REG_DWORD, {1, 0, 0, 0});
  // This read matters: it makes sure the state has already loaded the value, so the later read
  // must notice that the file changed.
  EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), queryValue(key, u"Value").data);
  asAnotherProcess([&] {
    const HKEY mine = createKey(HKEY_CURRENT_USER, u"Software\\Shared");
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), queryValue(mine, u"Value").data);
    setValue(mine, u"Value", REG_DWORD, {2, 0, 0, 0});
    createKey(mine, u"Added");
  }).join();
  EXPECT_EQ((std::vector<BYTE>{2, 0, 0, 0}), queryValue(key, u"Value").data);
  EXPECT_EQ(std::vector<std::u16string>{u"Added"}, subKeyNames(key));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing) {
  constexpr DWORD kKeys = 100;
  // Both writers create their parent key first and then wait for each other, so their loops
  // overlap.
  std::latch start(2);
  const auto writeKeys = [&](const std::u16string& writer) {
    const HKEY parent = createKey(HKEY_CURRENT_USER, (u"Software\\Race\\" + writer).c_str());
    start.arrive_and_wait();
    for (DWORD i = 0; i < kKeys; ++i) {
      createKey(parent, widen("Key" + std::to_string(i)).c_str());
      DWORD count = 0;
      EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr));
      // Both parents lie in the same hive. If one writer saved an outdated copy over the other's
      // work, the count would fall below i + 1.
      EXPECT_EQ(i + 1, count);
    }
  };
  std::thread other = asAnotherProcess([&] { writeKeys(u"Other"); });
  writeKeys(u"This");
  other.join();
  // Drops what is in memory, so the final count comes from the file.
  restart();
  for (const char16_t* writer : {u"Software\\Race\\This", u"Software\\Race\\Other"})
    EXPECT_EQ(kKeys, subKeyNames(openKey(HKEY_CURRENT_USER, writer)).size());
}

TEST_F(RegistryStoreTest, FailedWriteLeavesHiveAndMemoryAsBefore) {
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  setValue(key, u"Before", REG_DWORD, {1, 0, 0, 0});
  const std::string before = readFile(hivePath("HKEY_LOCAL_MACHINE"));
  // A directory under the scratch file's name makes opening that file for writing fail.
  std::filesystem::create_directory(scratchPath("HKEY_LOCAL_MACHINE"));  // no scratch file can be written
  const BYTE one[] = {1, 0, 0, 0};
  EXPECT_NE(ERROR_SUCCESS, RegSetValueExW(key, u"After", 0, REG_DWORD, one, sizeof one));
  // The new value must not remain in memory either, or reads would show something that the file
  // does not hold.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, queryValue(key, u"After").result);
  EXPECT_EQ(ERROR_SUCCESS, queryValue(key, u"Before").result);
  EXPECT_EQ(before, readFile(hivePath("HKEY_LOCAL_MACHINE")));
}

TEST_F(RegistryStoreTest, ScratchLeftByACrashIsNeverTakenForTheHive) {
  setValue(createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane"), u"Before", REG_DWORD, {1, 0, 0, 0});
  // The text breaks off inside a value name, so loading it as the hive would fail or lose Before.
  writeFile(scratchPath("HKEY_LOCAL_MACHINE"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n\"Bef");  // cut mid-write
  restart();
  const HKEY key = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane");
  EXPECT_EQ(ERROR_SUCCESS, queryValue(key, u"Before").result);
  setValue(key, u"After", REG_DWORD, {2, 0, 0, 0});
  // A successful write replaces the leftover and leaves no scratch file behind.
  EXPECT_FALSE(std::filesystem::exists(scratchPath("HKEY_LOCAL_MACHINE")));
  restart();
  EXPECT_EQ((std::vector<std::u16string>{u"Before", u"After"}),
            valueNames(openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane")));
}

TEST_F(RegistryStoreTest, HiveThatDoesNotParseIsReportedAndLeftAlone) {
  const std::string corrupt = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\nnot a value line\n";
  writeFile(hivePath("HKEY_LOCAL_MACHINE"), corrupt);
  HKEY key = 0;
  // The error differs from the one for a missing key, so a damaged hive is not mistaken for an
  // empty one.
  EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_BADDB,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // Creating a key must not write a fresh hive over the damaged file, whose content could still be
  // recovered.
  EXPECT_EQ(corrupt, readFile(hivePath("HKEY_LOCAL_MACHINE")));
  // Each root has its own file, so the damage does not reach the other root.
  createKey(HKEY_CURRENT_USER, u"Software");
}

TEST_F(RegistryStoreTest, SaveAndRestoreCopyASubtree) {
  const HKEY source = createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Source");
  setValue(source, u"Name", REG_SZ, textBytes(u"source"));
  setValue(createKey(source, u"Child\\Grandchild"), u"Deep", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
  const std::u16string file = widen((dir / "saved.key").string());
  EXPECT_EQ(ERROR_SUCCESS, RegSaveKeyW(source, file.c_str(), nullptr));
  // An existing file is refused, not overwritten.
  EXPECT_EQ(ERROR_ALREADY_EXISTS, RegSaveKeyW(source, file.c_str(), nullptr));

  // The target has another root and name than the source, so the saved keys must be applied
  // relative to the target.
  HKEY target = createKey(HKEY_CURRENT_USER, u"Software\\Target");
  setValue(target, u"Old", REG_DWORD, {1, 0, 0, 0});
  createKey(target, u"Old child");
  EXPECT_EQ(ERROR_SUCCESS, RegRestoreKeyW(target, file.c_str(), 0));
  restart();
  target = openKey(HKEY_CURRENT_USER, u"Software\\Target");
  // Old and Old child are gone: restoring replaces the content of the key and does not merge into
  // it.
  EXPECT_EQ(std::vector<std::u16string>{u"Name"}, valueNames(target));
  EXPECT_EQ(std::vector<std::u16string>{u"Child"}, subKeyNames(target));
  EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}),
            queryValue(openKey(target, u"Child\\Grandchild"), u"Deep").data);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegRestoreKeyW(target, widen((dir / "missing.key").string()).c_str(), 0));
}

TEST_F(RegistryStoreTest, RestoreRejectsMalformedFilesAndKeepsTheKey) {
  // Each row breaks one rule of the format. Numbers need their full width: dword:1 is refused
  // where eight digits are required, and hex:1,02 because each byte takes two. Some rows start
  // with valid lines and fail later, so a reader that applied lines as it went would already have
  // changed the target.
  const char* const malformed[] = {
      "",
      "REGEDIT5\n\n[K]\n",
      "REGEDIT4\n\n\"v\"=dword:00000001\n",         // value before any key
      "REGEDIT4\n\n#lastwrite=0000000000000001\n",  // time before any key
      "REGEDIT4\n\n[K]\n[Other\\X]\n",              // outside the saved key
      "REGEDIT4\n\n[K]\n[K\\\\X]\n",                // empty key name
      "REGEDIT4\n\n[K]\n[K\\%u005C]\n",             // backslash in a key name
      "REGEDIT4\n\n[K\n",
      "REGEDIT4\n\n[K]\n#lastwrite=12\n",
      "REGEDIT4\n\n[K]\n\"v\"=dword:1\n",
      "REGEDIT4\n\n[K]\n\"v\"=hex:1,02\n",
      "REGEDIT4\n\n[K]\n\"v\"=hex:01,\n",
      "REGEDIT4\n\n[K]\n\"v\"=hex(x):01\n",
      "REGEDIT4\n\n[K]\n\"v\"=\"unterminated\n",
      "REGEDIT4\n\n[K]\n\"v\"=\"bad \\q escape\"\n",
      "REGEDIT4\n\n[K]\n\"v\"=\"short \\u12 unit\"\n",
      "REGEDIT4\n\n[K]\n\"v\"=\"\xC3\x28\"\n",  // bad UTF-8
      "REGEDIT4\n\n[K]\n\"v\"=text\n",
      "REGEDIT4\n\n[K]\nv=dword:00000001\n",
      "REGEDIT4\n\n[K]\n\"v\" = dword:00000001\n",
  };
  const HKEY target = createKey(HKEY_CURRENT_USER, u"Software\\Target");
  setValue(target, u"Kept", REG_DWORD, {1, 0, 0, 0});
  const std::filesystem::path file = dir / "bad.key";
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    writeFile(file, text);
    EXPECT_EQ(ERROR_BADDB, RegRestoreKeyW(target, widen(file.string()).c_str(), 0));
    // Checked after every row, so a partial restore is blamed on the text that caused it.
    EXPECT_EQ(std::vector<std::u16string>{u"Kept"}, valueNames(target));
  }
}

TEST_F(RegistryStoreTest, StoreDirectoryFollowsTheEnvironment) {
  const char* const variables[] = {"KV_REGISTRY_DIR", "XDG_STATE_HOME", "HOME"};
  // An empty optional records that the variable was unset, which is different from being set to an
  // empty text.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* value = std::getenv(variables[i])) saved[i] = value;
  const std::string base = dir.string();
  // The paths are appended to base, so the test writes below its own directory and not in the real
  // home. The first variable set in the list wins: KV_REGISTRY_DIR is used as it stands, while the
  // other two get a subdirectory added.
  const struct {
    const char* values[3];  // null: unset
    std::string directory;
  } cases[] = {{{"/kv", "/xdg", "/home"}, base + "/kv"},
               {{nullptr, "/xdg", "/home"}, base + "/xdg/korvane"},
               {{nullptr, nullptr, "/home"}, base + "/home/.local/state/korvane"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    for (int i = 0; i < 3; ++i) {
      if (c.values[i])
        ::setenv(variables[i], (base + c.values[i]).c_str(), 1);
      else
        ::unsetenv(variables[i]);
    }
    // Must come after the variables are changed, so that the directory is worked out anew for each
    // case.
    kvtest::resetRegistry("");
    // A write is needed, since the hive file it produces shows which directory was chosen; the
    // directories above it are created on the way.
    createKey(HKEY_CURRENT_USER, u"Software");
    EXPECT_TRUE(std::filesystem::exists(c.directory + "/HKEY_CURRENT_USER.reg"));
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // case's values.
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      ::setenv(variables[i], saved[i]->c_str(), 1);
    else
      ::unsetenv(variables[i]);
  }
}
