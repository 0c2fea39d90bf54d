// The audio frame pump: frames reach the notify, and a stop that comes while a frame is in use
// leaves the stream free for the next owner.
#include "surveillance/KVService/SecurityProvider/Audio/IAudioSucker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "surveillance/KVService/SecurityProvider/Common/IMediaSuckerNotify.h"
#include "tests/support/AudioStreams.h"

namespace {

using namespace std::chrono_literals;

// Counts frames; the first one is held for `holdMs` so that a stop can come while it is in use.
class SlowNotify : public kvsec_provider::IMediaSuckerNotify {
 public:
  explicit SlowNotify(int holdMs) : holdMs(holdMs) {}
  int32_t onFrame(const kvsec_provider::BufferList&) override {
    if (frames.fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    return 0;
  }
  std::atomic<int> frames{0};
  int holdMs;
};

TEST(IAudioSucker, AStopWhileAFrameIsInUseLeavesTheStreamFree) {
  auto* stream = new FedAudioStream(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 16);
  auto* notify = new SlowNotify(300);
  auto* sucker = new kvsec_provider::IAudioSucker(stream, notify, {});
  sucker->startSucking();
  const uint8_t silence[320] = {};
  for (int i = 0; i < 200 && notify->frames.load() == 0; ++i) {
    stream->put(silence, sizeof silence, static_cast<uint32_t>(i), 0);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(1, notify->frames.load()) << "the first frame is being handed on";

  // The stop comes while the pump holds the frame; then the next owner takes the stream.
  std::promise<void> stopped;
  std::thread([&] {
    sucker->stopSucking();
    sucker->startSucking();
    sucker->stopSucking();
    stopped.set_value();
  }).detach();
  if (stopped.get_future().wait_for(5s) != std::future_status::ready) {
    FAIL() << "the pump ended holding the stream's reader lock";  // all three are left to the hung thread
  }
  delete sucker;
  delete notify;
  delete stream;
}

// Frames flowing: each is handed on and given back within its step, so the pump never takes its
// step lock while it holds the reader's lock (a lock-order cycle with the step's own wait).
TEST(IAudioSucker, FramesAreGivenBackWithinTheirStep) {
  FedAudioStream stream(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 16);
  SlowNotify notify(0);
  kvsec_provider::IAudioSucker sucker(&stream, &notify, {});
  sucker.startSucking();
  const uint8_t silence[320] = {};
  for (int i = 0; i < 200 && notify.frames.load() < 5; ++i) {
    stream.put(silence, sizeof silence, static_cast<uint32_t>(i), 0);
    std::this_thread::sleep_for(10ms);
  }
  sucker.stopSucking();
  EXPECT_GE(notify.frames.load(), 5);
}

}  // namespace
