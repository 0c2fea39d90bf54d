// Tests of the host and port read from a network part's address: the accepted forms, the
// rejected ones and the trailing ':' report.
#include "kvactivexctrl/pictor/internal/sources/NetSourceAddress.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"

namespace {

TEST(NetSourceAddress, ReadsHostAndTheLeadingDigitsOfThePort) {
  // Reading stops at the first character that is not a digit, so "1234,1236" gives 1234 and "12ab"
  // gives 12. A second address after the comma is ignored, and 65535 is the highest port accepted.
  const struct {
    const char* url;
    const char* host;
    int32_t port;
  } cases[] = {
      {"udp://camera-3:1234", "camera-3", 1234},
      {"ipm://10.0.0.7:1234,1236", "10.0.0.7", 1234},
      {"svc://host:5000,udp://other:6000", "host", 5000},
      {"udp://h:65535", "h", 65535},
      {"udp://h:12ab", "h", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const NetSourceAddress address = parseNetSourceAddress(c.url, TrailingColonReport::Log);
    EXPECT_EQ(c.host, address.host);
    EXPECT_EQ(c.port, address.port);
  }
}

TEST(NetSourceAddress, RejectsMissingAndInvalidPorts) {
  // Two different refusals: no text after the host asks for a port, while text that gives no
  // number from 1 to 65535 is called invalid. The twenty-digit row makes sure that an overflowing
  // number does not wrap round into the valid range.
  const struct {
    const char* url;
    const char* text;
  } cases[] = {
      {"udp://host", "Vous devez spécifier un port !"},
      {"udp://host:", "Vous devez spécifier un port !"},
      {"udp:/", "Vous devez spécifier un port !"},
      {"udp://host:0", "Port invalide !"},
      {"udp://host:abc", "Port invalide !"},
      {"udp://host:,1234", "Port invalide !"},
      {"udp://host:65536", "Port invalide !"},
      {"udp://host:99999999999999999999", "Port invalide !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.text, thrownText([&] { parseNetSourceAddress(c.url, TrailingColonReport::Log); }));
  }
}

TEST(NetSourceAddress, ATrailingColonIsReportedWhereThePartAsks) {
  kvtest::setDebugOutputEcho(false);
  // The output is compared as a whole below, so text left by earlier tests has to go first.
  kvtest::clearDebugOutput();
  EXPECT_EQ("Vous devez spécifier un port !",
            thrownText([] { parseNetSourceAddress("udp://host:", TrailingColonReport::Debugger); }));
  EXPECT_EQ("Port not found.\n", kvtest::debugOutput());

  kvtest::clearDebugOutput();
  // The capture has to exist before the parse so that the log line lands in it.
  ScopedLogCapture log;
  EXPECT_EQ("Vous devez spécifier un port !",
            thrownText([] { parseNetSourceAddress("udp://host:", TrailingColonReport::Log); }));
  EXPECT_EQ(1u, log->linesContaining("Port not found").size());
  // The thrown text is the same in both modes; the empty debugger output shows that Log moves the
  // report and does not add a second one.
  EXPECT_EQ("", kvtest::debugOutput());
}

}  // namespace
