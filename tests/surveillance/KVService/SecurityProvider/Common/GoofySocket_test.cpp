// GoofySocket_test.cpp - the delaying socket holds back `depth` writes, reorders a few and loses
// none.
#include "surveillance/KVService/SecurityProvider/Common/GoofySocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/surveillance/KVService/SecurityProvider/Common/RecordingSocket.h"

using kvsec_provider::GoofySocket;

namespace {

// Writes datagram `n` as two pieces: a one-byte tag and the 32-bit number.
int32_t writeNumbered(GoofySocket& socket, uint32_t n) {
  uint8_t tag = 0xA5;
  JSocket::Buffer pieces[2] = {{&tag, 1}, {&n, 4}};
  return socket.writev(pieces, 2);
}

uint32_t numberOf(const std::vector<uint8_t>& datagram) {
  uint32_t n;
  std::memcpy(&n, datagram.data() + 1, 4);
  return n;
}

TEST(GoofySocket, DepthZeroSendsEveryWriteAtOnceInOrder) {
  RecordingSocket inner;
  GoofySocket socket(&inner, 0);
  for (uint32_t n = 0; n < 200; ++n) EXPECT_EQ(writeNumbered(socket, n), 5);
  ASSERT_EQ(inner.datagrams.size(), 200u);
  for (uint32_t n = 0; n < 200; ++n) {
    EXPECT_EQ(numberOf(inner.datagrams[n]), n);
    EXPECT_EQ(inner.slotCounts[n], 2);
    EXPECT_EQ(inner.datagrams[n][0], 0xA5);
  }
}

TEST(GoofySocket, HoldsBackDepthWritesAndLosesNone) {
  RecordingSocket inner;
  std::vector<uint32_t> sent;
  {
    GoofySocket socket(&inner, 3);
    EXPECT_EQ(writeNumbered(socket, 0), 0);
    EXPECT_EQ(writeNumbered(socket, 1), 0);
    EXPECT_EQ(writeNumbered(socket, 2), 0);
    EXPECT_TRUE(inner.datagrams.empty());
    EXPECT_EQ(writeNumbered(socket, 3), 5);  // the oldest held write leaves
    ASSERT_EQ(inner.datagrams.size(), 1u);
    for (uint32_t n = 4; n < 2000; ++n) writeNumbered(socket, n);
    EXPECT_EQ(socket.heldWrites(), 3u);
    for (const auto& datagram : inner.datagrams) sent.push_back(numberOf(datagram));
  }
  // Destruction drops the three held writes unsent; every other write went out exactly once.
  ASSERT_EQ(inner.datagrams.size(), 1997u);
  std::vector<uint32_t> sorted = sent;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_LT(sorted.back(), 2000u);
  EXPECT_FALSE(std::is_sorted(sent.begin(), sent.end())) << "one write in 16 overtakes others";
}

}  // namespace
