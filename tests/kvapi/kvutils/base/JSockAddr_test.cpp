// Tests of JSockAddr: deep copies, equality by bytes, printing by family.
#include "kvapi/kvutils/base/JSockAddr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// An IPv4 socket address 10.0.0.5:4000 as the system lays it out.
constexpr uint8_t kInetBytes[16] = {2, 0, 0x0F, 0xA0, 10, 0, 0, 5};

// Byte 4 to 7 hold the address and bytes 2 and 3 the port, high byte first: 0x0FA0 is 4000.
// Changing byte 3 to 0xA1 makes port 4001, which must break equality.
TEST(JSockAddr, CopiesAreDeepAndEqualByBytes) {
  JSockAddr original(kInetBytes, sizeof kInetBytes);
  const JSockAddr copy(original);
  JSockAddr assigned;
  assigned = original;
  EXPECT_TRUE(copy == original);
  EXPECT_TRUE(assigned == original);
  EXPECT_NE(original.getData(), copy.getData());

  uint8_t otherPort[16];
  std::copy(std::begin(kInetBytes), std::end(kInetBytes), otherPort);
  otherPort[3] = 0xA1;
  EXPECT_FALSE(JSockAddr(otherPort, sizeof otherPort) == original);
  // The first 8 bytes match and the other 8 are zero, so only the length can make these two
  // differ.
  EXPECT_FALSE(JSockAddr(kInetBytes, 8) == original) << "lengths differ";
  EXPECT_TRUE(JSockAddr() == JSockAddr());
  EXPECT_FALSE(JSockAddr() == original);
  EXPECT_EQ(nullptr, JSockAddr().getData());
}

TEST(JSockAddr, PrintsInTheFormOfItsFamily) {
  const uint8_t otherFamily[16] = {7, 0, 1, 2, 3, 4};
  const struct {
    const char* name;
    JSockAddr address;
    const char* text;
  } cases[] = {
      {"IPv4", JSockAddr(kInetBytes, sizeof kInetBytes), "10.0.0.5:4000"},
      {"another family", JSockAddr(otherFamily, sizeof otherFamily), ""},
      {"IPv4 family, too short for an address", JSockAddr(kInetBytes, 6), ""},
      {"no bytes", JSockAddr(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler shows that print writes an empty string when it has no text form, instead of
    // leaving the buffer alone. Six bytes end inside the address, so that case prints nothing
    // despite its IPv4 family.
    char text[64] = "untouched";
    c.address.print(text, sizeof text);
    EXPECT_STREQ(c.text, text);
    EXPECT_EQ(c.text, c.address.toString());
  }
}

}  // namespace
