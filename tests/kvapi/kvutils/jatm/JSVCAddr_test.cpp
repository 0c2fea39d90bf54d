// Tests of JSVCAddr: the 76-byte record, the dotted text and its parser, the local address.
#include "kvapi/kvutils/jatm/JSVCAddr.h"

#include <cstring>
#include <string>

#include "platform/winsock/atm_test_hooks.h"
#include "tests/support/SocketTest.h"

namespace {

// The last byte is the selector, here 0. The text below spells the same bytes and has to change
// with them.
constexpr uint8_t kNsap[20] = {0x47, 0x00, 0x05, 0x80, 0xFF, 0xE1, 0x00, 0x00, 0x00, 0xF2,
                               0x1A, 0x2B, 0x3C, 0x00, 0x20, 0x48, 0x1A, 0x2B, 0x3C, 0x00};
constexpr const char* kNsapText = "47.00.05.80.ff.e1.00.00.00.f2.1a.2b.3c.00.20.48.1a.2b.3c.00";

class JSVCAddrTest : public SocketTest {
 protected:
  // The simulated ATM network outlives a single test, and one test empties its adapter list, so it
  // is reset after each test and before the base class cleans up.
  void TearDown() override {
    kvtest::resetAtmNetwork();
    SocketTest::TearDown();
  }
};

// Copies the word out, which needs no alignment at the offset. The caller makes sure that offset +
// 4 lies within the record.
uint32_t wordAt(const JSockAddr& address, size_t offset) {
  uint32_t value;
  std::memcpy(&value, address.getData() + offset, sizeof value);
  return value;
}

TEST_F(JSVCAddrTest, ResetMakesTheSystemsRecord) {
  JSVCAddr address;
  EXPECT_EQ(0u, address.getLength());
  EXPECT_TRUE(address.isNull());
  EXPECT_EQ("", address.toString());
  address.reset();
  // Asserted before the words are read, since an address that was only constructed has length 0
  // and no record to read from.
  ASSERT_EQ(76u, address.getLength());
  EXPECT_EQ(22, address.getFamily());
  EXPECT_EQ(2u, wordAt(address, 4));
  EXPECT_EQ(20u, wordAt(address, 8));
  EXPECT_EQ(0xFFFFFFFFu, wordAt(address, 32));
  EXPECT_EQ(0xFFFFFFFEu, wordAt(address, 40));
  EXPECT_EQ(0xFFFFFFFEu, wordAt(address, 60));
}

TEST_F(JSVCAddrTest, PrintsDottedHexThatParsesBack) {
  JSVCAddr address;
  EXPECT_EQ(20, address.setAddressBytes(kNsap));
  // Replaces byte 19 alone, so the text ends in "ab" where kNsapText has "00".
  address.setSelector(0xAB);
  const std::string text = address.toString();
  // 20 pairs of digits and 19 dots make 59 characters.
  EXPECT_EQ(59u, text.size());
  EXPECT_EQ("47.00.05.80.ff.e1.00.00.00.f2.1a.2b.3c.00.20.48.1a.2b.3c.ab", text);
  // Room for 11 characters and the terminator, which is just four pairs and three dots.
  char small[12];
  address.printResolved(small, sizeof small);
  EXPECT_STREQ("47.00.05.80", small) << "cut to the buffer";

  const JSVCAddr parsed(text.c_str());
  EXPECT_TRUE(parsed == address);
  EXPECT_EQ(0xAB, parsed.getAddressBytes()[19]);
  EXPECT_TRUE(JSVCAddr("47000580FFE1000000F21A2B3C0020481A2B3CAB") == address) << "the plain 40-digit form";
  const JSockAddr plain(address.getData(), address.getLength());
  EXPECT_EQ(text, plain.toString()) << "a plain address of the ATM family prints as its family does";

  expectSocketError(raisedBy([] { JSVCAddr bad("47.00.zz"); }), "WSAStringToAddress", WSAEINVAL);
}

TEST_F(JSVCAddrTest, OnlyASelectorIsNull) {
  // Byte 19 does not count for isNull: with 12 there and zeros in the other 19 bytes the address
  // is still null.
  uint8_t selectorOnly[20] = {};
  selectorOnly[19] = 12;
  JSVCAddr address;
  address.setAddressBytes(selectorOnly);
  EXPECT_TRUE(address.isNull());
  address.setAddressBytes(kNsap);
  EXPECT_FALSE(address.isNull());
}

TEST_F(JSVCAddrTest, LocalIsTheFirstAdapter) {
  JSVCAddr local;
  local.setLocal();
  EXPECT_EQ(kNsapText, local.toString());
  // With no adapter left there is no first one to take, and setLocal fails as early as opening its
  // socket.
  kvtest::setAtmAdapters({});
  expectSocketError(raisedBy([&] { local.setLocal(); }), "socket(AF_ATM,SOCK_RAW,ATMPROTO_AAL5)", WSAENETDOWN);
}

}  // namespace
