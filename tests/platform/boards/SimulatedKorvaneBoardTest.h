// SimulatedKorvaneBoardTest.h - what the simulated board family tests share: a registry of their
// own, a device handle, bounded waits and a ring access that records what the boards publish.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/boards/board_feeds.h"
#include "platform/boards/deviceio.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"
#include "platform/registry/test_hooks.h"

// Gives each test a registry directory of its own.
class BoardRegistryDirectory {
 public:
  BoardRegistryDirectory()
      : directory(std::filesystem::temp_directory_path() /
                  (std::string("kv-simboards-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                   "-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(directory);
    kvtest::resetRegistry(directory.string());
  }
  ~BoardRegistryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

 private:
  std::filesystem::path directory;
};

// An open device handle, closed with the scope.
class DeviceHandle {
 public:
  explicit DeviceHandle(const char* path)
      : handle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0)) {}
  ~DeviceHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
  // The request's error: ERROR_SUCCESS, or the last error it failed with.
  template <class In, class Out>
  DWORD request(DWORD code, const In* in, Out* out, DWORD* returned = nullptr) const {
    return request(code, in, in == nullptr ? 0 : sizeof *in, out, out == nullptr ? 0 : sizeof *out, returned);
  }
  DWORD request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned = nullptr) const {
    DWORD answered = 0;
    const BOOL done = DeviceIoControl(handle, code, const_cast<void*>(in), inSize, out, outSize, &answered, nullptr);
    if (returned != nullptr) *returned = answered;
    return done ? ERROR_SUCCESS : GetLastError();
  }

 private:
  HANDLE handle;
};

// Records the frames the boards publish and hands out frames a test queued for replay.
class RecordingRing : public kvboards::BoardRingAccess {
 public:
  RecordingRing() { kvboards::setBoardRingAccess(this); }
  ~RecordingRing() override { kvboards::setBoardRingAccess(nullptr); }

  bool publishFrame(void* ring, const void* payload, uint32_t bytes, uint32_t) override {
    std::lock_guard hold(lock);
    const auto* data = static_cast<const uint8_t*>(payload);
    published.push_back({ring, std::vector<uint8_t>(data, data + bytes)});
    return true;
  }
  int32_t takeFrame(void* ring, int32_t reader, int32_t* position, void* out, uint32_t capacity) override {
    std::lock_guard hold(lock);
    if (queued.empty()) return -1;
    takes.push_back({ring, reader});
    const std::vector<uint8_t> frame = queued.front();
    queued.erase(queued.begin());
    const auto bytes = static_cast<uint32_t>(std::min<size_t>(frame.size(), capacity));
    std::memcpy(out, frame.data(), bytes);
    ++*position;
    return static_cast<int32_t>(bytes);
  }

  size_t publishedCount() {
    std::lock_guard hold(lock);
    return published.size();
  }

  struct Publication {
    void* ring;
    std::vector<uint8_t> payload;
  };
  std::mutex lock;
  std::vector<Publication> published;
  std::vector<std::vector<uint8_t>> queued;
  std::vector<std::pair<void*, int32_t>> takes;
};

// Polls `condition` every 2 ms for at most `limitMs`.
inline bool waitFor(const std::function<bool()>& condition, int limitMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
