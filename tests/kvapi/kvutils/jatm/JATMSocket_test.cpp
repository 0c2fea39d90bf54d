// Tests of the ATM traffic parameters: cells, the element block, applyQoS, read back from the
// switch at the far end of a call.
#include "kvapi/kvutils/jatm/JATMSocket.h"

#include <memory>

#include "kvapi/kvutils/jatm/AtmQosElements.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "tests/support/AtmSocketTest.h"

namespace {

// An SVC socket whose QoS block the test can see.
template <class Base>
class Probed : public Base {
 public:
  using Base::Base;
  using Base::getQoS;
};

// Places a real call for a socket whose QoS is already set, and returns what arrived at the other
// end.
class JATMSocketTest : public AtmSocketTest {
 protected:
  // The QoS the far end of a call from `caller` keeps.
  kvtest::AtmCircuitQos calledWith(JSVCSocket& caller, uint8_t selector) {
    // The listener lives for one call only, so a test that places several calls gives each its own
    // selector.
    JSVCSocket listener(nullptr, "listener");
    listener.bindSelector(selector, 0);
    listener.listen(1);
    // The accept is started before connect and its result collected afterwards, so that both ends
    // of the call can make progress together.
    auto accepted = startCall([&] {
      listener.setAcceptTimeout(kBoundMs);
      return listener.accept(nullptr);
    });
    caller.connect(localAddress(selector));
    // Owns the accepted socket until the return, so the QoS is copied into `kept` while the handle
    // is still open.
    const std::unique_ptr<JSVCSocket> callee(accepted.get());
    kvtest::AtmCircuitQos kept{};
    EXPECT_TRUE(kvtest::atmCircuitQos(callee->getHandle(), &kept));
    return kept;
  }
};

TEST(AtmQosElements, BytesToCells) {
  // 43 bytes still take one cell and 44 take two, so a cell does not offer its full 48 bytes to
  // the last part of a frame. Zero bytes count as one cell, and both negative inputs give -1.
  // Large inputs stop at 365566: 20000000 / 48 alone would be over 416000.
  const struct {
    int32_t bytes;
    int32_t cells;
  } cases[] = {{0, 1}, {48, 2}, {-1, -1}, {-500, -1}, {20000000, 365566}, {44, 2}, {43, 1}, {0x7FFFFFFF, 365566}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.cells, bytesToCells(c.bytes));
  }
}

TEST_F(JATMSocketTest, ServiceCategoriesGiveTrafficTypesAndClasses) {
  // Category 2 on either side gives TT_CBR: {3, 2} is CBR although its sending side has class 3.
  // Each side keeps its own class: category 2 gives 1, categories 3 and 4 give 3, and 0 and 1 give
  // 0. Categories 3 and 4 differ in timing only.
  const struct {
    int32_t tx, rx;
    uint8_t trafficType, timing, txClass, rxClass;
    uint32_t bestEffort;
  } cases[] = {
      {2, 0, TT_CBR, TR_END_TO_END, 1, 0, 0}, {1, 1, TT_NOIND, TR_NOIND, 0, 0, 1},
      {0, 3, TT_VBR, TR_END_TO_END, 0, 3, 0}, {4, 4, TT_VBR, TR_NOIND, 3, 3, 0},
      {3, 2, TT_CBR, TR_END_TO_END, 3, 1, 0},
  };
  // Goes up with each call, so no listener binds a selector that an earlier row used.
  uint8_t selector = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tx " << c.tx << " rx " << c.rx);
    JSVCSocket caller(nullptr, "caller");
    // The arguments go by direction: category, sustainable rate, peak rate, burst size and largest
    // SDU, first for sending and then for receiving. A -1 is expected back as SAP_FIELD_ABSENT.
    caller.setATMQoS(c.tx, 100, 200, -1, 9188, c.rx, -1, 300, 400, -1);
    const kvtest::AtmCircuitQos kept = calledWith(caller, selector++);
    // Must stop the test on failure, because the bytes at 101, 113 and 114 are read by index below
    // and 114 is the last of the block.
    ASSERT_EQ(115u, kept.elements.size());
    ASSERT_TRUE(kept.decoded);
    const winsock::AtmTrafficParameters& t = kept.traffic;
    EXPECT_EQ(c.trafficType, kept.elements[101]);
    EXPECT_EQ(c.trafficType, t.trafficType);
    EXPECT_EQ(c.timing, t.timingRequirements);
    EXPECT_EQ(c.txClass, kept.elements[113]);
    EXPECT_EQ(c.rxClass, kept.elements[114]);
    EXPECT_EQ(c.bestEffort, t.bestEffort);
    EXPECT_EQ(BCOB_X, t.bearerClass);
    EXPECT_EQ(AALTYPE_5, t.aalType);
    EXPECT_EQ(AAL_MODE_MESSAGE, t.aalMode);
    EXPECT_EQ(9188u, t.forwardMaxSdu);
    EXPECT_EQ(SAP_FIELD_ABSENT, t.backwardMaxSdu);
    EXPECT_EQ(200u, t.forward.peakCellRate01);
    EXPECT_EQ(100u, t.forward.sustainableCellRate01);
    EXPECT_EQ(SAP_FIELD_ABSENT, t.forward.maxBurstSize01);
    EXPECT_EQ(SAP_FIELD_ABSENT, t.forward.peakCellRate0);
    EXPECT_EQ(300u, t.backward.peakCellRate01);
    EXPECT_EQ(400u, t.backward.maxBurstSize01);
    EXPECT_EQ(SAP_FIELD_ABSENT, t.backward.sustainableCellRate01);
    EXPECT_EQ(1u, kept.sending.ServiceType) << "FLOWSPECs reset to best effort";
    EXPECT_EQ(0xFFFFFFFFu, kept.sending.TokenRate);
  }
}

TEST_F(JATMSocketTest, ApplyQoSDerivesCellsFromTheFlowspecs) {
  // Probed makes getQoS public, which lets the test look at the provider block without placing a
  // call.
  Probed<JSVCSocket> unicast(nullptr, "unicast");
  unicast.setSendingFlowSpec(48000, 4800, 96000, 0, 0, 1, 1500, 0);
  unicast.setReceivingFlowSpec(48000, 4800, 96000, 0, 0, 1, 1500, 0);
  unicast.applyQoS();
  EXPECT_EQ(nullptr, unicast.getQoS()->ProviderSpecific.buf) << "best effort both ways: nothing to derive";

  // One side with service type 2 is enough to have both derived: the forward rates checked below
  // come from the sending FLOWSPEC, which is still of type 1. The peak of 0xFFFFFFFF stands for a
  // rate that is not given.
  unicast.setReceivingFlowSpec(48000, 4800, 0xFFFFFFFFu, 0, 0, 2, 1500, 0);
  unicast.applyQoS();
  const kvtest::AtmCircuitQos kept = calledWith(unicast, 40);
  ASSERT_TRUE(kept.decoded);
  // 48000 / 48 is exactly 1000, and the overhead of the frame adds one more cell. In the same way
  // 96000 gives 2001 and 4800 gives 101.
  EXPECT_EQ(1001u, kept.traffic.forward.sustainableCellRate01);
  EXPECT_EQ(2001u, kept.traffic.forward.peakCellRate01);
  EXPECT_EQ(101u, kept.traffic.forward.maxBurstSize01);
  EXPECT_EQ(SAP_FIELD_ABSENT, kept.traffic.backward.peakCellRate01) << "not given";
  EXPECT_EQ(1500u, kept.traffic.backwardMaxSdu);
  EXPECT_EQ(TT_VBR, kept.traffic.trafficType) << "both directions category 4";
  EXPECT_EQ(3, kept.traffic.backwardQosClass);

  Probed<JSVCMulticastSocket> root(true, nullptr, "root");
  root.setSendingFlowSpec(48000, 4800, 96000, 0, 0, 1, 1500, 0);
  root.setReceivingFlowSpec(48000, 4800, 96000, 0, 0, 2, 1500, 0);
  root.applyQoS();
  EXPECT_EQ(nullptr, root.getQoS()->ProviderSpecific.buf) << "a multicast socket looks at the sending side only";
  root.setSendingFlowSpec(48000, 4800, 96000, 0, 0, 2, 1500, 0);
  root.applyQoS();
  // No call is placed for the root, so the block is decoded from the socket's own QoS instead of
  // being read back from the switch.
  const auto* block = reinterpret_cast<const uint8_t*>(root.getQoS()->ProviderSpecific.buf);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(115u, root.getQoS()->ProviderSpecific.len);
  winsock::AtmTrafficParameters t;
  ASSERT_TRUE(winsock::decodeInformationElements(block, 115, &t));
  // Zero is a rate that is present, unlike SAP_FIELD_ABSENT, and it appears although the receiving
  // FLOWSPEC asks for 96000.
  EXPECT_EQ(0u, t.backward.peakCellRate01) << "the receive side of a root is category 0, rates 0";
  EXPECT_EQ(0u, t.backward.sustainableCellRate01);
  EXPECT_EQ(0, t.backwardQosClass);
  EXPECT_EQ(2001u, t.forward.peakCellRate01);
}

}  // namespace
