// ChildProcess.cpp - starting a child and waiting for its end in real time.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

constexpr DWORD kPollMs = 5;
constexpr int kDestructorBoundMs = 5000;

}  // namespace

ChildProcess::ChildProcess(const std::string& commandLine) {
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    ADD_FAILURE() << "CreateProcessA(" << commandLine << ") failed with " << GetLastError();
    return;
  }
  info = started;
}

ChildProcess::~ChildProcess() {
  if (!started()) return;
  if (!waitForExit(kDestructorBoundMs)) ADD_FAILURE() << "the child process did not end";
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

std::optional<DWORD> ChildProcess::waitForExit(int boundMs) {
  if (!started()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  do {
    // A short wait, as the test's time scale may shorten it further; the bound is real time.
    if (WaitForSingleObject(info.hProcess, kPollMs) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(info.hProcess, &code);
      return code;
    }
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}
