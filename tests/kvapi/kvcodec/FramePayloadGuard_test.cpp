// Encoding into a bounded payload: a fitting frame is copied whole and nothing past it is
// written; a frame that fits no packing leaves the payload untouched.
#include "kvapi/kvcodec/FramePayloadGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/FrameFixture.h"
#include "tests/support/PlaneDecoder.h"

namespace {

constexpr int32_t kW = 176, kH = 144;
constexpr uint32_t kGuardWord = 0xA5A5A5A5u;

TEST(FramePayloadGuard, FittingFrameIsCopiedWithItsTypeAndNothingPastIt) {
  PlaneDecoder reference(kW, kH, 0, kDecoderPlanesOnly);
  const std::vector<uint32_t> packed = packRandomFrame(kW, kH, 7, kFrameSecondField, &reference);

  PlaneDecoder codec(kW, kH, 0, kDecoderPlanesOnly);
  for (int n = 0; n < kFrameBlockCount; ++n)
    for (int32_t y = 0; y < codec.subbands[n].height; ++y)
      for (int32_t x = 0; x < codec.subbands[n].width; ++x) codec.set(n, x, y, reference.at(n, x, y));
  FramePayloadGuard guard(codec, static_cast<int32_t>(packed.size()) + 3);
  std::vector<uint32_t> payload(packed.size() + 3 + 16, kGuardWord);

  const int32_t length = guard.encode(payload.data(), kFrameSecondField, 2, nullptr, 0);
  ASSERT_EQ(static_cast<int32_t>(packed.size()), length);
  EXPECT_EQ(1, guard.attempts());
  EXPECT_EQ(0, std::memcmp(packed.data(), payload.data(), packed.size() * sizeof(uint32_t)));
  EXPECT_EQ(kFrameSeparator, payload[packed.size()]);
  for (size_t i = packed.size() + 1; i < payload.size(); ++i) EXPECT_EQ(kGuardWord, payload[i]) << i;
}

TEST(FramePayloadGuard, FrameThatNeverFitsLeavesPayloadAndPairsUntouched) {
  PlaneDecoder codec(kW, kH, 0, kDecoderPlanesOnly);
  const std::vector<uint32_t> packed = packRandomFrame(kW, kH, 8, kFrameFirstField, &codec);
  QuantiserPair before[kFrameBlockCount];
  std::memcpy(before, codec.quantiserPairs, sizeof before);

  // One word short of the frame, its separator and the two end words a reader writes.
  const int32_t payloadWords = static_cast<int32_t>(packed.size()) + 2;
  FramePayloadGuard guard(codec, payloadWords);
  std::vector<uint32_t> payload(static_cast<size_t>(payloadWords), kGuardWord);
  EXPECT_EQ(0, guard.encode(payload.data(), kFrameFirstField, 2, nullptr, 0));
  EXPECT_EQ(FramePayloadGuard::kMaxAttempts, guard.attempts());
  for (uint32_t w : payload) ASSERT_EQ(kGuardWord, w);
  EXPECT_EQ(0, std::memcmp(before, codec.quantiserPairs, sizeof before));
}

}  // namespace
