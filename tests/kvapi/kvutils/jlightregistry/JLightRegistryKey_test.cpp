// JLightRegistryKey_test.cpp - the light registry's keys: roots, paths, deletion, typed values.
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"

#include <cstring>
#include <functional>

#include "tests/kvapi/kvutils/jlightregistry/RegistryTextTest.h"

namespace {

using JLightRegistryKeyTest = RegistryTextTest;
using Key = JLightRegistryKey;

// Tests a registry held as a tree of nodes, with key objects as handles on them. Keys are opened
// or created by path from the one supported root or from another key, and several handles can
// share a node, which outlives its deletion while one of them remains. Values keep a type and raw
// bytes, and the typed getters check both before handing out a result. Listed subkeys report a
// zero write time.
std::vector<std::string> subKeyNames(const Key& key) {
  std::vector<std::string> names;
  for (const JRegistryKeyInfo& entry : key.enumSubKeys()) {
    EXPECT_TRUE(entry.lastWriteTime.toSeconds() == 0 && entry.lastWriteTime.microsecondRemainder() == 0);
    names.push_back(entry.name);
  }
  return names;
}

TEST_F(JLightRegistryKeyTest, OnlyTheLocalMachineRoot) {
  // Opening, creating and deleting each check the root themselves. The open is told to tolerate a
  // missing key, yet a wrong root still raises the error.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    Key key;
    for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
             [&] { key.open(root, "SOFTWARE", KEY_READ, true); }, [&] { key.create(root, "SOFTWARE", KEY_ALL_ACCESS); },
             [&] { Key::deleteKey(root, "SOFTWARE"); }})
      EXPECT_EQ("Light key only support HKEY_LOCAL_MACHINE", errorTextOf(call));
  }
}

TEST_F(JLightRegistryKeyTest, PathsAreCaseSensitiveAndListedInByteOrder) {
  Key software;
  // The result tells whether the key is new: true for the first call, false when the path already
  // exists.
  EXPECT_TRUE(software.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B\\C", KEY_ALL_ACCESS));
  EXPECT_FALSE(software.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B\\C", KEY_ALL_ACCESS));
  ASSERT_TRUE(software.open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, false));
  // The empty string is a valid subkey name here and makes a child of its own, which sorts first
  // in the list below. Upper case sorts before lower case, so "Log" comes before "a".
  for (const char* name : {"b", "Log", "a", "B", ""}) Key().create(software, name, KEY_ALL_ACCESS);
  EXPECT_EQ((std::vector<std::string>{"", "A", "B", "Log", "a", "b"}), subKeyNames(software));

  Key key;
  // The last argument selects how a missing key is reported: true gives a false result, false
  // raises an error.
  EXPECT_FALSE(key.open(software, "LOG", KEY_READ, true));
  EXPECT_TRUE(key.open(software, "", KEY_READ, true));
  // The message names the part of the path not yet walked and the last key reached. "X" is missing
  // at once, so all of "X\Y" is reported under SOFTWARE; in the next case A and B are found and
  // just "Y" remains.
  EXPECT_EQ("Light subkey 'X\\Y' of 'SOFTWARE' not found",
            errorTextOf([&] { key.open(software, "X\\Y", KEY_READ, false); }));
  EXPECT_EQ("Light subkey 'Y' of 'B' not found", errorTextOf([&] { key.open(software, "A\\B\\Y", KEY_READ, false); }));
  // The failed open left the key holding nothing, although it was open before. Using it directly
  // or as the base of another open is then an error.
  EXPECT_EQ("Invalid light key", errorTextOf([&] { key.enumValues(); }));
  EXPECT_EQ("Invalid light key", errorTextOf([&] { Key().open(key, "A", KEY_READ, true); }));
  ASSERT_TRUE(key.open(software, "A", KEY_READ, false));
  EXPECT_TRUE(key.open(key, "B\\C", KEY_READ, false)) << "a key opens relative to itself";
}

TEST_F(JLightRegistryKeyTest, DeleteRemovesEveryLevelBeneath) {
  Key top;
  top.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS);
  for (const char* path : {"A\\B1\\C", "A\\B2", "Other"}) Key().create(top, path, KEY_ALL_ACCESS);
  // A still has children on two levels, and one call removes them all. Its sibling "Other" must
  // stay.
  EXPECT_TRUE(top.deleteKey("A"));
  EXPECT_FALSE(top.deleteKey("A"));
  // A missing key partway along the path also gives false, not an error.
  EXPECT_FALSE(top.deleteKey("Missing\\Deeper"));
  EXPECT_EQ(std::vector<std::string>{"Other"}, subKeyNames(top));
  EXPECT_TRUE(Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\Other"));
  EXPECT_TRUE(subKeyNames(top).empty());
}

TEST_F(JLightRegistryKeyTest, ADeletedKeyLivesOnForItsHolders) {
  Key holder;
  holder.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\Gone", KEY_ALL_ACCESS);
  holder.setDWORD("v", 1);
  ASSERT_TRUE(Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\Gone"));
  Key again;
  EXPECT_FALSE(again.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\Gone", KEY_READ, true));

  // A deleted key still allows its existing values to be read, replaced and deleted. Adding a
  // value or a subkey is refused.
  EXPECT_EQ(1u, holder.getDWORD("v"));
  holder.setString("v", "replaced");
  EXPECT_EQ("replaced", holder.getString("v"));
  EXPECT_EQ("Cannot create new value 'w' for deleted key 'Gone'", errorTextOf([&] { holder.setDWORD("w", 2); }));
  EXPECT_EQ("Cannot create subkey 'S\\U' of deleted key 'Gone'",
            errorTextOf([&] { Key().create(holder, "S\\U", KEY_ALL_ACCESS); }));
  EXPECT_TRUE(holder.deleteValue("v"));
  EXPECT_FALSE(holder.deleteValue("v"));
  // The copy shares the node, so it stays usable after the failed open below makes the original
  // let go.
  Key copy(holder);
  EXPECT_FALSE(holder.open(holder, "x", KEY_READ, true)) << "the key lets go of the node it walks from";
  EXPECT_TRUE(copy.enumValues().empty());  // the last holder frees the node when it goes
}

TEST_F(JLightRegistryKeyTest, TypedGettersCheckTheStoredType) {
  Key key;
  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS);
  key.setString("s", "text");
  const uint8_t five[] = {1, 2};
  // Type 5 has no name in the error texts, so it is reported as UNKNOWN.
  key.setValue("five", 5, five, 2);
  uint32_t number = 77;
  // For a missing value, the form with an output pointer returns false and leaves the variable
  // alone, while the form that returns the number raises an error.
  EXPECT_FALSE(key.getDWORD("missing", &number));
  EXPECT_EQ(77u, number);
  EXPECT_EQ("Light value 'missing' of key 'T' not found", errorTextOf([&] { key.getQWORD("missing"); }));
  // A wrong type is an error in both forms of a getter; the false result is kept for a missing
  // value. A bool is stored as a REG_DWORD, as the expected type in the last case shows.
  const struct {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] { key.getDWORD("s"); },
       "Type mismatch for light value 's' of key 'T' : expected REG_DWORD, really is REG_SZ"},
      {[&] { key.getDWORD("s", &number); },
       "Type mismatch for light value 's' of key 'T' : expected REG_DWORD, really is REG_SZ"},
      {[&] { key.getQWORD("five"); },
       "Type mismatch for light value 'five' of key 'T' : expected REG_QWORD, really is UNKNOWN"},
      {[&] { key.getBinary("s"); },
       "Type mismatch for light value 's' of key 'T' : expected REG_BINARY, really is REG_SZ"},
      {[&] { key.getString("five"); },
       "Type mismatch for light value 'five' of key 'T' : expected REG_SZ, really is UNKNOWN"},
      {[&] {
         bool flag;
         key.getBool("s", &flag);
       },
       "Type mismatch for light value 's' of key 'T' : expected REG_DWORD, really is REG_SZ"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, errorTextOf(c.call));

  char buffer[8] = {};
  EXPECT_EQ("Type mismatch for light value 's' of key 'T' : expected REG_BINARY, really is REG_SZ",
            errorTextOf([&] { key.getBinaryBuffer("s", buffer, sizeof buffer); }));
  EXPECT_STREQ("text", buffer) << "the bytes are copied before the type is tested";
  // The stored size counts the terminating zero: "text" takes 5 bytes and does not fit in 4.
  EXPECT_EQ("Light value 's' of key 'T' too big for output buffer : values size 5, available 4",
            errorTextOf([&] { key.getStringBuffer("s", buffer, 4); }));
  key.setDWORD("d", 9);
  uint32_t size = 3;
  EXPECT_EQ("Light value 'd' of key 'T' too big for output buffer : values size 4, available 3",
            errorTextOf([&] { key.queryValue("d", nullptr, reinterpret_cast<uint8_t*>(buffer), &size, false); }));
  key.setQWORD("q", 0x1122334455667788ull);
  uint32_t type = 0;
  size = 0;
  // Without a data buffer the call reports type and size, so a size of 0 going in is not taken as
  // a buffer that is too small.
  EXPECT_TRUE(key.queryValue("q", &type, nullptr, &size, false));
  EXPECT_EQ(REG_QWORD, type);
  EXPECT_EQ(8u, size);
  EXPECT_EQ(0x1122334455667788ull, key.getQWORD("q"));
  // A nonzero number, here 9, reads as true.
  EXPECT_TRUE(key.getBool("d"));
}

// Text stored through setValue may lack its terminating zero, or have no byte at all.
TEST_F(JLightRegistryKeyTest, StringGettersStayInsideTheStoredBytes) {
  Key key;
  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS);
  const struct {
    const char* name;
    std::string bytes;
    const char* text;
  } cases[] = {{"bare", "abc", "abc"}, {"none", "", ""}, {"inner", std::string("ab\0cd\0", 6), "ab"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is passed explicitly and excludes the zero that std::string keeps past its end, so
    // "bare" is stored as exactly 3 bytes.
    key.setValue(c.name, REG_SZ, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                 static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(c.text, key.getString(c.name));
    std::string out = "untouched";
    EXPECT_TRUE(key.getString(c.name, out));
    EXPECT_EQ(c.text, out);
    char buffer[16];
    // Filling the buffer with 'x' makes a missing terminator visible, since the comparison would
    // run on into the filler.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(c.text, key.getStringBuffer(c.name, buffer, sizeof buffer));
  }
  key.setString("null", nullptr);
  // A null pointer is stored as an empty string, whose single byte is the terminating zero. The
  // value is last in the list both by name and by order of insertion.
  EXPECT_EQ(1u, key.enumValues().back().size);
}

}  // namespace
