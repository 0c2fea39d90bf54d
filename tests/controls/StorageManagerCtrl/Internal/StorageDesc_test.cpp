// Tests of StorageDesc: editing (protocols, leaves, text limits) and its serialised form read
// back, with the rejected types.
#include "controls/StorageManagerCtrl/Internal/StorageDesc.h"

#include <gtest/gtest.h>

#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"

namespace {

// Writes under the fixed name D, which is why the keys in these tests begin with StorageDesc_D__.
std::string serialised(const StorageDesc& desc) {
  JRPCSerialisation serialisation;
  serialisation.writeObject("D", desc);
  return serialisation.rawText();
}

TEST(StorageDesc, LeavesAreDistinctAndTheLastAddedIsLast) {
  StorageDesc desc;
  desc.setBoard("board0", 1, "");
  // Adding a leaf again moves it to the end: a, b becomes b, a with the second "a", then b, a, c,
  // and the second "b" leaves a, c, b.
  for (const char* params : {"a", "b", "a", "c", "b"}) desc.addLeaf(params);
  ASSERT_EQ(3, desc.leafCount());
  EXPECT_EQ("a", desc.leaf(0).getParams());
  EXPECT_EQ("c", desc.leaf(1).getParams());
  EXPECT_EQ("b", desc.leaf(2).getParams());
  ScopedLogCapture capture;
  // The two indexes just outside the valid range 0 to 2.
  for (int32_t index : {-1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_EQ("invalid leaf index", thrownText([&] { desc.leaf(index); }));
  }
  desc.reset();
  EXPECT_EQ(StorageDesc::kNone, desc.getType());
  EXPECT_EQ(0, desc.leafCount());
}

TEST(StorageDesc, AnInvalidProtocolLeavesTheDescriptionUnchanged) {
  ScopedLogCapture capture;
  StorageDesc desc;
  desc.setNetwork("ipm", "cam1", 1, 2);
  EXPECT_EQ("invalid protocol", thrownText([&] { desc.setNetwork("tcp", "cam2", 3, 4); }));
  // The description must still be usable after the rejected call: the leaf is accepted and the
  // server is still cam1, not cam2.
  desc.addLeaf("x");
  EXPECT_NE(std::string::npos, serialised(desc).find("StorageDesc_D__Server=\"cam1\""));
}

TEST(StorageDesc, ReadsBackWhatItWrites) {
  for (int32_t type : {StorageDesc::kNetwork, StorageDesc::kBoard}) {
    SCOPED_TRACE(type);
    StorageDesc desc;
    if (type == StorageDesc::kNetwork)
      desc.setNetwork("Svc", "cam1", 5004, 3000);
    else
      desc.setBoard("board0", 7, "gain=\"2\"");
    desc.addLeaf("disk=D");
    desc.addLeaf("disk=E");
    const std::string text = serialised(desc);
    JRPCDeserialisation deserialisation(text.c_str());
    StorageDesc back;
    // Reading must replace the leaves already there; if it appended, the count below would be 3.
    back.addLeaf("stale");
    ASSERT_TRUE(deserialisation.readObject("D", back, true));
    EXPECT_EQ(type, back.getType());
    ASSERT_EQ(2, back.leafCount());
    EXPECT_EQ("disk=D", back.leaf(0).getParams());
    // Comparing the two texts also covers members this test does not read one by one, such as the
    // server or the board's parameters.
    EXPECT_EQ(text, serialised(back));
  }
}

TEST(StorageDesc, OnlyNetworkAndBoardDescriptionsTravel) {
  ScopedLogCapture capture;
  StorageDesc none;
  // A description that was never set has the type kNone and is refused while being written.
  EXPECT_NE(std::string::npos, thrownText([&] { serialised(none); }).find("BEGIN_SERIALISATION : invalid type!"));
  // Type 3 is neither a network nor a board description, so reading is refused as well.
  JRPCDeserialisation deserialisation("StorageDesc_D__Type=3");
  StorageDesc back;
  EXPECT_NE(std::string::npos, thrownText([&] {
                                 deserialisation.readObject("D", back, true);
                               }).find("BEGIN_DESERIALISATION : invalid type!"));
  // The type and protocol are valid here, so the failure has to come from the members left out.
  JRPCDeserialisation missing("StorageDesc_D__Type=1, StorageDesc_D__Proto=\"udp\"");
  EXPECT_FALSE(thrownText([&] { missing.readObject("D", back, true); }).empty()) << "every member is required";
}

}  // namespace
