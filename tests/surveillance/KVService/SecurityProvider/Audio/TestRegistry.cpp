// TestRegistry.cpp - the tests of this binary read and write a registry in a directory of their
// own, never the user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry/test_hooks.h"
#include "platform/win32.h"

namespace {

class TestRegistry : public testing::Environment {
 public:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kv-sharedmike-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
  }
  void TearDown() override {
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
  }

 private:
  std::filesystem::path dir;
};

[[maybe_unused]] testing::Environment* const kTestRegistry = testing::AddGlobalTestEnvironment(new TestRegistry);

}  // namespace
