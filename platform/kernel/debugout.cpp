// debugout.cpp - the debugger output sink, its stderr copy and the UTF-16 to UTF-8 step.
#include "platform/kernel/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/test_hooks.h"

namespace {

// The sink keeps at least the latest kKeptBytes; older bytes go once it holds twice as many.
constexpr size_t kKeptBytes = size_t{1} << 20;

class DebugSink {
 public:
  void write(const char* bytes, size_t length) {
    std::lock_guard hold(mutex);
    text.append(bytes, length);
    if (text.size() > 2 * kKeptBytes) text.erase(0, text.size() - kKeptBytes);
    if (echo) {
      std::fwrite(bytes, 1, length, stderr);
      std::fflush(stderr);
    }
  }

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
    return setting == nullptr || std::strcmp(setting, "0") != 0;
  }

  std::mutex mutex;
  std::string text;
  bool echo = echoByDefault();
};

DebugSink& sink() {
  static DebugSink instance;
  return instance;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A surrogate pair becomes one 4-byte sequence; a lone surrogate becomes U+FFFD.
std::string utf8FromUtf16(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) {
    const char32_t unit = *text;
    if (unit >= 0xD800 && unit < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00));
      ++text;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text != nullptr) sink().write(text, std::strlen(text));
}

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  const std::string bytes = utf8FromUtf16(text);
  sink().write(bytes.data(), bytes.size());
}

std::string kvtest::debugOutput() { return sink().read(); }

void kvtest::clearDebugOutput() { sink().clear(); }

void kvtest::setDebugOutputEcho(bool echo) { sink().setEcho(echo); }
