// Tests of the video gateway: pointed at a video stream like a consumer, read like a producer.
#include "kvapi/kvstream/core/CamGateway.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/ThrownText.h"

namespace {

// Copies every frame as it is.
class CopyGateway : public CamGateway {
 public:
  // Camera and JStreamGateway are virtual bases, so this most derived class has to construct them
  // itself; initializers for them in CamGateway would be ignored.
  CopyGateway() : Camera(nullptr, "unnamed"), JStreamGateway(0), CamGateway(64, 5, true, 0) {}
  // Stopped here and not in a base destructor, because convert belongs to this class and must not
  // be called once this part of the object is gone.
  ~CopyGateway() override { stopPump(); }
  void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) override {
    std::memcpy(output, input, FrameHeader::kSize + reinterpret_cast<const FrameHeader*>(input)->getLength());
    *inputDone = *outputDone = true;
  }
  using SoftSucker::info;
};

TEST(CamGateway, ForwardsEveryFrameOfTheVideoStreamItWatches) {
  SoftCam first(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true);
  SoftCam second(StreamInfo::fromVideoInfo(352, 288, 0, 1000, 0), 64, true);
  SoftCam audio(StreamInfo::fromWaveFormat(8000, 16, 1, 16), 64, true);
  CopyGateway gateway;
  TestClient reader;
  reader.connect(&gateway, nullptr);

  uint32_t number = 0;
  auto forwardsFrom = [&](SoftCam& cam) {
    for (int i = 0; i < 20; ++i, ++number) {
      test_frame::publish(cam, number, test_frame::lengthOf(number, 56));
      // Each frame is read before the next is published, so the gateway's small buffer cannot
      // overrun and no loss is expected.
      const uint8_t* frame = reader.waitFrame(nullptr, nullptr, 0, 0);
      EXPECT_TRUE(test_frame::intact(frame, number, 64)) << number;
      reader.releaseFrame();
    }
  };
  gateway.watchOne(&first);
  forwardsFrom(first);
  EXPECT_EQ(176u, gateway.info->video.vidx);

  EXPECT_EQ("watch needs video type", thrownText([&] { gateway.watchOne(&audio); }));
  EXPECT_EQ(0u, audio.getBuffer()->readerBits.load()) << "a refused stream is not read";
  // The refused audio stream must not disturb the current one: `first` is still watched and the
  // numbering runs on.
  forwardsFrom(first);

  gateway.watchOne(&second);
  EXPECT_EQ(0u, first.getBuffer()->readerBits.load());
  forwardsFrom(second);
  EXPECT_EQ(352u, gateway.info->video.vidx);
  EXPECT_EQ(0, reader.lostFrames);

  char reply[16];
  ASSERT_EQ(0, gateway.control("JStream.queue?", reply, sizeof reply));
  // The queue length is the 5 passed to the CamGateway constructor.
  EXPECT_STREQ("5", reply);
  // Both ends are detached while every stream still exists.
  reader.connect(nullptr, nullptr);
  gateway.watchOne(nullptr);
}

}  // namespace
