// debugout.cpp - the debugger output sink and its stderr copy.
#include "platform/kernel/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/test_hooks.h"
#include "platform/kernel/text/widetext.h"

namespace {

// The sink keeps at least the latest kKeptBytes; older bytes go once it holds twice as many.
constexpr size_t kKeptBytes = size_t{1} << 20;

class DebugSink {
 public:
  void write(const char* bytes, size_t length) {
    // Held across the stderr copy too, so both outputs receive concurrent messages in the same
    // order.
    std::lock_guard hold(mutex);
    text.append(bytes, length);
    // Trimming only past twice the limit avoids moving the text on every write: at 2097153 bytes
    // the oldest 1048577 go and 1048576 stay.
    if (text.size() > 2 * kKeptBytes) text.erase(0, text.size() - kKeptBytes);
    if (echo) {
      std::fwrite(bytes, 1, length, stderr);
      std::fflush(stderr);
    }
  }

  // Returns a copy made under the lock, so later writes do not alter it.
  std::string read() {
    std::lock_guard hold(mutex);
    return text;
  }

  void clear() {
    std::lock_guard hold(mutex);
    text.clear();
  }

  void setEcho(bool on) {
    std::lock_guard hold(mutex);
    echo = on;
  }

 private:
  static bool echoByDefault() {
    const char* setting = std::getenv("KV_DEBUG_OUTPUT");
    // Only the exact text "0" turns the echo off; an unset variable or "00" leaves it on.
    return setting == nullptr || std::strcmp(setting, "0") != 0;
  }

  std::mutex mutex;
  std::string text;
  // Read once, when the sink is constructed; afterwards only setEcho changes it.
  bool echo = echoByDefault();
};

DebugSink& sink() {
  static DebugSink instance;
  return instance;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text != nullptr) sink().write(text, std::strlen(text));
}

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  const std::string bytes = kvkernel::utf8FromUtf16(text);
  sink().write(bytes.data(), bytes.size());
}

std::string kvtest::debugOutput() { return sink().read(); }

void kvtest::clearDebugOutput() { sink().clear(); }

void kvtest::setDebugOutputEcho(bool echo) { sink().setEcho(echo); }
