// AtmSocketTest.h - a started socket layer with an ATM address book of the test's own.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "kvapi/kvutils/jatm/JSVCAddr.h"
#include "platform/kernel/thread.h"
#include "platform/winsock/atm_test_hooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SocketTest.h"

// Points KV_REGISTRY_DIR at a fresh directory for each test, inside the base fixture's SetUp and
// TearDown.
class AtmSocketTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    // Shared by every test in the process: the second one in process 812 gets kv-atm-812-2.
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("kv-atm-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    store.emplace("KV_REGISTRY_DIR", dir.string().c_str());
  }
  void TearDown() override {
    // Teardown reverses SetUp: the network is reset while the variable's scope still holds, and
    // that scope ends before its directory is deleted.
    kvtest::resetAtmNetwork();
    store.reset();
    std::filesystem::remove_all(dir);
    SocketTest::TearDown();
  }

  // The address of `selector` on device 0.
  static JSVCAddr localAddress(uint8_t selector) {
    JSVCAddr address;
    address.setLocal();
    address.setSelector(selector);
    return address;
  }

  std::filesystem::path dir;
  // Optional because its value, the path in dir, is known only in SetUp.
  std::optional<ScopedEnv> store;
};
