// Tests of the system registry key: ownership, quiet and throwing forms, the getters' reading
// rules, error texts, recursive delete, enumeration and persistence.
#include "kvapi/kvutils/base/JSystemRegistryKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jregistry/rootKeyName.h"
#include "platform/kernel/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/registry_fixture.h"

namespace {

// Drives the registry key class through a scratch key below HKEY_LOCAL_MACHINE that the fixture
// creates before each test and holds open as base. Tests write through base or through local keys,
// read the result back, and pass expected failures to raisedBy, which turns the thrown error into
// an object whose code and text can be compared. The fixture counts open handles before it creates
// base and again after it closes it, so a key object that leaks its handle fails the test that
// used it. Raw values go in through store when a test needs a type and bytes that do not match.
constexpr const char* kBase = "SOFTWARE\\Korvane\\Test";

// The JSysError that `action` raises, or null when it raises nothing.
std::unique_ptr<JSysError> raisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (JError* error) {
    // Errors are thrown as pointers, so whoever catches one must free it. A JSysError passes to
    // the returned unique_ptr; another kind of JError is deleted here and also yields null, which
    // callers then report as a missing error.
    auto* sysError = dynamic_cast<JSysError*>(error);
    if (!sysError) delete error;
    return std::unique_ptr<JSysError>(sysError);
  }
  return nullptr;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class JSystemRegistryKeyTest : public RegistryTest {
 protected:
  // The order matters: the handle count is taken after the parent fixture is ready but before base
  // is opened, so base itself is not part of the baseline.
  void SetUp() override {
    RegistryTest::SetUp();
    JLog::destroy();
    kvtest::setDebugOutputEcho(false);
    handlesBefore = kvtest::openHandleCount();
    base.create(HKEY_LOCAL_MACHINE, kBase, KEY_ALL_ACCESS);
  }
  // Keys local to the test body are already destroyed when this runs, so once base is closed the
  // count must be back at the baseline.
  void TearDown() override {
    base.close();
    EXPECT_EQ(handlesBefore, kvtest::openHandleCount()) << "a key was left open";
    JLog::destroy();
    RegistryTest::TearDown();
  }

  // Writes the bytes as given under the given type, which the typed setters cannot do, for example
  // text without a terminator or an empty REG_SZ.
  void store(const char* name, uint32_t type, const std::vector<uint8_t>& bytes) {
    base.setValue(name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  JSystemRegistryKey base;
  size_t handlesBefore = 0;
};

// The quiet flag turns a missing key into a false result and nothing else: a denied open still
// raises with the flag set.
TEST_F(JSystemRegistryKeyTest, QuietOpenAnswersFalseOnlyForAMissingKey) {
  kvtest::protectRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Locked");
  JSystemRegistryKey key;
  EXPECT_FALSE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", KEY_READ, true));
  EXPECT_TRUE(key.isNull());

  const struct {
    const char* what;
    std::function<void(JSystemRegistryKey&)> action;
    uint32_t code;
    // The text joins the API name, the root's name and the path passed in. A handle that is not a
    // named root prints as UNKNOWN HKEY, and connect puts the machine name where the path would
    // be.
    const char* function;
  } cases[] = {
      {"open missing", [](JSystemRegistryKey& k) { k.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", KEY_READ, false); },
       ERROR_FILE_NOT_FOUND, "Function=RegOpenKeyEx, key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"},
      {"quiet open denied",
       [](JSystemRegistryKey& k) { k.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Locked", KEY_ALL_ACCESS, true); },
       ERROR_ACCESS_DENIED, "Function=RegOpenKeyEx, key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Locked"},
      {"create denied",
       [](JSystemRegistryKey& k) { k.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Locked", KEY_ALL_ACCESS); },
       ERROR_ACCESS_DENIED, "Function=RegCreateKeyEx, key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Locked"},
      {"open beneath an opened key",
       [](JSystemRegistryKey& k) { k.open(JSystemRegistryKey(k), "Nope", KEY_READ, false); }, ERROR_FILE_NOT_FOUND,
       "Function=RegOpenKeyEx, key=UNKNOWN HKEY\\Nope"},
      {"connect", [](JSystemRegistryKey& k) { k.connect("elsewhere", HKEY_CURRENT_USER); }, ERROR_BAD_NETPATH,
       "Function=RegConnectRegistry, key=HKEY_CURRENT_USER\\elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a copy of base gives the key a live handle, so the null check at the end
    // proves that the failing call dropped it.
    JSystemRegistryKey key(base);
    const auto error = raisedBy([&] { c.action(key); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(c.code, error->code);
    EXPECT_STREQ(c.function, error->function);
    // The recorded line is 100 whichever of these calls failed, so it cannot tell them apart; the
    // function text does.
    EXPECT_EQ(100u, error->line);
    EXPECT_TRUE(key.isNull()) << "a failed open leaves the key null";
  }
}

TEST_F(JSystemRegistryKeyTest, CreateTellsNewFromExistingAndOpenMayDescendFromItself) {
  JSystemRegistryKey key;
  // The result is true when the key is new and false when it already existed. Intermediate keys
  // such as A are made on the way.
  EXPECT_TRUE(key.create(base, "A\\B", KEY_ALL_ACCESS));
  key.setDWORD("depth", 2);
  // Key names match without regard to case, so this reaches the same key, and the value written
  // above is still there.
  EXPECT_FALSE(key.create(HKEY_LOCAL_MACHINE, "software\\korvane\\test\\a\\b", KEY_ALL_ACCESS));
  EXPECT_EQ(2u, key.getDWORD("depth"));

  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, kBase, KEY_READ, true));
  // Here the key is both parent and target. Its old handle must stay open until the child has been
  // opened, or the call would look up the name under a closed handle.
  ASSERT_TRUE(key.open(key, "A", KEY_READ, true));
  ASSERT_TRUE(key.open(key, "B", KEY_READ, true));
  EXPECT_EQ(2u, key.getDWORD("depth"));

  key.connect("", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.open(key, kBase, KEY_READ, true));
  EXPECT_TRUE(JSystemRegistryKey(key).open(key, "A\\B", KEY_READ, true));
}

// The getters ignore the stored type and take the bytes in little-endian order, with missing high
// bytes as zero. The text "1" is stored as 31 00 00 00, so getDWORD gives 0x31, which is 49; the
// bytes 34 12 give 0x1234.
TEST_F(JSystemRegistryKeyTest, GettersReadTheStoredBytesWhateverTheirType) {
  store("one", REG_SZ, textBytes(u"1", true));
  store("short", REG_BINARY, {0x34, 0x12});
  store("unterminated", REG_SZ, textBytes(u"abc", false));
  store("empty", REG_SZ, {});
  store("dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12});
  store("zeros", REG_BINARY, {0, 1, 0});
  EXPECT_EQ(49u, base.getDWORD("one"));
  uint32_t number = 7;
  EXPECT_TRUE(base.getDWORD("one", &number));
  EXPECT_EQ(49u, number);
  EXPECT_EQ(0x1234u, base.getDWORD("short"));
  EXPECT_EQ(0x12345678u, base.getQWORD("dword"));
  EXPECT_TRUE(base.getBool("short"));
  // Text stored without a terminator must still come back whole, with no stray characters after
  // it.
  EXPECT_EQ("abc", base.getString("unterminated"));
  EXPECT_EQ("", base.getString("empty"));
  EXPECT_EQ("1", base.getString("one"));
  // getBinary does no text conversion: it returns the UTF-16 unit and its two-byte terminator,
  // four bytes in all.
  EXPECT_EQ(std::vector<uint8_t>({'1', 0, 0, 0}), base.getBinary("one"));
  EXPECT_EQ(std::vector<uint8_t>({0, 1, 0}), base.getBinary("zeros"));
  EXPECT_EQ(std::vector<uint8_t>(), base.getBinary("empty"));
  uint8_t buffer[8] = {};
  // The result is the number of bytes stored, 4, not the 8 the buffer could take.
  EXPECT_EQ(4u, base.getBinaryBuffer("dword", buffer, sizeof buffer));
  EXPECT_EQ(0x56, buffer[1]);
}

// A number getter offers just the width of its result, so 8 bytes are too many for getDWORD and 9
// are too many for getQWORD. The error is raised instead of returning a truncated number.
TEST_F(JSystemRegistryKeyTest, AValueLargerThanTheGetterOffersRaisesMoreData) {
  base.setQWORD("Big", 0x1122334455667788u);
  store("Huge", REG_BINARY, std::vector<uint8_t>(9, 1));
  uint8_t small[2];
  const struct {
    const char* what;
    std::function<void()> action;
    const char* function;
  } cases[] = {
      {"getDWORD", [&] { base.getDWORD("Big"); }, "Function=RegQueryValueEx, key=UNKNOWN HKEY\\Big"},
      {"quiet getDWORD",
       [&] {
         // The pointer form is quiet about a missing value only; one that is too large raises here
         // as well.
         uint32_t n;
         base.getDWORD("Big", &n);
       },
       "Function=RegQueryValueEx, key=UNKNOWN HKEY\\Big"},
      {"getQWORD", [&] { base.getQWORD("Huge"); }, "Function=RegQueryValueEx, key=UNKNOWN HKEY\\Huge"},
      {"getBinaryBuffer", [&] { base.getBinaryBuffer("Big", small, sizeof small); },
       "Function=RegQueryValueEx, key=UNKNOWN HKEY\\Big"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = raisedBy(c.action);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(ERROR_MORE_DATA, error->code);
    EXPECT_STREQ(c.function, error->function);
  }
  EXPECT_EQ(0x1122334455667788u, base.getQWORD("Big"));
}

TEST_F(JSystemRegistryKeyTest, QuietGettersLeaveDefaultsWhenValuesAreMissing) {
  // Each output starts with a recognisable value, so the checks after the reads can tell an
  // untouched variable from one reset to zero or emptied.
  uint32_t number = 5;
  uint64_t wide = 6;
  std::string text = "default";
  std::vector<uint8_t> bytes = {9};
  bool flag = true;
  uint32_t size = 0;
  const struct {
    const char* what;
    std::function<bool()> read;
  } cases[] = {
      {"getDWORD", [&] { return base.getDWORD("Missing", &number); }},
      {"getQWORD", [&] { return base.getQWORD("Missing", &wide); }},
      {"getString", [&] { return base.getString("Missing", text); }},
      {"getBinary", [&] { return base.getBinary("Missing", bytes); }},
      {"getBool", [&] { return base.getBool("Missing", &flag); }},
      {"queryValue", [&] { return base.queryValue("Missing", nullptr, nullptr, &size, true); }},
      {"deleteValue", [&] { return base.deleteValue("Missing"); }},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.read()) << c.what;
  EXPECT_EQ(5u, number);
  EXPECT_EQ(6u, wide);
  EXPECT_EQ("default", text);
  EXPECT_EQ(std::vector<uint8_t>{9}, bytes);
  EXPECT_TRUE(flag);
  // The form that returns the string has no way to signal absence, so it raises where the form
  // with an output argument answers false.
  const auto error = raisedBy([&] { base.getString("Missing"); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error->code);
  EXPECT_STREQ("Function=RegQueryValueEx, key=UNKNOWN HKEY\\Missing", error->function);
}

// The key is flushed, closed and reopened after the restart, so the checks see what was persisted
// and not what an open handle remembers.
TEST_F(JSystemRegistryKeyTest, SettersWriteTheDesignedTypesAndSurviveARestart) {
  const std::string accented = "caf\xC3\xA9 \xE2\x82\xAC";  // "café €"
  base.setDWORD("dword", 0xDEADBEEF);
  base.setQWORD("qword", 0x0102030405060708u);
  base.setString("text", accented.c_str());
  // A null pointer is stored as an empty string: a REG_SZ of 2 bytes, which is the terminator
  // alone.
  base.setString("null", nullptr);
  base.setString(accented.c_str(), "named");
  // Zero bytes at both ends check that the length argument decides how much is stored, not a
  // terminator.
  const uint8_t bytes[] = {0, 0xFF, 0};
  base.setBinary("binary", bytes, sizeof bytes);
  base.setString("replaced", "was text");
  // Writing under an existing name replaces the type along with the data: the REG_SZ becomes a
  // REG_DWORD of 4 bytes.
  base.setDWORD("replaced", 1);
  base.flush();
  base.close();
  restart();

  ASSERT_TRUE(base.open(HKEY_LOCAL_MACHINE, kBase, KEY_ALL_ACCESS, true));
  // Sizes count stored UTF-16 bytes, not the UTF-8 passed in. The accented text is 6 units plus a
  // terminator, so 2 * 7 = 14 bytes.
  const struct {
    const char* name;
    uint32_t type;
    uint32_t size;
  } stored[] = {{"dword", REG_DWORD, 4}, {"qword", REG_QWORD, 8},   {"text", REG_SZ, 2 * 7},
                {"null", REG_SZ, 2},     {"binary", REG_BINARY, 3}, {"replaced", REG_DWORD, 4}};
  for (const auto& s : stored) {
    SCOPED_TRACE(s.name);
    uint32_t type = 0;
    uint32_t size = 0;
    // With a null data pointer, queryValue reports type and size without copying the value.
    ASSERT_TRUE(base.queryValue(s.name, &type, nullptr, &size, false));
    EXPECT_EQ(s.type, type);
    EXPECT_EQ(s.size, size);
  }
  EXPECT_EQ(0xDEADBEEFu, base.getDWORD("dword"));
  EXPECT_EQ(0x0102030405060708u, base.getQWORD("qword"));
  EXPECT_EQ(accented, base.getString("text"));
  EXPECT_EQ("", base.getString("null"));
  EXPECT_EQ("named", base.getString(accented.c_str()));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), base.getBinary("binary"));
  EXPECT_TRUE(base.deleteValue("binary"));
  EXPECT_FALSE(base.deleteValue("binary"));
}

// The text needs 6 bytes plus a terminator. A capacity of 6 leaves 5 for text, and since the third
// character would end at byte 6, two characters or 4 bytes are kept. The full 8-byte buffer holds
// all 7.
TEST_F(JSystemRegistryKeyTest, StringBufferIsCutAtACharacterBoundary) {
  base.setString("text", "\xC3\xA9\xC3\xA9\xC3\xA9");  // three 2-byte characters
  char buffer[8];
  // The filler leaves no zero byte in the buffer, so the comparison passes only if the call writes
  // the terminator itself.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(buffer, base.getStringBuffer("text", buffer, 6));
  EXPECT_STREQ("\xC3\xA9\xC3\xA9", buffer);
  EXPECT_STREQ("\xC3\xA9\xC3\xA9\xC3\xA9", base.getStringBuffer("text", buffer, sizeof buffer));
}

// Top has children on several levels, so deleteKey has to empty each branch before it can remove
// the parent. As with a quiet open, a missing key gives false and no error, which the repeated
// calls check.
TEST_F(JSystemRegistryKeyTest, DeleteKeyRemovesATreeFromItsLeaves) {
  JSystemRegistryKey key;
  key.create(base, "Top\\Mid\\Low\\Leaf", KEY_ALL_ACCESS);
  key.setDWORD("v", 1);
  key.create(base, "Top\\Mid\\Other", KEY_ALL_ACCESS);
  key.create(base, "Top\\Side", KEY_ALL_ACCESS);
  key.close();
  EXPECT_TRUE(base.deleteKey("Top"));
  EXPECT_FALSE(key.open(base, "Top", KEY_READ, true));
  EXPECT_FALSE(base.deleteKey("Top"));

  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Test\\Again\\Deeper", KEY_ALL_ACCESS);
  key.close();
  // The static form takes a root and a full path, and follows the same rules as the member: the
  // whole subtree goes, and a second call answers false.
  EXPECT_TRUE(JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Test\\Again"));
  EXPECT_FALSE(JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Test\\Again"));
  EXPECT_TRUE(base.enumSubKeys().empty());
}

// The delete descends from Top through Mid and fails on opening Locked, before it has removed
// anything. The error then passes back up through both levels, and each logs it before passing it
// on.
TEST_F(JSystemRegistryKeyTest, FailedDeleteOfATreeIsLoggedAtEachLevelAndRaised) {
  JSystemRegistryKey key;
  key.create(base, "Top\\Mid\\Locked", KEY_ALL_ACCESS);
  key.close();
  kvtest::protectRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Test\\Top\\Mid\\Locked");
  ScopedLogCapture capture(levelBit(10), "%c|%m");
  const auto error = raisedBy([&] { base.deleteKey("Top"); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_ACCESS_DENIED, error->code);
  // Each level opens its child relative to its own handle, so the text names just the last
  // component, with UNKNOWN HKEY in place of a root.
  EXPECT_STREQ("Function=RegOpenKeyEx, key=UNKNOWN HKEY\\Locked", error->function);
  const auto lines = capture->linesContaining("RegOpenKeyEx");
  ASSERT_EQ(3u, lines.size()) << "the THROW line, then a CATCH line in Mid and in Top";
  // rfind with start position 0 can match only at the start, so a result of 0 means the line
  // begins with this prefix.
  EXPECT_EQ(0u, lines[0].line.rfind("Exception THROW|", 0));
  EXPECT_EQ(0u, lines[1].line.rfind("Exception CATCH|", 0));
  EXPECT_EQ(0u, lines[2].line.rfind("Exception CATCH|", 0));
  EXPECT_TRUE(key.open(base, "Top\\Mid\\Locked", KEY_READ, true)) << "nothing was deleted";
}

// The handle in gone stays open after its key is deleted through base, so each call reaches the
// system and fails there.
TEST_F(JSystemRegistryKeyTest, FailuresOnADeletedKeyNameTheCallAndTheValue) {
  JSystemRegistryKey gone;
  gone.create(base, "Gone", KEY_ALL_ACCESS);
  ASSERT_TRUE(base.deleteKey("Gone"));
  // flush has no name to report and prints none; save and restore report the file name. The two
  // listings give the bare API name without any key.
  const struct {
    std::function<void()> action;
    const char* function;
  } cases[] = {
      {[&] { gone.flush(); }, "Function=RegFlushKey, key=UNKNOWN HKEY\\none"},
      {[&] { gone.setDWORD("v", 1); }, "Function=RegSetValueEx, key=UNKNOWN HKEY\\v"},
      {[&] { gone.deleteValue("v"); }, "Function=RegDeleteValue, key=UNKNOWN HKEY\\v"},
      {[&] { gone.deleteKey("sub"); }, "Function=RegOpenKeyEx, key=UNKNOWN HKEY\\sub"},
      {[&] { gone.save("saved.reg"); }, "Function=RegSaveKey, key=UNKNOWN HKEY\\saved.reg"},
      {[&] { gone.restore("saved.reg", 0); }, "Function=RegRestoreKey, key=UNKNOWN HKEY\\saved.reg"},
      {[&] { gone.enumSubKeys(); }, "RegQueryInfoKey"},
      {[&] { gone.enumValues(); }, "RegQueryInfoKey"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    const auto error = raisedBy(c.action);
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ(c.function, error->function);
    EXPECT_EQ(100u, error->line);
  }
  // A failure in these calls leaves the handle in place, so the object still has to close it when
  // it is destroyed.
  EXPECT_FALSE(gone.isNull()) << "only open, create and connect make a key null";
}

TEST_F(JSystemRegistryKeyTest, ErrorTextIsCutTo255Characters) {
  // The path has 309 characters and the text before it 46, 355 in all. The cut at 255 therefore
  // leaves 200 of the 300 p characters.
  const std::string path = "SOFTWARE\\" + std::string(300, 'p');
  JSystemRegistryKey key;
  const auto error = raisedBy([&] { key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ, false); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(("Function=RegOpenKeyEx, key=HKEY_LOCAL_MACHINE\\" + path).substr(0, 255), error->function);
}

TEST_F(JSystemRegistryKeyTest, CopiesDuplicateTheHandleAndNullKeysStayNull) {
  base.setDWORD("v", 3);
  const JSystemRegistryKey null;
  const JSystemRegistryKey nullCopy(null);
  EXPECT_TRUE(nullCopy.isNull());

  JSystemRegistryKey copy(base);
  JSystemRegistryKey assigned;
  assigned = base;
  // Closing the original first shows that both copies hold handles of their own; a shared one
  // would make the reads below fail.
  base.close();
  EXPECT_EQ(3u, copy.getDWORD("v")) << "the copy outlives the original's handle";
  EXPECT_EQ(3u, assigned.getDWORD("v"));
  JSystemRegistryKey& self = assigned;
  // Assigning a key to itself must not lose the handle, as closing the old one before duplicating
  // the source would do.
  assigned = self;
  EXPECT_EQ(3u, assigned.getDWORD("v"));
  assigned = null;
  EXPECT_TRUE(assigned.isNull());
  // base was closed above, so this also covers assigning to a key with no handle, and TearDown
  // then closes the new duplicate.
  base = copy;
}

TEST_F(JSystemRegistryKeyTest, EmptyKeyEnumeratesToNothing) {
  // The pointers and counts start out non-null and -1, so the test fails if an empty listing
  // leaves its output arguments unset.
  JRegistryKeyInfo keySentinel;
  JRegistryValueInfo valueSentinel;
  JRegistryKeyInfo* keys = &keySentinel;
  JRegistryValueInfo* values = &valueSentinel;
  int keyCount = -1;
  int valueCount = -1;
  base.enumSubKeys(&keys, &keyCount);
  base.enumValues(&values, &valueCount);
  EXPECT_EQ(nullptr, keys);
  EXPECT_EQ(0, keyCount);
  EXPECT_EQ(nullptr, values);
  EXPECT_EQ(0, valueCount);
  EXPECT_TRUE(base.enumSubKeys().empty());
  EXPECT_TRUE(base.enumValues().empty());
}

TEST_F(JSystemRegistryKeyTest, SubKeysListInIndexOrderWithUtf8NamesAndWriteTimes) {
  const std::string longName = repeat("\xC3\xA9", 200);  // 200 UTF-16 units, 400 UTF-8 bytes
  JSystemRegistryKey key;
  // beta is created before Alpha, yet the listing below starts with Alpha: the index order is not
  // the order of creation.
  for (const char* name : {"beta", "Alpha", longName.c_str()}) key.create(base, name, KEY_ALL_ACCESS);
  key.close();
  // Taken after the last create, so no write time may be later. The check with 60 seconds added
  // bounds them from below.
  const JTime before = JTime::now();
  JRegistryKeyInfo* list = nullptr;
  int count = 0;
  base.enumSubKeys(&list, &count);
  ASSERT_EQ(3, count);
  EXPECT_STREQ("Alpha", list[0].name);
  EXPECT_STREQ("beta", list[1].name);
  // Each character takes 2 bytes: 127 of them make 254, and one more would make 256, past the 255
  // that fit.
  EXPECT_EQ(repeat("\xC3\xA9", 127), list[2].name) << "cut at the last whole character within 255 bytes";
  for (int i = 0; i < count; ++i) {
    EXPECT_LE(list[i].lastWriteTime.toSeconds(), before.toSeconds());
    EXPECT_GT(list[i].lastWriteTime.toSeconds() + 60, before.toSeconds());
  }
  // The list is an array that the caller owns, so it needs the array form of delete.
  delete[] list;
}

TEST_F(JSystemRegistryKeyTest, ValuesListTheirDataStringsAsUtf8) {
  const std::string longName = repeat("\xE2\x82\xAC", 100);  // 100 units, 300 UTF-8 bytes
  base.setString("", "default");
  base.setString("text", "caf\xC3\xA9");
  store("expand", REG_EXPAND_SZ, textBytes(u"%X%", true));
  store("unterminated", REG_SZ, textBytes(u"ab", false));
  base.setBinary("empty", nullptr, 0);
  base.setDWORD(longName.c_str(), 4);
  const std::vector<JRegistryValueInfo> values = base.enumValues();
  ASSERT_EQ(6u, values.size());
  // Entries follow the order in which the values were set. REG_SZ data is converted to UTF-8 and
  // always ends in a zero, so the unterminated "ab" becomes 3 bytes, while REG_EXPAND_SZ keeps its
  // UTF-16 bytes. The long name is cut to 85 characters of 3 bytes, exactly 255.
  const struct {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> data;
  } expected[] = {
      {"", REG_SZ, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
      {"text", REG_SZ, {'c', 'a', 'f', 0xC3, 0xA9, 0}},
      {"expand", REG_EXPAND_SZ, textBytes(u"%X%", true)},
      {"unterminated", REG_SZ, {'a', 'b', 0}},
      {"empty", REG_BINARY, {}},
      {repeat("\xE2\x82\xAC", 85), REG_DWORD, {4, 0, 0, 0}},
  };
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].name, values[i].name);
    EXPECT_EQ(expected[i].type, values[i].type);
    ASSERT_EQ(expected[i].data.size(), values[i].size);
    // A value without data has a null pointer, so size must be checked before data is read.
    if (values[i].size == 0)
      EXPECT_EQ(nullptr, values[i].data);
    else
      EXPECT_EQ(expected[i].data, std::vector<uint8_t>(values[i].data, values[i].data + values[i].size));
  }

  JRegistryValueInfo* list = nullptr;
  int count = 0;
  base.enumValues(&list, &count);
  ASSERT_EQ(6, count);
  // The copy is made before the array is freed and read afterwards, so it would dangle if it
  // shared the data block.
  JRegistryValueInfo copy = list[1];
  delete[] list;
  EXPECT_STREQ("text", copy.name);
  EXPECT_STREQ("caf\xC3\xA9", reinterpret_cast<const char*>(copy.data)) << "the copy owns its block";
  // Assigning over an entry that already owns data must release the old block and duplicate the
  // new one.
  copy = values[0];
  EXPECT_STREQ("default", reinterpret_cast<const char*>(copy.data));
  copy.clear();
  EXPECT_STREQ("", copy.name);
  EXPECT_EQ(nullptr, copy.data);
  EXPECT_EQ(0u, copy.size);
}

// Setting such a name succeeds; it is the later listing that fails. One name of 256 units is
// enough to lose the whole result, including the valid entry "fine".
TEST_F(JSystemRegistryKeyTest, NamesLongerThan255UnitsFailTheListing) {
  const std::string tooLong(256, 'n');
  base.setDWORD("fine", 1);
  base.setDWORD(tooLong.c_str(), 2);
  JSystemRegistryKey key;
  key.create(base, tooLong.c_str(), KEY_ALL_ACCESS);
  key.close();
  JRegistryValueInfo* values = nullptr;
  int valueCount = -1;
  const auto valueError = raisedBy([&] { base.enumValues(&values, &valueCount); });
  ASSERT_NE(nullptr, valueError);
  EXPECT_EQ(ERROR_MORE_DATA, valueError->code);
  EXPECT_STREQ("RegEnumValue", valueError->function);
  EXPECT_EQ(nullptr, values);
  // The count went in as -1, so the zero shows that the outputs are reset even when the listing
  // raises.
  EXPECT_EQ(0, valueCount);
  const auto keyError = raisedBy([&] { base.enumSubKeys(); });
  ASSERT_NE(nullptr, keyError);
  EXPECT_STREQ("RegEnumKeyEx", keyError->function);
}

// The function is a plain mapping from handle to text, so no registry fixture is needed.
// HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA are system handles too, but get the same answer as an
// arbitrary number.
TEST(RootKeyName, NamesThePredefinedRootsOnly) {
  const struct {
    HKEY key;
    const char* name;
  } cases[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
               {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
               {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
               {HKEY_USERS, "HKEY_USERS"},
               {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
               {HKEY_PERFORMANCE_DATA, "UNKNOWN HKEY"},
               {HKEY_DYN_DATA, "UNKNOWN HKEY"},
               {0, "UNKNOWN HKEY"},
               {12345, "UNKNOWN HKEY"}};
  for (const auto& c : cases) EXPECT_STREQ(c.name, rootKeyName(c.key)) << c.key;
}

}  // namespace
