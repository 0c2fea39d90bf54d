// NetTest.h - what the network receiver tests share: reading test frames, waiting, link reports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/peers/NetFrames.h"
#include "tests/support/LogCapture.h"

// The bound on every wait of these tests, in milliseconds.
inline constexpr int kNetBoundMs = 5000;

// What a reader saw of one frame.
struct ReadFrame {
  uint32_t chunkNumber;
  uint64_t timestamp;
  uint32_t length;
  uint32_t dataNumber;  // the number inside the test data (0 when too short)
  bool intact;          // the test data's checksum holds
};

// The next frame of `client`, waiting at most `boundMs`; none after the bound.
inline std::optional<ReadFrame> readFrame(TestClient& client, int boundMs = kNetBoundMs) {
  client.setTimeout(boundMs);
  int32_t sequence = -1;
  uint8_t* chunk = nullptr;
  try {
    chunk = client.waitFrame(nullptr, &sequence, 0, 0);
  } catch (JError* error) {
    delete error;
    return std::nullopt;
  }
  const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
  ReadFrame frame{header->getNumber(), header->getTimestamp(), header->getLength(), 0, false};
  if (frame.length >= 8) {
    std::memcpy(&frame.dataNumber, header->payload() + 4, 4);
    frame.intact = netframes::intactData(header->payload(), frame.length, frame.dataNumber);
  }
  client.releaseFrame();
  return frame;
}

// Polls `condition` every 10 ms for at most `boundMs`; whether it became true.
inline bool eventually(const std::function<bool()>& condition, int boundMs = kNetBoundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline JInetAddr loopbackAt(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

// Each test runs inside one initWinsock/cleanupWinsock pair and with a log that records its lines.
class NetTest : public testing::Test {
 protected:
  void SetUp() override { initWinsock(); }
  void TearDown() override { cleanupWinsock(); }

  // Lost links reported to an RPC client: its "lost, RPC call aborted" warnings.
  size_t linkLossReports() const { return log->linesContaining("RPC call aborted").size(); }

  ScopedLogCapture log;
};
