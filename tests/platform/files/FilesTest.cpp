// FilesTest.cpp - the per-test directory, registry store and KV_ROOT, and the file helpers.
#include "tests/platform/files/FilesTest.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/files/name_text.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"

// tempDir must be set before anything else here, since the registry store and KV_ROOT both lie
// under it.
void FilesTest::SetUp() {
  KernelTest::SetUp();
  tempDir = scratchDirectoryIn(std::filesystem::temp_directory_path());
  ASSERT_FALSE(tempDir.empty());
  extraDir.clear();
  kvtest::resetRegistry((tempDir / "registry").string());
  rootVariable.emplace("KV_ROOT", (tempDir / "root").c_str());
}

// Undoes SetUp while the directory still exists: first the variable, then the registry, then the
// directories, and the base fixture last.
void FilesTest::TearDown() {
  rootVariable.reset();
  kvtest::resetRegistry((tempDir / "registry").string());
  std::filesystem::remove_all(tempDir);
  if (!extraDir.empty()) std::filesystem::remove_all(extraDir);
  KernelTest::TearDown();
}

std::filesystem::path FilesTest::scratchDirectoryIn(const std::filesystem::path& base) {
  std::error_code error;
  if (!std::filesystem::is_directory(base, error)) return {};
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("files_test_" + std::to_string(random()));
    // False without an error means that the name is taken, so another random one is tried, up to
    // 100 times.
    if (!std::filesystem::create_directory(candidate, error)) continue;
    // tempDir is still empty on SetUp's own call, which is how that directory stays out of
    // extraDir. extraDir holds one path, so a test may ask for one extra directory.
    if (!tempDir.empty()) extraDir = candidate;
    return candidate;
  }
  return {};
}

void FilesTest::setRoot(const char16_t* table, const char16_t* name, const std::filesystem::path& root) {
  std::u16string key = u"SYSTEM\\Platform\\";
  key += table;
  HKEY handle = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &handle, nullptr));
  const std::u16string text = wide(root);
  // The size is in bytes and includes the terminator: "/tmp" gives (4 + 1) * 2 = 10.
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * 2)));
  RegCloseKey(handle);
}

std::u16string FilesTest::wide(const std::filesystem::path& path) {
  std::u16string text;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(kvfiles::utf16FromUtf8(path.string(), &text));
  return text;
}

void FilesTest::writeFile(const std::filesystem::path& path, const std::string& content) {
  // The temporary stream closes at the end of the statement, so the content is in the file when
  // this returns.
  std::ofstream(path, std::ios::binary) << content;
}

std::string FilesTest::readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HANDLE FilesTest::open(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileW(wide(path).c_str(), access, share, nullptr, disposition, flags, 0);
}
