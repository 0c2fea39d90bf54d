// syncLightRegistry_test.cpp - the light SOFTWARE tree loaded from and saved to "software.reg".
#include "kvapi/kvutils/jlightregistry/syncLightRegistry.h"

#include <filesystem>

#include "tests/kvapi/kvutils/jlightregistry/RegistryTextTest.h"

namespace {

// Runs syncLightRegistry in both directions against WINNT\software.reg on the test drive: true
// loads the light SOFTWARE tree from the file, false saves the tree to it. SetUp creates the
// directory but no file, so each test decides what a load finds. The tests tell apart three states
// that can differ: the tree, the file, and key objects opened before a reload.
class SyncLightRegistryTest : public RegistryTextTest {
 protected:
  void SetUp() override {
    RegistryTextTest::SetUp();
    std::filesystem::create_directories(driveC() / "WINNT");
  }
  std::filesystem::path file() const { return driveC() / "WINNT" / "software.reg"; }
};

// Queue stands before Name here, while a save lists Name first. A file that was really rewritten
// therefore differs from this text in more than the number.
constexpr char kStored[] =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane]\n\"Queue\"=dword:00000010\n"
    "\"Name\"=\"Grüße\"\n\n";

TEST_F(SyncLightRegistryTest, LoadsThenSavesTheTree) {
  writeFile(file(), kStored);
  JLightRegistryKey stale;
  stale.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Stale", KEY_ALL_ACCESS);
  syncLightRegistry(true);
  JLightRegistryKey key;
  EXPECT_FALSE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Stale", KEY_READ, true)) << "the load replaces SOFTWARE";
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", KEY_READ, true));
  EXPECT_EQ(16u, key.getDWORD("Queue"));
  EXPECT_EQ("Grüße", key.getString("Name"));

  key.setDWORD("Queue", 32);
  syncLightRegistry(false);
  EXPECT_EQ(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane]\n\"Name\"=\"Grüße\"\n"
      "\"Queue\"=dword:00000020\n\n",
      readFile(file()));
  // This change is not saved, so the reload must bring back 32 from the file.
  key.setDWORD("Queue", 64);
  syncLightRegistry(true);
  EXPECT_EQ(64u, key.getDWORD("Queue")) << "the key still refers to the node the reload deleted";
  ASSERT_TRUE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", KEY_READ, true));
  EXPECT_EQ(32u, key.getDWORD("Queue"));
}

TEST_F(SyncLightRegistryTest, AFailedSaveKeepsTheFile) {
  writeFile(file(), kStored);
  syncLightRegistry(true);
  // The value that cannot be written sits first in the exported key itself, then two levels
  // beneath it, where the export fails only after other keys have been written. The file must stay
  // as it was both times.
  for (const char* path : {"SOFTWARE", "SOFTWARE\\Korvane\\Deep"}) {
    SCOPED_TRACE(path);
    JLightRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
    key.setQWORD("q", 1);
    EXPECT_NE("", errorTextOf([] { syncLightRegistry(false); }));
    EXPECT_EQ(kStored, readFile(file()));
    // Removed so that the next round fails because of the deeper key alone.
    key.deleteValue("q");
  }
}

TEST_F(SyncLightRegistryTest, AMissingFileLeavesNoSoftwareKey) {
  JLightRegistryKey key;
  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old", KEY_ALL_ACCESS);
  // The first call loads and the second saves. The failed load has already removed the old tree,
  // so the save finds no SOFTWARE key to export and fails as well.
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(sysErrorOf([&] { syncLightRegistry(call == 0); }) != nullptr) << "call " << call;
    EXPECT_FALSE(key.open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, true));
  }
}

}  // namespace
