#include "tools/kvhost/LibraryRegistration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/thread.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace

// The libraries beside the program, then those of the installation's library folder, each folder
// sorted; other files and folders named like libraries are left out.
TEST(LibraryRegistration, LibrariesNearTheProgramAreItsFoldersSharedLibraries) {
  const fs::path root = fs::temp_directory_path() / ("kv-libraries-" + std::to_string(GetCurrentProcessId()));
  const fs::path bin = root / "bin";
  const fs::path installed = (bin / KV_LIBRARIES_FROM_PROGRAMS).lexically_normal();
  touch(bin / "kvhost");
  touch(bin / "libZ.so");
  touch(installed / "libB.so");
  touch(installed / "libA.so");
  touch(installed / "README.txt");
  fs::create_directories(installed / "folder.so");

  const std::vector<std::string> expected = {(bin / "libZ.so").string(), (installed / "libA.so").string(),
                                             (installed / "libB.so").string()};
  EXPECT_EQ(expected, librariesNear((bin / "kvhost").string()));
  EXPECT_EQ(std::vector<std::string>{}, librariesNear((root / "elsewhere" / "bin" / "kvhost").string()));
  fs::remove_all(root);
}
