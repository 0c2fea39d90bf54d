// RegistryTextWriter_test.cpp - registry text export, and export then import through both key classes.
#include "kvapi/kvutils/jlightregistry/RegistryTextWriter.h"

#include <vector>

#include "tests/kvapi/kvutils/jlightregistry/RegistryTextTest.h"

namespace {

// Exports trees built through the key classes and compares the text, the raised error, or the tree
// that an import of that text gives back. The typed tests run for the system and the light keys,
// which must produce the same text. Most of them build their keys in an inner block, export
// through exportText, delete SOFTWARE\T and import again, so whatever is found afterwards can only
// come from the text. An export may fail and still leave usable text, which is why exportText
// returns the file's content and the error separately.
template <class Key>
using RegistryTextWriterTest = RegistryTextTest;
TYPED_TEST_SUITE(RegistryTextWriterTest, RegistryKeyClasses);

TYPED_TEST(RegistryTextWriterTest, ExportThenImportGivesTheSameTree) {
  using Key = TypeParam;
  // Names and texts hold the characters that have a meaning in the format: quotes, backslashes, =,
  // brackets and semicolons. They must survive without escapes, and a text ending in a backslash
  // must not swallow the closing quote.
  const struct {
    const char* name;
    const char* text;
  } strings[] = {{"", "default value"},
                 {"ascii", "plain"},
                 {"Grüße", "Köln – 東京 😀"},
                 {"path", "C:\\dir\\sub\\"},
                 {"quotes", "say \"hi\" \\\"esc\\\" \""},
                 {"back\\slash = and [bracket ;semi", "; = [x]"},
                 {"empty", ""}};
  const struct {
    const char* name;
    uint32_t number;
  } numbers[] = {{"zero", 0}, {"max", 0xFFFFFFFFu}, {"some", 0x1F}};
  std::vector<uint8_t> longBytes(6000);
  // The bytes start 3, 10, 17, written as 03,0a,11, and the cast wraps them at 256.
  for (size_t i = 0; i < longBytes.size(); ++i) longBytes[i] = static_cast<uint8_t>(i * 7 + 3);
  // The position becomes the value name, so the 6000 bytes are stored as bin3.
  const std::vector<uint8_t> binaries[] = {{}, {0}, {0x01, 0xFF, 0x10}, longBytes};
  {
    Key top;
    this->createTop(top);
    for (const auto& s : strings) top.setString(s.name, s.text);
    for (const auto& n : numbers) top.setDWORD(n.name, n.number);
    int index = 0;
    for (const auto& bytes : binaries)
      top.setBinary(("bin" + std::to_string(index++)).c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The first path has several levels, so its parent keys are created on the way and must be
    // exported as keys without values.
    for (const char* path : {"Ünïcode 東京\\Deep\\Deeper", "Empty", "with space;and=signs"}) {
      Key sub;
      sub.create(top, path, KEY_ALL_ACCESS);
      sub.setString("where", path);
    }
  }
  const std::string before = this->template dumpTop<Key>();
  const std::string text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T");
  EXPECT_NE(std::string::npos, text.find("\"bin3\"=hex:03,0a,11,")) << "long binary values stay on one line";
  // Without this deletion the import would write over the old tree, and values missing from the
  // text would go unnoticed.
  Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T");
  ASSERT_EQ("(none)", this->template dumpTop<Key>());

  EXPECT_EQ("", this->template importText<Key>(text));
  EXPECT_EQ(before, this->template dumpTop<Key>());
}

TYPED_TEST(RegistryTextWriterTest, WritesTheTextForm) {
  using Key = TypeParam;
  {
    Key top;
    this->createTop(top);
    top.setString("", "default");
    const uint8_t bytes[] = {0x01, 0xFF, 0x10};
    top.setBinary("bin", bytes, 3);
    top.setBinary("empty", nullptr, 0);
    top.setDWORD("n", 31);
    top.setString("s", "Grüße");
    Key sub;
    sub.create(top, "a\\deep", KEY_ALL_ACCESS);
    sub.create(top, "b", KEY_ALL_ACCESS);
  }
  // An empty line closes each key, even one without values, and a subkey follows its parent
  // directly, before the parent's next sibling. Numbers are padded to eight lower-case digits, so
  // 31 becomes 0000001f.
  const std::string expected =
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"\"=\"default\"\n\"bin\"=hex:01,ff,10\n\"empty\"=hex:\n"
      "\"n\"=dword:0000001f\n\"s\"=\"Grüße\"\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a]\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a\\deep]\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\b]\n\n";
  EXPECT_EQ(expected, this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
  // Two leading backslashes before the root name are accepted and do not show up in the written
  // key lines.
  EXPECT_EQ(expected, this->template exportText<Key>("\\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
}

// A value the format cannot hold stops the export of its key before its line begins, so what was
// written still reads back; beneath the exported key the siblings are written and the export then
// reports that it is incomplete.
TYPED_TEST(RegistryTextWriterTest, ValuesTheFormatCannotHoldAreNeverHalfWritten) {
  using Key = TypeParam;
  const uint64_t quad = 5;
  const struct {
    const char* name;
    uint32_t type;
    std::string data;
    const char* error;
  } cases[] = {
      {"quad", REG_QWORD, std::string(reinterpret_cast<const char*>(&quad), 8), "Unknown REG_TYPE.\n"},
      {"none", REG_NONE, "x", "Unknown REG_TYPE.\n"},
      {"quote\"inside", REG_BINARY, "x", "unwritable name or text in quote\"inside\n"},
      {"line\nbreak", REG_BINARY, "x", "unwritable name or text in line\nbreak\n"},
  };
  // The first two cases fail on the value's type, the last two on its name: a quote or a line
  // break there could not be read back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T");
    {
      // The same bad value goes into the top key and into its subkey "a", so that it can be met
      // first in the exported key and later beneath it. The key "lost" lies below the bad subkey,
      // "b" beside it.
      Key top, bad, sibling;
      this->createTop(top);
      top.setDWORD("a", 1);
      top.setValue(c.name, c.type, reinterpret_cast<const uint8_t*>(c.data.data()),
                   static_cast<uint32_t>(c.data.size()));
      bad.create(top, "a", KEY_ALL_ACCESS);
      bad.setDWORD("a", 2);
      bad.setValue(c.name, c.type, reinterpret_cast<const uint8_t*>(c.data.data()),
                   static_cast<uint32_t>(c.data.size()));
      Key lost;
      lost.create(bad, "lost", KEY_ALL_ACCESS);
      sibling.create(top, "b", KEY_ALL_ACCESS);
      sibling.setDWORD("v", 3);
    }
    std::string error;
    std::string text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T", &error);
    EXPECT_EQ(c.error, error);
    // The value "a" is listed before the bad one and is kept. Nothing follows it: no closing empty
    // line and no subkeys.
    EXPECT_EQ("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"a\"=dword:00000001\n", text);

    // An unaffected key exports without error even while its parent and its sibling cannot be
    // exported in full.
    text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\b", &error);
    ASSERT_EQ("", error);
    text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a", &error);
    EXPECT_EQ(c.error, error);

    Key top;
    top.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS, false);
    // With the top key's own bad value gone, the export gets as far as the subkeys, and only "a"
    // fails.
    top.deleteValue(c.name);
    text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T", &error);
    // A failure beneath the exported key is reported by the path that was asked for, no longer by
    // the text of the value's own error.
    EXPECT_EQ("incomplete export of HKEY_LOCAL_MACHINE\\SOFTWARE\\T", error);
    // The block of "a" breaks off without its empty line and "lost" is missing, but "b" is written
    // in full.
    EXPECT_EQ(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"a\"=dword:00000001\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a]\n\"a\"=dword:00000002\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\b]\n\"v\"=dword:00000003\n\n",
        text);
    Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T");
    // The next key line is enough to end the broken-off block, so the partial text imports without
    // error.
    EXPECT_EQ("", this->template importText<Key>(text));
  }
}

TYPED_TEST(RegistryTextWriterTest, StringListsAndExpandableStringsComeBackAsStrings) {
  using Key = TypeParam;
  // The system keys hold these types in UTF-16, the light keys in 8-bit text.
  const auto stored = [](std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
      if (std::is_same_v<Key, JSystemRegistryKey>) {
        // The low byte comes first: the letter a is stored as 61 00 for the system keys and as 61
        // for the light keys.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      } else {
        bytes += static_cast<char>(unit);  // the cases are ASCII
      }
    }
    return bytes;
  };
  // The list views carry explicit lengths because a view made from a plain literal ends at the
  // first zero, which is also why "e" is stored without a terminator. The list a, b"c is written
  // as "a","b"c" and read back as one string, since only the first and the last quote are removed.
  const struct {
    const char* name;
    uint32_t type;
    std::u16string_view units;
    const char* line;
    const char* imported;
  } cases[] = {
      {"e", REG_EXPAND_SZ, u"%SystemRoot%\\x\0", "\"e\"=\"%SystemRoot%\\x\"\n", "%SystemRoot%\\x"},
      {"m", REG_MULTI_SZ, std::u16string_view(u"a\0b\"c\0\0", 7), "\"m\"=\"a\",\"b\"c\"\n", "a\",\"b\"c"},
      {"m0", REG_MULTI_SZ, std::u16string_view(u"\0", 1), "\"m0\"=\"\"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Key top;
      this->createTop(top);
      const std::string bytes = stored(c.units);
      top.setValue(c.name, c.type, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    const std::string text = this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\T");
    EXPECT_NE(std::string::npos, text.find(c.line)) << text;
    Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T");
    EXPECT_EQ("", this->template importText<Key>(text));
    Key top;
    top.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS, false);
    EXPECT_EQ(c.imported, top.getString(c.name));
    // The type is not kept: what was exported as an expandable string or a list is an ordinary
    // string after the import. Position 0 is enough because the key holds one value per case.
    EXPECT_EQ(REG_SZ, top.enumValues().at(0).type);
    Key::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T");
  }
}

TYPED_TEST(RegistryTextWriterTest, PathErrors) {
  using Key = TypeParam;
  std::string error;
  this->template exportText<Key>("HKEY_NOWHERE\\SOFTWARE", &error);
  EXPECT_EQ("unknown root key", error);
  // The root is valid and only the key is missing. The test asks for some error without fixing its
  // text, which may differ between the key classes.
  this->template exportText<Key>("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", &error);
  EXPECT_NE("", error);
}

}  // namespace
