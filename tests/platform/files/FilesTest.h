// FilesTest.h - the fixture of the file layer's tests: a fresh directory per test, holding the
// registry store and the KV_ROOT under which drive C: is seeded; every handle closed at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/fileapi.h"
#include "platform/kernel/base/lasterror.h"
#include "tests/support/KernelTest.h"
#include "tests/support/ScopedEnv.h"

// The bound on every wait of these tests.
inline constexpr int kBoundMs = 5000;

inline constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class FilesTest : public KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's own directory, and the Linux root of its drive C:.
  const std::filesystem::path& dir() const { return tempDir; }
  std::filesystem::path driveC() const { return tempDir / "root" / "C"; }

  // Makes `name` (in the registry's Drives or Shares table) lead to `root`.
  static void setRoot(const char16_t* table, const char16_t* name, const std::filesystem::path& root);

  static std::u16string wide(const std::filesystem::path& path);
  static void writeFile(const std::filesystem::path& path, const std::string& content);
  static std::string readFile(const std::filesystem::path& path);
  static HANDLE open(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0);

  // A fresh directory under `base` (removed at the end of the test), or empty when `base` is
  // not a directory.
  std::filesystem::path scratchDirectoryIn(const std::filesystem::path& base);

 private:
  std::filesystem::path tempDir;
  std::filesystem::path extraDir;
  std::optional<ScopedEnv> rootVariable;
};
