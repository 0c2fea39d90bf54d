// FakeVideoServer.cpp - test frames and the controls that shape their datagrams.
#include "tests/peers/FakeVideoServer.h"

#include <algorithm>
#include <mutex>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/peers/NetFrames.h"

// Holds the settings that the test changes while the server is sending. The server object, its
// frame source and the shaping callback share one instance: a setter stores a value under the
// mutex, next() reads it when a frame is made, and shape() reads it when that frame's datagrams
// are ready. A setting stays in force until it is set again.
struct FakeVideoServer::Controls {
  std::mutex mutex;
  bool audio = false;
  uint32_t dataLength = 0;
  uint32_t flags = 0;
  bool stalled = false;
  std::set<uint32_t> dropped;
  Order order = Order::InOrder;
  bool duplicates = false;
  std::function<std::vector<uint8_t>(uint32_t number)> payload;

  void shape(uint32_t number, std::vector<netframes::Datagram>& datagrams) {
    std::lock_guard hold(mutex);
    // Dropping comes first: an emptied list leaves nothing to reorder or double.
    if (dropped.count(number)) {
      datagrams.clear();
      return;
    }
    // The first fragment keeps its place, so fewer than three datagrams leave nothing to reorder.
    // Four become 0, 3, 2, 1.
    if (order == Order::Reversed && datagrams.size() > 2) std::reverse(datagrams.begin() + 1, datagrams.end());
    if (order == Order::SwapOneTwo && datagrams.size() > 2) std::swap(datagrams[1], datagrams[2]);
    // Doubling follows the reordering, so copies stay adjacent: 0, 2, 1 becomes 0, 0, 2, 2, 1, 1.
    if (duplicates) {
      std::vector<netframes::Datagram> twice;
      for (const auto& datagram : datagrams) {
        twice.push_back(datagram);
        twice.push_back(datagram);
      }
      datagrams = std::move(twice);
    }
  }
};

namespace {

// Self-checking test frames, or the test's own data, with the controls' flags.
class TestFrames : public kvvideoserver::FrameSource {
 public:
  explicit TestFrames(std::shared_ptr<FakeVideoServer::Controls> controls) : controls(std::move(controls)) {}

  bool next(uint32_t number, kvvideoserver::MediaFrame& frame) override {
    std::lock_guard hold(controls->mutex);
    if (controls->stalled) return false;
    frame.header = controls->audio ? netframes::audioHeader(number, controls->flags)
                                   : netframes::videoHeader(number, controls->flags);
    // A payload function takes precedence over dataLength. It runs with the mutex held, so it must
    // not call a setter of the server, which would lock the same mutex again.
    frame.data = controls->payload ? controls->payload(number) : netframes::frameData(number, controls->dataLength);
    return true;
  }

 private:
  std::shared_ptr<FakeVideoServer::Controls> controls;
};

}  // namespace

FakeVideoServer::FakeVideoServer(const StreamInfo* info, const Options& options)
    : controls(std::make_shared<Controls>()) {
  // The controls are filled before the server is built, because from then on its sender thread may
  // read them. The media kind is fixed here; no setter changes it.
  controls->audio = info->type == kStreamTypeAudio;
  controls->dataLength = options.dataLength;
  controls->payload = options.payload;
  kvvideoserver::MediaServer::Options serving;
  serving.group = options.group;
  serving.mtu = options.mtu;
  serving.period = std::chrono::milliseconds(options.periodMs);
  serving.quality = options.quality;
  serving.maxFrameSize = options.maxFrameSize;
  serving.skip = options.skip;
  serving.atmMulticast = options.atmMulticast;
  // The callback holds its own share of the controls, so they live as long as the server can call
  // it.
  serving.shape = [shaping = controls](uint32_t number, std::vector<netframes::Datagram>& datagrams) {
    shaping->shape(number, datagrams);
  };
  server = std::make_unique<kvvideoserver::MediaServer>(info, std::make_unique<TestFrames>(controls), serving);
}

FakeVideoServer::~FakeVideoServer() = default;

// Replaces the whole set; an empty set ends the dropping.
void FakeVideoServer::dropFrames(const std::set<uint32_t>& numbers) {
  std::lock_guard hold(controls->mutex);
  controls->dropped = numbers;
}

void FakeVideoServer::setOrder(Order order) {
  std::lock_guard hold(controls->mutex);
  controls->order = order;
}

void FakeVideoServer::setDuplicates(bool on) {
  std::lock_guard hold(controls->mutex);
  controls->duplicates = on;
}

void FakeVideoServer::setDataLength(uint32_t bytes) {
  std::lock_guard hold(controls->mutex);
  controls->dataLength = bytes;
}

void FakeVideoServer::setFlags(uint32_t flags) {
  std::lock_guard hold(controls->mutex);
  controls->flags = flags;
}

void FakeVideoServer::setStalled(bool on) {
  std::lock_guard hold(controls->mutex);
  controls->stalled = on;
}
