// FileSystemTest.h - the fixture of the file sockets' and file-system services' tests: a fresh
// directory per test holding the registry store and the KV_ROOT under which drive C: lives,
// every handle closed at the end, and the errors the services raise taken as values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/KernelTest.h"
#include "tests/support/ScopedEnv.h"

class FileSystemTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    std::mt19937_64 random{std::random_device{}()};
    tempDir = std::filesystem::temp_directory_path() / ("kvutils_files_" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(tempDir));
    kvtest::resetRegistry((tempDir / "registry").string());
    rootVariable.emplace("KV_ROOT", (tempDir / "root").c_str());
    std::filesystem::create_directories(tempDir / "work");
  }
  void TearDown() override {
    rootVariable.reset();
    kvtest::resetRegistry((tempDir / "registry").string());
    std::filesystem::remove_all(tempDir);
    KernelTest::TearDown();
  }

  // A Linux path in the test's own scratch folder.
  std::string path(const std::string& name) const { return (tempDir / "work" / name).string(); }
  // The Linux root of drive C:.
  std::filesystem::path driveC() const { return tempDir / "root" / "C"; }
  const std::filesystem::path& dir() const { return tempDir; }

  // Makes the drive `name` ("D:") or the share `name` ("srv\share") lead to `root`.
  static void setRoot(const char16_t* table, const char16_t* name, const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    std::u16string key = u"SYSTEM\\Platform\\";
    key += table;
    HKEY handle = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &handle, nullptr));
    const std::string text = root.string();
    const std::u16string wide(text.begin(), text.end());  // the test directories are ASCII
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                            static_cast<DWORD>((wide.size() + 1) * 2)));
    RegCloseKey(handle);
  }

  static void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path tempDir;
  std::optional<ScopedEnv> rootVariable;
};

// The JSysError that `call` raises (owned by the caller), or null when it raises nothing.
template <class Call>
std::unique_ptr<JSysError> sysErrorOf(Call call) {
  try {
    call();
  } catch (JError* error) {
    auto* sysError = dynamic_cast<JSysError*>(error);
    if (sysError == nullptr) delete error;
    return std::unique_ptr<JSysError>(sysError);
  }
  return nullptr;
}
