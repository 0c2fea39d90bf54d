/*
 * Checks FormatMessageA against its two sources of text: the system table for Win32 codes and the
 * ntdll module for NT status values. Each source is tried with codes it knows, comparing the whole
 * text, and with codes it lacks, which must return 0 and set the last error. The tables stay
 * separate, so a code from one is not found through the other. The module handle has to be loaded
 * before its texts can be asked for.
 */
#include "platform/kernel/message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/module.h"

namespace {

// Inserts are ignored because the tests pass a null argument list.
constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr DWORD kFromModule = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;

// A module handle is an integer here, so it is widened to pointer size before it becomes the
// source pointer.
LPCVOID moduleSource(HMODULE module) { return reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(module)); }

TEST(FormatMessage, GivesTheSystemTextsOfWin32Codes) {
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore.\r\n"},
      {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    char buffer[512];
    // The returned length leaves out the closing zero but counts the final "\r\n".
    EXPECT_EQ(std::strlen(c.text),
              FormatMessageA(kFromSystem, nullptr, c.code, LANG_ENGLISH_US, buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(c.text, buffer);
  }
}

TEST(FormatMessage, FailsForCodesWithoutTextAndForSmallBuffers) {
  const struct {
    DWORD code;
    DWORD size;
    DWORD error;
  } cases[] = {
      {12345, 512, ERROR_MR_MID_NOT_FOUND},
      {static_cast<DWORD>(WSAECONNREFUSED), 512, ERROR_MR_MID_NOT_FOUND},  // Winsock texts are not the system's
      {ERROR_FILE_NOT_FOUND, 10, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    char buffer[512];
    // Cleared so that an error left by the previous row cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(0u, FormatMessageA(kFromSystem, nullptr, c.code, 0, buffer, c.size, nullptr));
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST(FormatMessage, GivesNtStatusTextsFromTheNtdllModule) {
  // The mixed case shows that the module name is matched without regard to case.
  const HMODULE ntdll = LoadLibraryA("NtDll.DLL");
  ASSERT_NE(0u, ntdll);
  const struct {
    DWORD status;
    const char* text;
  } cases[] = {
      {0xC0000004,
       "The specified information record length does not match the length required for the specified "
       "information class.\r\n"},
      {0x80000006, "{No More Files} No more files were found which match the file pattern.\r\n"},
      {0xC0000008, "An invalid HANDLE was specified.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Starts empty, so a failed call leaves a readable string for the comparison below.
    char buffer[512] = "";
    EXPECT_NE(0u, FormatMessageA(kFromModule, moduleSource(ntdll), c.status, LANG_ENGLISH_US, buffer, sizeof buffer,
                                 nullptr));
    EXPECT_STREQ(c.text, buffer);
  }
  char buffer[512];
  // The module is valid but has no text for this status, so the failure is about the message and
  // not the handle.
  EXPECT_EQ(0u, FormatMessageA(kFromModule, moduleSource(ntdll), 0xC0DEDEAD, 0, buffer, sizeof buffer, nullptr));
  EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, GetLastError());
  // NT status values are not in the system table, nor Win32 codes in ntdll's.
  EXPECT_EQ(0u, FormatMessageA(kFromSystem, nullptr, 0xC0000004, 0, buffer, sizeof buffer, nullptr));
  EXPECT_EQ(0u,
            FormatMessageA(kFromModule, moduleSource(ntdll), ERROR_FILE_NOT_FOUND, 0, buffer, sizeof buffer, nullptr));
  EXPECT_TRUE(FreeLibrary(ntdll));
}

}  // namespace
