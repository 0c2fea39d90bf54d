// registry_fixture.h - a fresh registry store directory for each test, and short forms of the
// registry calls the tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"

// Points the registry at a new temporary directory for the length of a test and deletes that
// directory afterwards. SetUp fills dir, which is empty until then, so a derived fixture runs this
// SetUp before its own work and this TearDown after it. The static helpers check the result of
// each call without ending the test: after a failure the test runs on with whatever handle or data
// came back. Keys that createKey and openKey return stay open until the test closes them.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The loop ends at the first directory it makes, or after 100 names. create_directory returns
    // false for a name that exists, so a directory left by another run is never taken over.
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("registry_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) dir = candidate;
    }
    // Leaves SetUp here, before the registry is pointed at an empty path.
    ASSERT_FALSE(dir.empty());
    kvtest::resetRegistry(dir.string());
  }
  void TearDown() override {
    kvtest::resetRegistry(dir.string());
    std::filesystem::remove_all(dir);
  }

  // Restarts the registry on the same directory: everything comes back from the files.
  void restart() { kvtest::resetRegistry(dir.string()); }
  std::filesystem::path hivePath(const char* root) const { return dir / (std::string(root) + ".reg"); }

  static HKEY createKey(HKEY parent, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                             &key, disposition));
    return key;
  }
  static HKEY openKey(HKEY parent, const char16_t* path) {
    HKEY key = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(parent, path, 0, KEY_READ, &key));
    return key;
  }
  static void setValue(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())));
  }
  // The UTF-16 bytes of `text`, with the terminating zero unless `terminated` is false.
  static std::vector<BYTE> textBytes(std::u16string_view text, bool terminated = true) {
    std::vector<BYTE> bytes;
    // Low byte first, then high byte: "A" (0x0041) becomes 41 00, and 41 00 00 00 with the
    // terminating zero.
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<BYTE>(unit));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    if (terminated) bytes.insert(bytes.end(), 2, 0);
    return bytes;
  }

  struct Value {
    LONG result;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The value read with a size query first, as callers do.
  static Value queryValue(HKEY key, const char16_t* name) {
    Value value{0, REG_NONE, {}};
    DWORD size = 0;
    value.result = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    // A missing value returns here with its error code and empty data.
    if (value.result != ERROR_SUCCESS) return value;
    value.data.resize(size);
    value.result = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
    return value;
  }
  // The names that RegEnumKeyExW, or with `values` RegEnumValueW, lists, in index order.
  static std::vector<std::u16string> enumNames(HKEY key, bool values) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
      char16_t name[1024];
      // Set anew for each index, because the call takes the buffer's capacity in this variable and
      // leaves the name's length in it.
      DWORD length = 1024;
      const LONG result = values ? RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                 : RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // Any failure ends the listing, but only ERROR_NO_MORE_ITEMS counts as its proper end.
      // Another code is reported, and the names found so far are still returned.
      if (result != ERROR_SUCCESS) {
        EXPECT_EQ(ERROR_NO_MORE_ITEMS, result);
        return names;
      }
      names.emplace_back(name, length);
    }
  }
  static std::vector<std::u16string> subKeyNames(HKEY key) { return enumNames(key, false); }
  static std::vector<std::u16string> valueNames(HKEY key) { return enumNames(key, true); }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void writeFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file on
    // return. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
  }

  std::filesystem::path dir;
};
