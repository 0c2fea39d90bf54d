/*
 * Runs registration scripts against HKEY_CLASSES_ROOT and reads the resulting keys back. Most
 * scripts go through one helper that supplies the MODULE replacement and says whether to register
 * or remove; the other helpers then look at keys, default values and named values. The tests cover
 * a class registered, removed and registered over leftovers, scripts that are refused, replacement
 * text that looks like script, and a script stored as a module resource.
 */
#include "platform/com/runtime/registrar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

// The keys of one control class as the libraries register them (ATL-style script).
constexpr char16_t kControlScript[] =
    uR"(HKCR
{
	Herald.KVEventCtrl.1 = s 'KVEventCtrl Class'
	{
		CLSID = s '{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}'
		'Insertable'
	}
	Herald.KVEventCtrl = s 'KVEventCtrl Class'
	{
		CLSID = s '{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}'
		CurVer = s 'Herald.KVEventCtrl.1'
	}
	NoRemove CLSID
	{
		ForceRemove {3B9CC76B-AB2A-4C52-A5AA-E217B047671D} = s 'KVEventCtrl Class'
		{
			ProgID = s 'Herald.KVEventCtrl.1'
			VersionIndependentProgID = s 'Herald.KVEventCtrl'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			ForceRemove 'Control'
			ForceRemove 'Insertable'
			ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 101'
			'MiscStatus' = s '0'
			{
				'1' = s '132497'
			}
			'TypeLib' = s '{8AC6B280-C4C3-44D1-8DC4-5C161851CC33}'
			'Version' = s '1.0'
		}
	}
})";

// Must hold the same class id as the script above, since the checks build their paths from it.
constexpr char16_t kClassKey[] = u"CLSID\\{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}";

class RegistrarTest : public ComTest {
 protected:
  // Opens the key without reading it, so a key that has no default value still counts as present.
  static bool exists(const std::u16string& path) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Reads the default value of a key. An empty optional does not show whether the key is there, so
  // the tests pair it with exists.
  static std::optional<std::u16string> text(const std::u16string& path) {
    return kvcom::readRegistryText(HKEY_CLASSES_ROOT, path);
  }
  // Returns a named REG_SZ value, or a marker that tells a missing key from a missing value, so a
  // failed comparison shows the reason. A value of another type, or one too long for the buffer,
  // also gives the second marker.
  static std::u16string namedText(const std::u16string& path, const char16_t* name) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    char16_t data[256] = {};
    // The size is in bytes and holds one element back: 512 - 2 = 510. The last unit stays zero and
    // ends the text even when the stored value has no terminator.
    DWORD size = sizeof data - sizeof data[0];
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(data) : u"<no value>";
  }
  // The replacement is named without percent signs; a script writes it as %MODULE%.
  static HRESULT run(const char16_t* script, BOOL registering, const char16_t* module = u"/opt/kv/libHerald.so") {
    const kvcom::RegistrarReplacement replacements[] = {{u"MODULE", module}};
    return kvcom::runRegistrarScript(script, replacements, registering);
  }
};

TEST_F(RegistrarTest, WritesTheClassKeysAndRemovesAllButClsid) {
  // A neighbour below CLSID, which the script marks NoRemove. It must outlive the removal of the
  // class.
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\{OTHER}", u"another class"));
  ASSERT_EQ(S_OK, run(kControlScript, TRUE));
  const std::u16string key = kClassKey;
  const struct {
    std::u16string path;
    const char16_t* value;
  } expected[] = {{u"Herald.KVEventCtrl.1", u"KVEventCtrl Class"},
                  {u"Herald.KVEventCtrl.1\\CLSID", u"{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}"},
                  {u"Herald.KVEventCtrl", u"KVEventCtrl Class"},
                  {u"Herald.KVEventCtrl\\CurVer", u"Herald.KVEventCtrl.1"},
                  {key, u"KVEventCtrl Class"},
                  {key + u"\\ProgID", u"Herald.KVEventCtrl.1"},
                  {key + u"\\VersionIndependentProgID", u"Herald.KVEventCtrl"},
                  {key + u"\\InprocServer32", u"/opt/kv/libHerald.so"},
                  {key + u"\\ToolboxBitmap32", u"/opt/kv/libHerald.so, 101"},
                  {key + u"\\MiscStatus", u"0"},
                  {key + u"\\MiscStatus\\1", u"132497"},
                  {key + u"\\TypeLib", u"{8AC6B280-C4C3-44D1-8DC4-5C161851CC33}"},
                  {key + u"\\Version", u"1.0"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(kvcom::toUtf8(e.path));
    EXPECT_EQ(std::optional<std::u16string>(e.value), text(e.path));
  }
  // The script gives these keys no value, so they must exist while their default value is absent
  // rather than an empty text.
  for (const char16_t* empty : {u"\\Programmable", u"\\Control", u"\\Insertable"}) {
    EXPECT_TRUE(exists(key + empty));
    EXPECT_EQ(std::nullopt, text(key + empty)) << "no default value";
  }
  // The script has Insertable twice; this is the one below the versioned name, not the one below
  // the class key.
  EXPECT_TRUE(exists(u"Herald.KVEventCtrl.1\\Insertable"));
  EXPECT_EQ(u"Apartment", namedText(key + u"\\InprocServer32", u"ThreadingModel"));

  ASSERT_EQ(S_OK, run(kControlScript, FALSE));
  // The two name keys carry no mark in the script and the class key carries ForceRemove; removal
  // takes all three with their subkeys.
  for (const char16_t* gone : {u"Herald.KVEventCtrl.1", u"Herald.KVEventCtrl", kClassKey}) EXPECT_FALSE(exists(gone));
  EXPECT_TRUE(exists(u"CLSID"));
  EXPECT_EQ(std::optional<std::u16string>(u"another class"), text(u"CLSID\\{OTHER}"));
  EXPECT_EQ(S_OK, run(kControlScript, FALSE)) << "nothing left to remove is no failure";
}

TEST_F(RegistrarTest, RegisteringAgainRewritesTheClassKeyWhole) {
  ASSERT_EQ(S_OK, run(kControlScript, TRUE));
  const std::u16string key = kClassKey;
  // One stale key lies directly below the class key and the other below Control, which the script
  // writes again. ForceRemove has to clear the old subtree before the new keys are written, or
  // both would survive the second run.
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, key + u"\\Stale", u"left over"));
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, key + u"\\Control\\Stale", u"left over"));
  ASSERT_EQ(S_OK, run(kControlScript, TRUE, u"/opt/kv/new/libHerald.so"));
  EXPECT_FALSE(exists(key + u"\\Stale"));
  EXPECT_FALSE(exists(key + u"\\Control\\Stale"));
  EXPECT_EQ(std::optional<std::u16string>(u"/opt/kv/new/libHerald.so"), text(key + u"\\InprocServer32"));
  // The name keys are not marked ForceRemove; registering again must still leave them with the
  // right values.
  EXPECT_EQ(std::optional<std::u16string>(u"Herald.KVEventCtrl.1"), text(u"Herald.KVEventCtrl\\CurVer"));
  ASSERT_EQ(S_OK, run(kControlScript, FALSE));
}

TEST_F(RegistrarTest, ARejectedScriptWritesNothing) {
  const char16_t* const scripts[] = {
      u"HKCR { A = s 'x' ",                     // unbalanced
      u"HKXX { A = s 'x' }",                    // unknown root
      u"HKCR { A = s 'x }",                     // unterminated quote
      u"HKCR { A = s '%NOTGIVEN%' }",           // no replacement
      u"HKCR { A = d 'twelve' }",               // not a number
      u"HKCR { A = q 'x' }",                    // unknown type
      u"HKCR { A = b '0G' }",                   // not hexadecimal
      u"HKCR { Written = s 'x' } HKCR { B = ",  // an error late in the script
  };
  for (const char16_t* script : scripts) {
    SCOPED_TRACE(kvcom::toUtf8(script));
    EXPECT_EQ(DISP_E_EXCEPTION, run(script, TRUE));
  }
  // The first seven scripts try to write A. Written stands in a complete block before the error of
  // the last one, so its absence shows that a late error leaves no earlier key behind.
  EXPECT_FALSE(exists(u"A"));
  EXPECT_FALSE(exists(u"Written"));
}

TEST_F(RegistrarTest, AReplacementNeverChangesTheScript) {
  // The module text contains a quote, a brace and something that reads like another key. It must
  // end up whole in the value of Path, so it cannot be pasted in before the script is parsed. In
  // the script itself a doubled quote stands for one quote.
  ASSERT_EQ(S_OK, run(u"HKCR { Path = s '%MODULE%' { val Name = s 'it''s' } }", TRUE, u"/tmp/x' } Injected = s 'y"));
  EXPECT_EQ(std::optional<std::u16string>(u"/tmp/x' } Injected = s 'y"), text(u"Path"));
  EXPECT_EQ(u"it's", namedText(u"Path", u"Name"));
  EXPECT_FALSE(exists(u"Injected"));
  // Delete acts in a registering run too, and takes the key with its named value.
  ASSERT_EQ(S_OK, run(u"HKCR { Delete Path }", TRUE));
  EXPECT_FALSE(exists(u"Path"));
}

TEST_F(RegistrarTest, RunsTheRegistryResourceOfAModuleWithItsPath) {
  const HMODULE module = LoadLibraryA(KV_COM_TEST_SERVER);
  ASSERT_NE(0u, module);
  constexpr char kScript[] = "HKCR { KvTest.Module = s '%MODULE%' }";
  // Subtracting 1 leaves the terminating zero out of the resource, so the text ends only by its
  // given size. It is 8-bit text, unlike the char16_t scripts of the other tests.
  const KvResourceEntry resources[] = {{"REGISTRY", MAKEINTRESOURCEA(102), kScript, sizeof kScript - 1}};
  ASSERT_EQ(TRUE, kvRegisterModuleResources(module, resources, 1));
  EXPECT_EQ(S_OK, kvcom::UpdateRegistryFromResource(module, 102, TRUE));
  char path[4096] = {};
  GetModuleFileNameA(module, path, sizeof path);
  // No replacement is passed in this test: MODULE has to become the path that the module handle
  // itself reports.
  EXPECT_EQ(std::optional<std::u16string>(kvcom::fromUtf8(path)), text(u"KvTest.Module"));
  EXPECT_EQ(S_OK, kvcom::UpdateRegistryFromResource(module, 102, FALSE));
  EXPECT_FALSE(exists(u"KvTest.Module"));
  // Only resource 102 was registered, so 103 is not found and the Win32 error comes back wrapped
  // in an HRESULT.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), kvcom::UpdateRegistryFromResource(module, 103, TRUE));
  FreeLibrary(module);
}

}  // namespace
