// BoardTestSupport.h - what the board driver tests share: a registry of their own, bounded waits,
// a stream buffer in board memory and reading its frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/BoardRing.h"

inline constexpr uint32_t kBoardChunkBytes = 8192;

// Polls `condition` every 2 ms for at most `limitMs`; true when it became true.
inline bool waitUntil(const std::function<bool()>& condition, int limitMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// True when `frame` is the simulated boards' default frame of either field type.
inline bool isDefaultBoardFrame(const std::vector<uint8_t>& frame) {
  if (frame.size() < 8) return false;
  uint32_t type = 0;
  std::memcpy(&type, frame.data() + 4, sizeof type);
  return (type == 0x40000000u || type == 0x41000000u) && frame == kvboards::defaultBoardFrame(type);
}

// The call name of the JSysError that `call` throws ("" when it throws none; the error's text
// for another kind of error). The error is deleted.
inline std::string failedCall(const std::function<void()>& call) {
  try {
    call();
  } catch (JError* error) {
    std::string name;
    if (auto* system = dynamic_cast<JSysError*>(error)) {
      name = system->function;
    } else {
      char text[1024];
      error->describe(text, sizeof text);
      name = text;
    }
    delete error;
    return name;
  }
  return "";
}

// A provider that stands for another board family being open.
class OtherBoardFamily : public StreamMemoryProvider {
 public:
  js_block getMem(uint32_t) override { return {}; }
  void freeMem(const js_block&) override {}
};

// A registry directory of the test's own for the boards' detection values.
class BoardRegistry {
 public:
  BoardRegistry() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Unique per process: the same test may run in several build trees at once.
    directory = std::filesystem::temp_directory_path() / ("kv-boards-" + std::string(test->test_suite_name()) + "-" +
                                                          test->name() + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
    kvtest::resetRegistry(directory.string());
  }
  ~BoardRegistry() {
    kvtest::resetRegistry(directory.string());
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

 private:
  std::filesystem::path directory;
};

// A stream whose chunks come from the stream memory provider (the open board), with one reader
// slot for the test.
class BoardStream {
 public:
  BoardStream() {
    stream.init(kBoardChunkBytes, 8, false, 4, false);
    reader = js_addreader1(stream.getBuffer());
  }
  ~BoardStream() { js_removereader1(stream.getBuffer(), reader, position); }

  js_block descriptor() const { return stream.getBuffer()->header; }
  js_buffer* buffer() const { return stream.getBuffer(); }
  // The next frame after the test reader's position; empty when none.
  std::vector<uint8_t> next() {
    std::vector<uint8_t> frame(kBoardChunkBytes);
    const int32_t bytes =
        JsBoardRing(kBoardChunkBytes)
            .takeFrame(buffer(), reader, &position, frame.data(), static_cast<uint32_t>(frame.size()));
    frame.resize(bytes < 0 ? 0 : static_cast<size_t>(bytes));
    return frame;
  }
  // Publishes `payload` as a frame, as a producer would.
  void publish(const std::vector<uint8_t>& payload) {
    JsBoardRing(kBoardChunkBytes).publishFrame(buffer(), payload.data(), static_cast<uint32_t>(payload.size()), 0);
  }

  JStream stream;
  int32_t reader = -1;
  int32_t position = -1;
};
