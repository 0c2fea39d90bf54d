// The shell link object: a shortcut (a symbolic link) loaded through IPersistFile, resolved and
// read back as its target path; anything that is not a shortcut fails to load.
#include "platform/com/runtime/shlobj.h"

#include <filesystem>
#include <fstream>

#include "platform/com/base/Utf8.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and one shell link object seen through two interfaces: file loads
// a shortcut, and link resolves it and returns the target.
class ShellLinkTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    folder =
        fs::temp_directory_path() / ("shelllink_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&link)));
    ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  }
  // Also runs when an ASSERT in SetUp has failed, so either pointer may still be null.
  void TearDown() override {
    if (file != nullptr) file->Release();
    if (link != nullptr) link->Release();
    fs::remove_all(folder);
    ComTest::TearDown();
  }

  std::u16string wide(const fs::path& path) { return kvcom::fromUtf8(path.string()); }
  std::u16string target() {
    char16_t path[260] = {};
    EXPECT_EQ(S_OK, link->GetPath(path, 260, nullptr, SLGP_SHORTPATH));
    return path;
  }

  fs::path folder;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
};

TEST_F(ShellLinkTest, ResolvesAbsoluteAndRelativeTargets) {
  std::ofstream(folder / "a.asf") << "x";
  fs::create_symlink(folder / "a.asf", folder / "absolute.lnk");
  // This link stores just the file name, which must be taken relative to the link's folder and not
  // to the working directory.
  fs::create_symlink("a.asf", folder / "relative.lnk");
  for (const char* name : {"absolute.lnk", "relative.lnk"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(S_OK, file->Load(wide(folder / name).c_str(), 0));
    EXPECT_EQ(S_OK, link->Resolve(0, 0));
    EXPECT_EQ(wide(folder / "a.asf"), target());
  }
}

TEST_F(ShellLinkTest, MissingTargetLoadsButDoesNotResolve) {
  // A symbolic link can be made without its target, and gone.asf is never created. Loading has to
  // accept the link, so the missing file shows only in Resolve.
  fs::create_symlink(folder / "gone.asf", folder / "dangling.lnk");
  ASSERT_EQ(S_OK, file->Load(wide(folder / "dangling.lnk").c_str(), 0));
  EXPECT_EQ(E_FAIL, link->Resolve(0, 0));
}

TEST_F(ShellLinkTest, PlainAndMissingFilesAreNotShortcuts) {
  std::ofstream(folder / "plain.lnk") << "not a link";
  EXPECT_EQ(E_FAIL, file->Load(wide(folder / "plain.lnk").c_str(), 0));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), file->Load(wide(folder / "none.lnk").c_str(), 0));
  // Neither load succeeded, so the object has no target to resolve or to return.
  EXPECT_EQ(E_FAIL, link->Resolve(0, 0));
  // Starts with a character in it, so the empty text below must have been written by GetPath.
  char16_t path[8] = {u'x'};
  EXPECT_EQ(S_FALSE, link->GetPath(path, 8, nullptr, SLGP_SHORTPATH));
  EXPECT_EQ(u"", std::u16string(path));
}

}  // namespace
