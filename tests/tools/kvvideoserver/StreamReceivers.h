// StreamReceivers.h - stream clients of the bundled server, as the suite's network receivers:
// each a ServerController with one leaf and a reader of its stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/network/ServerController.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/NetTest.h"
#include "tests/support/ThrownText.h"

// One frame as a reader got it.
struct ReceivedFrame {
  uint32_t chunkNumber;
  uint64_t timestamp;
  std::vector<uint8_t> payload;

  // Payload word `index`, 0 past the end.
  uint32_t word(size_t index) const {
    uint32_t value = 0;
    if ((index + 1) * 4 <= payload.size()) std::memcpy(&value, payload.data() + index * 4, 4);
    return value;
  }
};

class StreamReceiver {
 public:
  // Connects to 127.0.0.1:`port` by `protocol` (ServerController::kProtocolUDP or kProtocolIPM)
  // and subscribes; `error` gets the text of a refusal.
  StreamReceiver(int32_t port, int32_t protocol, std::string& error) {
    controller = std::make_unique<ServerController>("127.0.0.1", port, protocol, 2000, false, true, true, false, true,
                                                    200, &mask, "receiver");
    const uint32_t cookie = 1;
    error = thrownText([&] { stream = controller->AddLeaf(&cookie, nullptr, 0, true, nullptr); });
    if (stream != nullptr) reader.connect(stream, nullptr);
  }
  ~StreamReceiver() {
    reader.connect(nullptr, nullptr);
    controller.reset();
  }

  JStream* getStream() const { return stream; }
  bool isMulticast() const { return controller->isMulticast(); }

  // The next frame, waiting at most kNetBoundMs; none after the bound.
  std::optional<ReceivedFrame> next() {
    reader.setTimeout(kNetBoundMs);
    int32_t sequence = -1;
    uint8_t* chunk = nullptr;
    try {
      chunk = reader.waitFrame(nullptr, &sequence, 0, 0);
    } catch (JError* error) {
      delete error;
      return std::nullopt;
    }
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
    ReceivedFrame frame{header->getNumber(), header->getTimestamp(),
                        std::vector<uint8_t>(header->payload(), header->payload() + header->getLength())};
    reader.releaseFrame();
    return frame;
  }

  // `count` frames in a row; fewer when one does not come within the bound.
  std::vector<ReceivedFrame> take(size_t count) {
    std::vector<ReceivedFrame> frames;
    while (frames.size() < count) {
      std::optional<ReceivedFrame> frame = next();
      if (!frame) break;
      frames.push_back(std::move(*frame));
    }
    return frames;
  }

 private:
  uint32_t mask = 0;
  std::unique_ptr<ServerController> controller;
  JStream* stream = nullptr;
  TestClient reader;
};

// Each test with its own registry folder (the receivers read their queue settings there).
class ReceiverTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    static int serial = 0;
    registryDir = std::filesystem::temp_directory_path() /
                  ("kv-videoserver-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(++serial));
    std::filesystem::create_directories(registryDir);
    kvtest::resetRegistry(registryDir.string());
  }
  void TearDown() override {
    kvtest::resetRegistry("");
    std::filesystem::remove_all(registryDir);
    NetTest::TearDown();
  }

  std::filesystem::path registryDir;
};
