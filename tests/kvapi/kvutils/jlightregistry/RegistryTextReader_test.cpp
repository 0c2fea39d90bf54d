// RegistryTextReader_test.cpp - registry text import: the forms it reads, and the lines it rejects
// without changing what is stored.
#include "kvapi/kvutils/jlightregistry/RegistryTextReader.h"

#include "tests/kvapi/kvutils/jlightregistry/RegistryTextTest.h"

namespace {

// Feeds registry text to importRegistryText and then looks at what ended up in the registry. The
// typed tests run once with the system keys and once with the light keys, so both classes must
// give the same result; the two tests at the end cover what differs between them. The usual path
// is importText, which writes the text to a file and returns the raised error as a string,
// followed by opening the key again or by dumpTop. An empty string from importText means success,
// and "(none)" from dumpTop means that the key does not exist.
constexpr char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n";

// A typed suite needs a class template, but the fixture does not depend on the key class. Key is
// therefore dropped here, and each typed test passes TypeParam on to the fixture's member
// templates itself.
template <class Key>
using RegistryTextReaderTest = RegistryTextTest;
TYPED_TEST_SUITE(RegistryTextReaderTest, RegistryKeyClasses);

TYPED_TEST(RegistryTextReaderTest, ReadsEveryValueForm) {
  using Key = TypeParam;
  // Two lines in this text must leave no trace: "before" precedes the first key line, and "last"
  // has no line end.
  const std::string text = std::string("REGEDIT4\r\n\r\n; a comment\n\"before\"=\"ignored\"\n") + kKeyLine +
                           "\"d8\"=dword:0000001F\n"
                           "\"d2\"=dword:1f trailing text\n"
                           "@=dword:2\n"
                           "plain name=dword:3\n"
                           "\"spaced\" \t =\"x\"\n"
                           "\"h\"=hex:01,ff,10\n"
                           "\"h0\"=hex:\n"
                           "\"s\"=\"C:\\dir\\\"q\\\"\"\n"
                           "\"open\"=\"no closing quote\n"
                           "\"\"=\"default\"\r\n"
                           "\"replaced\"=\"first\"\n"
                           "\"replaced\"=dword:7\n"
                           "\"last\"=\"no line end\"";
  EXPECT_EQ("", this->template importText<Key>(text));
  Key key;
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS, true));
  EXPECT_EQ(31u, key.getDWORD("d8"));
  // The hexadecimal digits end at the first other character, so 1f followed by text is still 31,
  // and eight digits are not required.
  EXPECT_EQ(31u, key.getDWORD("d2"));
  // "@" is an ordinary value name here; the default value is the one written with an empty quoted
  // name.
  EXPECT_EQ(2u, key.getDWORD("@"));
  EXPECT_EQ(3u, key.getDWORD("plain name"));
  EXPECT_EQ("x", key.getString("spaced"));
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0xFF, 0x10}), key.getBinary("h"));
  EXPECT_EQ(std::vector<uint8_t>{}, key.getBinary("h0"));
  // Only the outer quotes are removed. Backslashes and inner quotes stay as they stand, because
  // the text form has no escapes.
  EXPECT_EQ("C:\\dir\\\"q\\\"", key.getString("s"));
  EXPECT_EQ("no closing quote", key.getString("open"));
  EXPECT_EQ("default", key.getString(""));
  EXPECT_EQ(7u, key.getDWORD("replaced"));
  std::string unused;
  EXPECT_FALSE(key.getString("before", unused));
  EXPECT_FALSE(key.getString("last", unused));
  // Eleven names remain: "replaced" counts once, with its second line overriding both type and
  // data, and "before" and "last" are absent.
  EXPECT_EQ(11u, key.enumValues().size());
}

TYPED_TEST(RegistryTextReaderTest, RejectsMalformedLinesAndChangesNothingStored) {
  using Key = TypeParam;
  // Each line is imported between a valid key line and a valid value line. Errors about value
  // lines quote the line with its line end, those about key lines quote the path without the
  // opening bracket. A blank before = is accepted elsewhere, but one after it is not, and a
  // trailing backslash does not continue a hex value.
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"\"unterminated=1", "missing quote for \"unterminated=1\n"},
      {"\"keep\" \"new\"", "missing = for \"keep\" \"new\"\n"},
      {"   ", "missing = for    \n"},
      {"  00,01", "missing = for   00,01\n"},
      {"\"keep\"=dword:", "unknown key format at \"keep\"=dword:\n"},
      {"\"keep\"= \"new\"", "unknown key format at \"keep\"= \"new\"\n"},
      {"\"keep\"=hex(2):41,00", "unknown key format at \"keep\"=hex(2):41,00\n"},
      {"\"keep\"=-", "unknown key format at \"keep\"=-\n"},
      {"\"keep\"=hex:01,02,\\", "unknown key format at \"keep\"=hex:01,02,\\\n"},
      {"\"keep\"=hex:01,,02", "unknown key format at \"keep\"=hex:01,,02\n"},
      {"\"keep\"=1234", "unknown key format at \"keep\"=1234\n"},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\New] ", "missing ] at HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\New] "},
      {"[", "missing ] at "},
      {"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\New]", "unknown root key in -HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\New"},
      {"[HKEY_NOWHERE\\New]", "unknown root key in HKEY_NOWHERE\\New"},
  };
  {
    Key top;
    this->createTop(top);
    top.setString("keep", "old");
    top.setDWORD("n", 5);
  }
  const std::string before = this->template dumpTop<Key>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The "after" line is well formed, so an unchanged dump also shows that the import stops at
    // the first bad line instead of going on behind it.
    EXPECT_EQ(c.error, this->template importText<Key>(std::string(kKeyLine) + c.line + "\n\"after\"=\"x\"\n"));
    EXPECT_EQ(before, this->template dumpTop<Key>());
  }
}

TYPED_TEST(RegistryTextReaderTest, InputWithoutKeysCreatesNothing) {
  using Key = TypeParam;
  // The last text is a complete key line except for its line end, and without that it creates no
  // key.
  for (const char* text : {"", "REGEDIT4\n\n\n", "\"v\"=dword:1\n; [HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ("", this->template importText<Key>(text));
    EXPECT_EQ("(none)", this->template dumpTop<Key>());
  }
}

TYPED_TEST(RegistryTextReaderTest, SkipsAnHttpResponseHeader) {
  using Key = TypeParam;
  // The bracketed line within the header would create a key if the header were parsed as registry
  // text. Reading starts behind the empty line that ends the header.
  EXPECT_EQ("", this->template importText<Key>(std::string("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Header]\r\n\r\n") +
                                               "REGEDIT4\n\n" + kKeyLine + "\"v\"=dword:9\n"));
  Key key;
  EXPECT_FALSE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Header", KEY_ALL_ACCESS, true));
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS, true));
  EXPECT_EQ(9u, key.getDWORD("v"));
}

TYPED_TEST(RegistryTextReaderTest, ReplacesTheFirstKeysPathByTheNewPrefix) {
  using Key = TypeParam;
  // The first key's path, ending in A, becomes the prefix to replace. The comparison is by
  // characters and not by path parts, so AB also matches and turns into TB, while B does not match
  // and ends the import.
  const std::string text =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=dword:1\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\X]\n\"v\"=dword:2\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\AB]\n\"v\"=dword:3\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n\"v\"=dword:4\n";
  EXPECT_EQ("bad prefix in HKEY_LOCAL_MACHINE\\SOFTWARE\\B",
            this->template importText<Key>(text, "HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
  const struct {
    const char* path;
    uint32_t number;
  } landed[] = {{"SOFTWARE\\T", 1}, {"SOFTWARE\\T\\X", 2}, {"SOFTWARE\\TB", 3}};
  // The keys ahead of the bad one stay imported; an error does not undo them.
  for (const auto& l : landed) {
    SCOPED_TRACE(l.path);
    Key key;
    ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, l.path, KEY_ALL_ACCESS, true));
    EXPECT_EQ(l.number, key.getDWORD("v"));
  }
  for (const char* path : {"SOFTWARE\\A", "SOFTWARE\\B"}) {
    Key key;
    EXPECT_FALSE(key.open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, true)) << path;
  }
}

TEST_F(RegistryTextTest, KeyErrorsOfTheKeyClassPassThrough) {
  EXPECT_EQ("Light key only support HKEY_LOCAL_MACHINE",
            importText<JLightRegistryKey>("[HKEY_CLASSES_ROOT\\CLSID]\n\"v\"=dword:1\n"));
}

TEST_F(RegistryTextTest, OtherRootsAreCreatedThroughTheSystemKeys) {
  // Neither Software\T nor its subkey is created beforehand, so the import has to create the whole
  // path.
  EXPECT_EQ("", importText<JSystemRegistryKey>("[HKEY_CURRENT_USER\\Software\\T\\Deep]\n\"v\"=dword:1\n"
                                               "[HKEY_USERS\\.DEFAULT\\T]\n\"v\"=dword:2\n"));
  JSystemRegistryKey key;
  ASSERT_TRUE(key.open(HKEY_CURRENT_USER, "Software\\T\\Deep", KEY_READ, true));
  EXPECT_EQ(1u, key.getDWORD("v"));
  ASSERT_TRUE(key.open(HKEY_USERS, ".DEFAULT\\T", KEY_READ, true));
  EXPECT_EQ(2u, key.getDWORD("v"));
}

}  // namespace
