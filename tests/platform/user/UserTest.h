// UserTest.h - the fixture of the window tests: a recording window class, and checks that every
// window made by a test is gone at its end and the clock is back at real time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/systime.h"
#include "platform/kernel/test_hooks.h"
#include "platform/kernel/thread.h"
#include "platform/user/test_hooks.h"
#include "platform/user/user.h"

// One message a recording window received.
struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
  // Of WM_NCCREATE and WM_CREATE: what their CREATESTRUCTW held.
  LPVOID createParams = nullptr;
  int createWidth = 0;
  std::u16string createClass;
};

class UserTest : public testing::Test {
 protected:
  static constexpr HINSTANCE kInstance = 0x5000;
  static constexpr char16_t kClassName[] = u"UserTestRecorder";

  void SetUp() override {
    windowsBefore = kvtest::windowCount();
    current = this;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &UserTest::record;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClassName;
    ASSERT_NE(0, RegisterClassExW(&wc));
  }

  void TearDown() override {
    EXPECT_EQ(TRUE, UnregisterClassW(kClassName, kInstance)) << "a recording window was left";
    EXPECT_EQ(windowsBefore, kvtest::windowCount());
    kvtest::setTimeScale(1);
    current = nullptr;
  }

  // A recording window of the calling thread.
  static HWND makeWindow(HWND parent = 0, DWORD style = 0, int width = 0, int height = 0, LPVOID param = nullptr) {
    return CreateWindowExW(0, kClassName, u"", style, 0, 0, width, height, parent, 0, kInstance, param);
  }

  // What the recording windows received, messages in `only` (all when empty).
  std::vector<Received> received(std::vector<UINT> only = {}) {
    std::lock_guard hold(mutex);
    std::vector<Received> out;
    for (const Received& r : log)
      if (only.empty() || std::find(only.begin(), only.end(), r.message) != only.end()) out.push_back(r);
    return out;
  }
  void clearReceived() {
    std::lock_guard hold(mutex);
    log.clear();
  }

  // The answer of the recording procedure to `message` (default: DefWindowProc).
  void answer(UINT message, LRESULT result) {
    std::lock_guard hold(mutex);
    std::erase_if(answers, [message](const auto& a) { return a.first == message; });
    answers.push_back({message, result});
  }

 private:
  static LRESULT record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UserTest* const self = current;
    {
      std::lock_guard hold(self->mutex);
      Received r{hwnd, message, wParam, lParam, GetCurrentThreadId(), nullptr, 0, {}};
      if (message == WM_NCCREATE || message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        r.createParams = create->lpCreateParams;
        r.createWidth = create->cx;
        r.createClass = create->lpszClass;
      }
      self->log.push_back(std::move(r));
      for (const auto& [m, result] : self->answers)
        if (m == message) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  static inline UserTest* current = nullptr;
  std::mutex mutex;
  std::vector<Received> log;
  std::vector<std::pair<UINT, LRESULT>> answers;
  size_t windowsBefore = 0;
};
