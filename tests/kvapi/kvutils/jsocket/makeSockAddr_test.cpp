// Tests of makeSockAddr: every scheme, the errors of bad URLs, the 255-character cut.
#include "kvapi/kvutils/jsocket/makeSockAddr.h"

#include <memory>
#include <string>

#include "kvapi/kvutils/jsocket/JRTSPAddr.h"
#include "tests/support/SocketTest.h"

namespace {

// Turns URLs into addresses with makeSockAddr and checks the type and parts of the result, or the
// error raised. The tables run through a loop in which SCOPED_TRACE names the failing URL. A URL
// can end in three ways here: an address object that the caller must delete, a null pointer for
// the svc scheme, or an error whose class tells a malformed URL from a host name that cannot be
// used.
class MakeSockAddrTest : public SocketTest {};

TEST_F(MakeSockAddrTest, IpUrlsGiveInternetAddresses) {
  // The port is cut to 16 bits, not refused: 69536 - 65536 = 4000. An ipmq URL carries no port, so
  // its address shows port 0.
  const struct {
    const char* url;
    const char* text;
  } cases[] = {
      {"udp://10.0.0.5:4000", "10.0.0.5:4000"},  {"tcp://10.0.0.5:4000", "10.0.0.5:4000"},
      {"udp://10.0.0.5:80x", "10.0.0.5:80"},      // leading digits suffice
      {"udp://10.0.0.5:69536", "10.0.0.5:4000"},  // the low 16 bits of the number
      {"ipmq://239.1.2.3", "239.1.2.3:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::unique_ptr<JSockAddr> address(makeSockAddr(c.url));
    ASSERT_NE(nullptr, dynamic_cast<JInetAddr*>(address.get()));
    EXPECT_EQ(nullptr, dynamic_cast<JRTSPAddr*>(address.get()));
    EXPECT_EQ(c.text, address->toString());
  }
}

TEST_F(MakeSockAddrTest, RtspUrlsKeepTheMediaFile) {
  // Without a port in the URL the address gets 554, the standard RTSP port. The slash after the
  // host only separates: "/live/stream1" is kept as "live/stream1".
  const struct {
    const char* url;
    uint16_t port;
    const char* mediaFile;
  } cases[] = {
      {"rtsp://127.0.0.1/live/stream1", 554, "live/stream1"},
      {"rtsp://127.0.0.1:8554/x", 8554, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::unique_ptr<JSockAddr> address(makeSockAddr(c.url));
    auto* rtsp = dynamic_cast<JRTSPAddr*>(address.get());
    ASSERT_NE(nullptr, rtsp);
    EXPECT_EQ("127.0.0.1", rtsp->getDottedAddress());
    EXPECT_EQ(c.port, rtsp->getPort());
    EXPECT_STREQ(c.mediaFile, rtsp->getMediaFile());
  }
}

TEST_F(MakeSockAddrTest, SvcUrlsGiveNoAddress) { EXPECT_EQ(nullptr, makeSockAddr("svc://47.00.05")); }

TEST_F(MakeSockAddrTest, BadUrlsRaiseTheirTexts) {
  // Past 255 characters of the rest comes the only ':', which the cut removes.
  const std::string longUrl = "udp://" + std::string(255, 'h') + ":4000";
  const struct {
    std::string url;
    const char* text;
  } cases[] = {
      {"udp://10.0.0.5", "bad ip url format"},
      {"udp://10.0.0.5:abc", "bad ip url format"},
      {"tcp://:", "bad ip url format"},
      {longUrl, "bad ip url format"},
      {"rtsp://cam", "bad rtsp url format, missing mediafile"},
      {"rtsp://127.0.0.1:x/file", "bad ip url format"},
      {"UDP://10.0.0.5:4000", "unknown url type"},
      {"http://10.0.0.5/", "unknown url type"},
      {"", "unknown url type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The delete is reached only when no error is raised, and then frees the unexpected address.
    JError* error = raisedBy([&] { delete makeSockAddr(c.url.c_str()); });
    ASSERT_NE(nullptr, dynamic_cast<JTextError*>(error));
    EXPECT_EQ(c.text, takeText(error));
  }
}

TEST_F(MakeSockAddrTest, IpmqTakesNoPort) {
  JError* error = raisedBy([] { delete makeSockAddr("ipmq://239.1.2.3:5000"); });
  ASSERT_NE(nullptr, dynamic_cast<JSysError*>(error)) << "the ':port' stays in the host name";
  delete error;
}

}  // namespace
