// Tests of the video producer filled by its owner.
#include "kvapi/kvstream/core/SoftCam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/ThrownText.h"

namespace {

// Checks how SoftCam builds its stream from video values or from a descriptor, and that a frame
// published into it reaches an attached client. Descriptors returned by getStreamInfo belong to
// the caller, so the tests hold them in InfoPtr, which releases them with free through this
// deleter.
struct FreeInfo {
  void operator()(StreamInfo* info) const { std::free(info); }
};
using InfoPtr = std::unique_ptr<StreamInfo, FreeInfo>;

TEST(SoftCam, BuildsItsStreamFromVideoValuesOrADescriptor) {
  const uint32_t values[5] = {352, 288, 1, 2500, 0};
  SoftCam fromValues(values, true);
  InfoPtr info(fromValues.getStreamInfo());
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(kStreamTypeVideo, info->type);
  EXPECT_EQ(352u, info->video.vidx);
  EXPECT_EQ(288u, info->video.vidy);
  // Built from values, the payload room is a chunk of 131072 bytes less 32 for the frame header.
  EXPECT_EQ(131072 - 32, fromValues.maxPayload());

  // The cast picks the constructor that takes values. Null values are allowed and leave the stream
  // without a descriptor, whereas a null descriptor is refused.
  SoftCam withoutValues(static_cast<const uint32_t*>(nullptr), true);
  EXPECT_EQ(nullptr, InfoPtr(withoutValues.getStreamInfo()));

  SoftCam fromInfo(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 1000, true);
  EXPECT_EQ(1000, fromInfo.maxPayload());
  EXPECT_EQ(176u, InfoPtr(fromInfo.getStreamInfo())->video.vidx);
  // Both ways of building give the same queue setting.
  for (SoftCam* cam : {&fromValues, &fromInfo}) {
    char reply[16];
    ASSERT_EQ(0, cam->control("JStream.queue?", reply, sizeof reply));
    EXPECT_STREQ("5", reply);
  }
}

TEST(SoftCam, FramesWrittenReachItsReaders) {
  SoftCam cam(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 100, true);
  TestClient client;
  client.connect(&cam, nullptr);
  test_frame::publish(cam, 7, 100);
  int32_t sequence = -1;
  // getFrameAt does not wait or lock by itself; the lock is held until releaseFrame, while the
  // frame is checked.
  client.lockFrame();
  const uint8_t* frame = client.getFrameAt(&sequence, 0, 0);
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(test_frame::intact(frame, 7, 100));
  client.releaseFrame();
}

TEST(SoftCam, RefusesANullDescriptor) {
  EXPECT_EQ("null pointer", thrownText([] { SoftCam cam(static_cast<StreamInfo*>(nullptr), 100, true); }));
}

}  // namespace
