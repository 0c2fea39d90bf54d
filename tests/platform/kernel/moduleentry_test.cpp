/*
 * Loads small test libraries and checks that their entry functions run and that their resources
 * can be found. The libraries report attach and detach through the debugger output, so the
 * captured text shows both how often and in what order the calls came. The fixture empties that
 * capture before each test. Resources belong to a module handle: two libraries may use the same
 * ids, and unloading one removes its entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "tests/support/KernelTest.h"

namespace {

class ModuleEntryTest : public KernelTest {
 protected:
  // The echo is off while the test runs, so the libraries' reports are captured without being
  // printed.
  void SetUp() override {
    KernelTest::SetUp();
    kvtest::setDebugOutputEcho(false);
    kvtest::clearDebugOutput();
  }
  void TearDown() override {
    kvtest::setDebugOutputEcho(true);
    KernelTest::TearDown();
  }

  // Builds the line a library's entry writes, such as "attach Alpha 5" for handle 5.
  static std::string entryLine(const char* what, const char* name, HMODULE module) {
    return std::string(what) + " " + name + " " + std::to_string(module) + "\n";
  }
  // The string is built from the returned length, so a missing resource, with length 0, gives an
  // empty one.
  static std::u16string stringResource(HMODULE module, UINT id) {
    char16_t text[64] = {};
    const int length = LoadStringW(module, id, text, 64);
    return std::u16string(text, static_cast<size_t>(length));
  }
};

TEST_F(ModuleEntryTest, AttachesOnTheFirstLoadAndDetachesBeforeTheLastUnload) {
  const HMODULE module = LoadLibraryA(KV_ENTRY_MODULE_Alpha);
  ASSERT_NE(0u, module);
  EXPECT_EQ(module, LoadLibraryA(KV_ENTRY_MODULE_Alpha));
  EXPECT_EQ(entryLine("attach", "Alpha", module), kvtest::debugOutput()) << "one attach for two loads";
  EXPECT_EQ(TRUE, FreeLibrary(module));
  EXPECT_EQ(entryLine("attach", "Alpha", module), kvtest::debugOutput()) << "still loaded once";
  EXPECT_NE(0u, FindResourceA(module, MAKEINTRESOURCEA(100), RT_STRING));
  EXPECT_EQ(TRUE, FreeLibrary(module));
  EXPECT_EQ(entryLine("attach", "Alpha", module) + entryLine("detach", "Alpha", module), kvtest::debugOutput());
  // The module handle is already dead here; the lookup must fail cleanly and not find the old
  // entries.
  EXPECT_EQ(0u, FindResourceA(module, MAKEINTRESOURCEA(100), RT_STRING)) << "its resources went with it";
}

TEST_F(ModuleEntryTest, ARefusingAttachFailsTheLoad) {
  EXPECT_EQ(0u, LoadLibraryA(KV_ENTRY_MODULE_Refusing));
  EXPECT_EQ(ERROR_DLL_INIT_FAILED, GetLastError());
  const std::string output = kvtest::debugOutput();
  EXPECT_NE(std::string::npos, output.find("attach Refusing"));
  // The library is still told to detach after its attach has returned FALSE, so it can undo what
  // it began.
  EXPECT_NE(std::string::npos, output.find("detach Refusing"));
}

TEST_F(ModuleEntryTest, FindsResourcesByTypeAndNameAndModulesDoNotCollide) {
  const HMODULE alpha = LoadLibraryA(KV_ENTRY_MODULE_Alpha);
  const HMODULE beta = LoadLibraryA(KV_ENTRY_MODULE_Beta);
  ASSERT_NE(0u, alpha);
  ASSERT_NE(0u, beta);
  EXPECT_EQ(u"Alpha", stringResource(alpha, 100));
  EXPECT_EQ(u"Beta", stringResource(beta, 100));

  const HRSRC script = FindResourceA(beta, MAKEINTRESOURCEA(101), "registry");
  ASSERT_NE(0u, script) << "type names ignore case";
  // The resource is stored without a closing zero, so its length must come from SizeofResource.
  const std::string text(static_cast<const char*>(LockResource(LoadResource(beta, script))),
                         SizeofResource(beta, script));
  EXPECT_EQ("HKCR { Beta = s 'Module' }", text);
  // The script was found in beta, so alpha must not accept the handle although it has a resource
  // of the same type and id.
  EXPECT_EQ(nullptr, LoadResource(alpha, script)) << "a handle belongs to its module";
  EXPECT_EQ(ERROR_RESOURCE_DATA_NOT_FOUND, GetLastError());
  EXPECT_EQ(0u, SizeofResource(alpha, script));

  // 2 is the numeric value of RT_BITMAP, so the wide lookup finds what was registered under the
  // narrow constant.
  const HRSRC bitmap = FindResourceW(alpha, MAKEINTRESOURCEW(202), MAKEINTRESOURCEW(2));
  ASSERT_NE(0u, bitmap);
  EXPECT_EQ(6u, SizeofResource(alpha, bitmap));
  EXPECT_EQ('B', static_cast<const char*>(LoadResource(alpha, bitmap))[0]);

  // An unknown type is reported before an unknown name. The text "101" is a name and does not
  // match the numeric id 101.
  const struct {
    LPCSTR name;
    LPCSTR type;
    DWORD error;
  } missing[] = {{MAKEINTRESOURCEA(103), RT_DIALOG, ERROR_RESOURCE_TYPE_NOT_FOUND},
                 {MAKEINTRESOURCEA(102), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
                 {"101", "REGISTRY", ERROR_RESOURCE_NAME_NOT_FOUND}};
  for (const auto& c : missing) {
    EXPECT_EQ(0u, FindResourceA(alpha, c.name, c.type));
    EXPECT_EQ(c.error, GetLastError());
  }

  char narrow[4] = {};
  // Four bytes take 3 characters and the closing zero, so "Alpha" becomes "Alp".
  EXPECT_EQ(3, LoadStringA(alpha, 100, narrow, sizeof narrow)) << "cut to the buffer";
  EXPECT_STREQ("Alp", narrow);
  const char16_t* direct = nullptr;
  // With a size of 0 the call stores a pointer to the resource itself in place of copying. That
  // text has no closing zero, so the returned 5 is needed to read it, and it must be read before
  // the module is freed.
  EXPECT_EQ(5, LoadStringW(alpha, 100, reinterpret_cast<LPWSTR>(&direct), 0));
  EXPECT_EQ(u"Alpha", std::u16string(direct, 5));
  EXPECT_EQ(0, LoadStringA(alpha, 999, narrow, sizeof narrow));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
  FreeLibrary(alpha);
  FreeLibrary(beta);
}

}  // namespace
