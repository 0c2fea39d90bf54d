// ComTest.h - the fixture of the run-time tests: a fresh registry directory per test, the thread
// in a single-threaded apartment, and a check at the end that every object was released (the
// counting fakes, the layer's own objects, the test server's objects).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/apartment.h"
#include "platform/com/runtime/test_hooks.h"
#include "platform/registry/test_hooks.h"
#include "tests/platform/com/runtime/CountingObject.h"

class ComTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && registryDir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("com_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) registryDir = candidate;
    }
    ASSERT_FALSE(registryDir.empty());
    kvtest::resetRegistry(registryDir.string());
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    countingBefore = TestObjectCount::alive;
    layerObjectsBefore = kvtest::liveComObjectCount();
  }

  void TearDown() override {
    EXPECT_EQ(countingBefore, TestObjectCount::alive) << "a test object was not released";
    EXPECT_EQ(layerObjectsBefore, kvtest::liveComObjectCount()) << "a layer object was not released";
    CoFreeUnusedLibraries();
    EXPECT_EQ(0u, kvtest::loadedInprocServerCount()) << "a server object or lock was not released";
    CoUninitialize();
    kvtest::resetRegistry(registryDir.string());
    std::filesystem::remove_all(registryDir);
  }

 private:
  std::filesystem::path registryDir;
  int countingBefore = 0;
  size_t layerObjectsBefore = 0;
};
