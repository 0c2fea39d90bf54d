/*
 * Checks module handles on a real system: the path of the running executable, and loading, looking
 * up and releasing a shared library. Loads are counted per library, so a handle stays valid until
 * it has been freed as often as it was loaded. Failures are read from the last error straight
 * after the call.
 */
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

TEST(ModuleFileName, OfTheHostIsTheAbsoluteExecutablePath) {
  char path[4096];
  const DWORD length = GetModuleFileNameA(0, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path).size(), length);
  EXPECT_EQ('/', path[0]);
  // Compares the files themselves, so a differently spelled path to the same executable passes.
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));

  char small[5];
  // Five bytes hold 4 characters and the closing zero; the path is cut, yet the error is still
  // set.
  EXPECT_EQ(4u, GetModuleFileNameA(0, small, sizeof small));
  EXPECT_EQ(std::string(path, 4), small);
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(LoadLibrary, LoadsASharedLibraryAndFindsItsFunctions) {
  const HMODULE libm = LoadLibraryA("libm.so.6");
  ASSERT_NE(0u, libm) << "libm.so.6 is part of every glibc system";
  EXPECT_EQ(libm, LoadLibraryA("libm.so.6"));  // loaded twice, one handle

  using Cosine = double (*)(double);
  const auto cosine = reinterpret_cast<Cosine>(GetProcAddress(libm, "cos"));
  ASSERT_NE(nullptr, cosine);
  EXPECT_EQ(1.0, cosine(0.0));
  EXPECT_EQ(nullptr, GetProcAddress(libm, "no_such_function"));
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());

  char path[4096];
  ASSERT_GT(GetModuleFileNameA(libm, path, sizeof path), 0u);
  EXPECT_EQ('/', path[0]);
  EXPECT_NE(std::string::npos, std::string(path).find("libm")) << path;

  // Two loads were made, so the handle survives this release, dies with the second and is invalid
  // at the third.
  EXPECT_TRUE(FreeLibrary(libm));
  EXPECT_NE(nullptr, GetProcAddress(libm, "cos")) << "the second load still holds it";
  EXPECT_TRUE(FreeLibrary(libm));
  EXPECT_FALSE(FreeLibrary(libm));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(LoadLibrary, FailsForAMissingLibrary) {
  EXPECT_EQ(0u, LoadLibraryA("libno-such-library.so"));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

}  // namespace
