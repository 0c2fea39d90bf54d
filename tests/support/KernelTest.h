// KernelTest.h - the fixture of the kernel tests: each test closes every handle it opens and
// leaves the clock at real time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/kernel/handles.h"
#include "platform/kernel/test_hooks.h"

// Closes its handle at the end of the scope.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h = 0) : h(h) {}
  ~OwnedHandle() {
    if (h != 0) CloseHandle(h);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  operator HANDLE() const { return h; }
  // Gives up the handle (for a test that closes it itself).
  HANDLE release() {
    const HANDLE released = h;
    h = 0;
    return released;
  }

 private:
  HANDLE h;
};

class KernelTest : public testing::Test {
 protected:
  void SetUp() override { handlesBefore = kvtest::openHandleCount(); }
  void TearDown() override {
    kvtest::setTimeScale(1);
    EXPECT_EQ(handlesBefore, kvtest::openHandleCount()) << "a handle was left open";
  }

 private:
  size_t handlesBefore = 0;
};
