// ControlTest.h - the fixture of the framework's tests: a fresh registry directory per test, the
// thread in a single-threaded apartment, the test control's type library known, and a check at
// the end that every object of the run time (type libraries, error objects, enumerators,
// proxies) was released.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/apartment.h"
#include "platform/com/runtime/test_hooks.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/registry/test_hooks.h"
#include "tests/common/testcontrol/TestControl.h"

class ControlTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && registryDir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("ctl_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) registryDir = candidate;
    }
    ASSERT_FALSE(registryDir.empty());
    kvtest::resetRegistry(registryDir.string());
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestControlLibrary));
    layerObjectsBefore = kvtest::liveComObjectCount();
  }

  void TearDown() override {
    EXPECT_EQ(layerObjectsBefore, kvtest::liveComObjectCount()) << "a layer object was not released";
    kvcom::RevokeTypeLibTable(kTestControlLibrary);
    CoFreeUnusedLibraries();
    CoUninitialize();
    kvtest::resetRegistry(registryDir.string());
    std::filesystem::remove_all(registryDir);
  }

  // A new test control in this process, as its IDispatch.
  static IDispatch* createControl() {
    IDispatch* control = nullptr;
    EXPECT_EQ(S_OK, CTestControl::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)));
    return control;
  }

 private:
  std::filesystem::path registryDir;
  size_t layerObjectsBefore = 0;
};
