// Frames packetized onto a loopback UDP socket and reassembled from its peer, in order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvapi/kvutils/base/JUDPSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/IPacketizer.h"
#include "surveillance/KVService/SecurityProvider/Common/IUnpacketizer.h"
#include "tests/support/SocketTest.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/FrameBytes.h"

namespace {

using kvsec_provider::Buffer;
using kvsec_provider::BufferList;
using kvsec_provider::IPacketizer;
using kvsec_provider::IUnpacketizer;

// Sends frames of growing size through a packetizer on one UDP socket and reads each back through
// an unpacketizer on the connected peer. Each frame is taken off the receiver before the next one
// is sent, so its bytes meet no others. The sockets live for the whole test, while each mtu gets a
// fresh packetizer and unpacketizer.
class PacketRoundTrip : public SocketTest {};

TEST_F(PacketRoundTrip, FramesOfManySizesArriveWhole) {
  JUDPSocket receiver(nullptr, "receiver");
  receiver.JSocket::bind(loopback(0));
  JUDPSocket sender(nullptr, "sender");
  sender.JSocket::bind(loopback(0));
  sender.connect(loopback(receiver.getLocalPort()));

  for (int32_t mtu : {1468, 8192}) {
    IPacketizer packetizer;
    packetizer.setup(&sender, mtu, 2);
    constexpr int32_t kCapacity = 20000;
    std::vector<uint8_t> memory(kCapacity);
    IUnpacketizer unpacketizer;
    unpacketizer.setup(&receiver, kCapacity, 0, kBoundMs);
    bool stop = false;
    // 1456 and 8180 are 12 less than the two mtus, and 1457 and 8181 are one more. The largest
    // size, 16000, still fits the 20000-byte buffer.
    for (uint32_t size : {1u, 1456u, 1457u, 3000u, 8180u, 8181u, 16000u}) {
      SCOPED_TRACE(testing::Message() << "mtu=" << mtu << " size=" << size);
      std::vector<uint8_t> bytes = frameBytes(size, size + mtu);
      BufferList frame = entriesOf(bytes, {16});
      ASSERT_EQ(static_cast<int32_t>(size), packetizer.packetize(frame));
      Buffer into = {memory.data(), 0};
      ASSERT_EQ(static_cast<int32_t>(size), unpacketizer.unpacketize(into, &stop));
      EXPECT_EQ(size, into.count);
      EXPECT_EQ(bytes, std::vector<uint8_t>(memory.begin(), memory.begin() + size));
    }
  }
}

}  // namespace
