// Tests of the four-channel family's base device memory on the simulated base device.
#include "kvapi/kvstream/boards/KorvaneBase.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kvapi/kvstream/core/JStream.h"
#include "platform/boards/SimulatedStellaneDevice.h"
#include "tests/support/BoardTestSupport.h"

using namespace korvane_base_ioctl;

namespace {

// These tests check how KorvaneBase turns memory calls into driver requests, by reading the
// simulated base device's request log. A block is got and then mapped, and later unmapped and then
// freed, with the words of the get reply carried along in each step. This first test uses no
// fixture, so no device is installed and construction has to fail.
TEST(KorvaneBase, WithoutTheDeviceConstructionFails) {
  EXPECT_EQ("CreateFile", failedCall([] { KorvaneBase base; }));
}

class KorvaneBaseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The base object was local to the test and is gone by now, so the slot must not keep its
    // address.
    streamMemoryProviders[kBaseDeviceMemory].store(nullptr);
    kvboards::removeStellaneBoard(2, 1);
  }

  BoardRegistry registry;
  kvboards::StellaneBoard board = kvboards::installStellaneBoard(2, 1);
};

TEST_F(KorvaneBaseTest, StreamBlocksAreGotMappedAndGivenBackInOrder) {
  KorvaneBase base;
  streamMemoryProviders[kBaseDeviceMemory].store(&base);
  const js_block block = JStream::allocBlock(10);  // 10 bytes: 3 words
  auto requests = board.base->requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(KV_DRV_IOCTL_GETMEM, requests[0].code);
  EXPECT_EQ(3u, requests[0].words.w0);
  EXPECT_EQ(KV_DRV_IOCTL_MAPMEM, requests[1].code);
  const BlockWords got = requests[1].words;  // the get reply, as the map request carried it

  EXPECT_EQ(0u, block.word[0]);
  ASSERT_NE(0u, block.word[1]);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(board.base->blockAddress(got.w0, got.w1, got.w3)), block.word[1]);
  // The reply's words are kept in the block, because freeing needs them again: word 3 goes to
  // block word 2, and words 0 and 1 go to block words 4 and 5.
  EXPECT_EQ(got.w3, block.word[2]);
  EXPECT_EQ(got.w0, block.word[4]);
  EXPECT_EQ(got.w1, block.word[5]);
  std::memset(block.address(), 0xA5, 10);  // the memory is the process's to write

  JStream::freeBlock(block);
  requests = board.base->requests();
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ(KV_DRV_IOCTL_UNMAPMEM, requests[2].code);
  EXPECT_EQ(KV_DRV_IOCTL_FREEMEM, requests[3].code);
  for (const auto& request : {requests[2], requests[3]}) {
    EXPECT_EQ(got.w0, request.words.w0);
    EXPECT_EQ(got.w1, request.words.w1);
    EXPECT_EQ(0u, request.words.w2);
    EXPECT_EQ(got.w3, request.words.w3);
  }
  // The unmap request carries the low 32 bits of the mapped address.
  EXPECT_EQ(static_cast<uint32_t>(block.word[1]), requests[2].address);
  EXPECT_EQ(0u, board.base->memory().blocks());
}

TEST_F(KorvaneBaseTest, RefusedGetIsThrownAndFreeFailuresAreNot) {
  KorvaneBase base;
  EXPECT_EQ("DeviceIOControl(KV_DRV_IOCTL_GETMEM)", failedCall([&] { base.getMem(0xFFFFFFFFu); }));
  js_block unknown{};
  unknown.word[4] = 999;
  // The block was never handed out, yet nothing is thrown, and the free request is still sent.
  base.freeMem(unknown);
  EXPECT_EQ(KV_DRV_IOCTL_FREEMEM, board.base->requests().back().code);
}

}  // namespace
