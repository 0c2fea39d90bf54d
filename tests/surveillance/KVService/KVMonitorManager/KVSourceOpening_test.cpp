// Opening a source: the shared camera of its description, attached once, released on close, with
// the caller's context handed to the camera as a key and given back by close.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/pointerkeys.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "tests/support/RecordingNotifier.h"

namespace {

SharedCam::CameraDesc softDescription(const std::vector<uint8_t>& frame) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kSoft);
  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(4614, 0x3156564B, 0));
  desc.addFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0x100);
  desc.setFramePeriod(40);
  return desc;
}

TEST(KVSourceOpening, OpenAttachesOnceAndCloseGivesTheContextBack) {
  const std::vector<uint8_t> frame(64, 7);
  KVSource source(softDescription(frame));
  RecordingNotifier consumer;
  int context = 42;

  EXPECT_EQ(nullptr, source.close());  // not open: nothing changes
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(nullptr, source.stream());

  const bool first = source.open(&consumer, &context, false, true);
  ASSERT_EQ(1u, SharedCam::registeredCount());
  EXPECT_EQ(&context, kvkernel::pointerFromKey(source.contextWord()));
  EXPECT_EQ(first, source.isOpen());
  EXPECT_FALSE(source.isRemote());

  // Open again: the camera's state, no second consumer.
  source.open(&consumer, &context, false, true);
  SharedCam::CameraDesc described;
  source.getDesc(described);
  EXPECT_EQ(SharedCam::kSoft, described.type());

  const DWORD key = source.contextWord();
  EXPECT_EQ(&context, source.close());
  EXPECT_EQ(0u, SharedCam::registeredCount()) << "the only reference was given back";
  EXPECT_EQ(nullptr, kvkernel::pointerFromKey(key)) << "the context key ends with the opening";
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(nullptr, source.close());
}

TEST(KVSourceOpening, DescriptionWithoutACameraDoesNotOpen) {
  KVSource empty;
  int context = 1;
  RecordingNotifier consumer;
  EXPECT_FALSE(empty.open(&consumer, &context, false, false));
  EXPECT_EQ(nullptr, empty.getOpenContext());
  EXPECT_EQ(0u, empty.contextWord());
  EXPECT_EQ(nullptr, empty.close());
  std::string text = "old";
  empty.frameSizeText(text);
  EXPECT_EQ("", text);
}

}  // namespace
