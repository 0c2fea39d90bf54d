// MonitorHelpers_test.cpp - the version-1 control's small helpers: the socket error table, the
// on-screen text colours and the checks of the host's texts.
#include <gtest/gtest.h>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/kvmonitorcontroller/MonitorRequestText.h"
#include "kvactivexctrl/kvmonitorcontroller/MonitorSocketError.h"
#include "kvactivexctrl/kvmonitorcontroller/OsdColour.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/win32.h"

namespace {

// Tables of fixed inputs run through free functions here, with no client, peer or socket behind
// them. The rows pin down the ordinary values and also the fallbacks: unknown error codes, colours
// out of range, unknown protocol words and null texts.
TEST(MonitorSocketError, MapsSocketErrorsToNetworkNumbers) {
  // The lookup needs both the mark and a known Winsock number. The mark alone, or WSAECONNREFUSED
  // without it, falls back to KVERR_TIMEDOUT. WSAENOMORE shares its result with WSAHOST_NOT_FOUND.
  const struct {
    uint32_t code;
    int32_t expected;
  } cases[] = {
      {kSocketErrorMark | WSANOTINITIALISED, KVERR_WINSOCKNOTLOADED},
      {kSocketErrorMark | WSAENETDOWN, KVERR_NETDOWN},
      {kSocketErrorMark | WSAENETRESET, KVERR_NETRESET},
      {kSocketErrorMark | WSAENETUNREACH, KVERR_NETUNREACH},
      {kSocketErrorMark | WSAEADDRNOTAVAIL, KVERR_ADDRNOTAVAIL},
      {kSocketErrorMark | WSAECONNREFUSED, KVERR_CONNREFUSED},
      {kSocketErrorMark | WSAENOTCONN, KVERR_NOTCONN},
      {kSocketErrorMark | WSAESHUTDOWN, KVERR_SHUTDOWN},
      {kSocketErrorMark | WSAECONNRESET, KVERR_CONNRESET},
      {kSocketErrorMark | WSAHOST_NOT_FOUND, KVERR_HOSTNOTFOUND},
      {kSocketErrorMark | WSAENOMORE, KVERR_HOSTNOTFOUND},
      {kSocketErrorMark | WSAEHOSTDOWN, KVERR_HOSTDOWN},
      {kSocketErrorMark | WSAEHOSTUNREACH, KVERR_HOSTUNREACH},
      {kSocketErrorMark | WSAEPFNOSUPPORT, KVERR_PFNOTSUPPORT},
      {kSocketErrorMark | WSAEPROTONOSUPPORT, KVERR_PROTONOTSUPPORT},
      {kSocketErrorMark | WSAENOPROTOOPT, KVERR_NOPROTOOPT},
      {kSocketErrorMark | WSAETIMEDOUT, KVERR_TIMEDOUT},
      {kSocketErrorMark, KVERR_TIMEDOUT},
      {WSAECONNREFUSED, KVERR_TIMEDOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.expected, mapMonitorSocketError(c.code));
  }
}

TEST(OsdColour, ConvertsRgbToStudioRange) {
  // White gives luma 235 and black 16, both with neutral chroma 128. Inputs of 1000 give the same
  // as 255, whereas -1000 for red gives luma -240 with chroma held at 240 and 16, so a caller
  // cannot count on 16 as the lowest luma.
  const struct {
    int r, g, b;
    OsdColour expected;
  } cases[] = {
      {255, 255, 255, {235, 128, 128}}, {0, 0, 0, {16, 128, 128}},           {255, 0, 0, {81, 90, 240}},
      {0, 0, 255, {41, 240, 110}},      {1000, 1000, 1000, {235, 128, 128}}, {-1000, 0, 0, {-240, 240, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    const OsdColour colour = osdColourFromRgb(c.r, c.g, c.b);
    // Compared one by one, so a failure names the component.
    EXPECT_EQ(c.expected.y, colour.y);
    EXPECT_EQ(c.expected.cb, colour.cb);
    EXPECT_EQ(c.expected.cr, colour.cr);
  }
}

// Case does not matter here, unlike in parseSourceEntry. The codes are those setSource takes: 1
// udp, 2 svc, 4 ipm, 5 svu. The word "pvc" gives 0, the code for no match, although
// parseSourceEntry reads it as 3.
TEST(MonitorRequestText, ProtocolNamesAndSeparators) {
  EXPECT_EQ(1, requestProtocolCode("UDP"));
  EXPECT_EQ(4, requestProtocolCode("Ipm"));
  EXPECT_EQ(2, requestProtocolCode("svc"));
  EXPECT_EQ(5, requestProtocolCode("sVu"));
  EXPECT_EQ(0, requestProtocolCode("pvc"));
  EXPECT_EQ(0, requestProtocolCode(""));
  for (const char* text : {"a$", "a:b", "a,b", "a|b"}) EXPECT_TRUE(holdsSeparator(text)) << text;
  EXPECT_FALSE(holdsSeparator("cam-1.local"));
  // Only '$' ends a command, so the other separators do not count as terminators.
  EXPECT_TRUE(holdsTerminator("x$"));
  EXPECT_FALSE(holdsTerminator("a:b,c|d"));
  // The whole text must match, in any case; one extra character makes it a different message.
  EXPECT_TRUE(isInvalidParamsText("Invalid Params"));
  EXPECT_FALSE(isInvalidParamsText("invalid params!"));
}

TEST(MonitorRequestText, NullTextIsEmpty) {
  EXPECT_EQ("", narrowText(nullptr));
  // The caller owns this BSTR and frees it after the conversion.
  BSTR text = allocText("hello");
  EXPECT_EQ("hello", narrowText(text));
  SysFreeString(text);
}

}  // namespace
