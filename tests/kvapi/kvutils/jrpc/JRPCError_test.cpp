// Tests of the RPC errors: kinds, describe texts, defaults, cutting, no log lines.
#include "kvapi/kvutils/jrpc/JRPCError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/LogCapture.h"

namespace {

TEST(JRPCError, DescribesEachKind) {
  ScopedLogCapture capture;
  const struct {
    std::function<JRPCError*()> make;
    uint32_t kind;
    std::string text;
  } cases[] = {
      {[] { return new JRPCMissingParameterError("port", "a.cpp", 1); }, 0, "RPCMissingParameter: 'port'"},
      {[] { return new JRPCTypeMismatchError("on", 2, 5, "a.cpp", 2); }, 1,
       "TypeMismatch for parameter 'on' : wanted '2', actual '5'"},
      {[] { return new JRPCProtocolError(-7, "s", protocolErrorMessage(-7), "a.cpp", 3); }, 2,
       "ProtocolError: unterminated quoted string 's'"},
      {[] { return new JRPCProtocolError(-1, nullptr, nullptr, "a.cpp", 4); }, 2,
       "ProtocolError: Unknown error '\?\?\?'"},
      {[] { return new JRPCConnectionLostError("a.cpp", 5); }, 3, "Connection Lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<JRPCError> error(c.make());
    EXPECT_EQ(c.kind, error->kind);
    char text[256];
    error->describe(text, sizeof text);
    EXPECT_EQ(c.text, text);
    // The size includes the terminator: 6 leaves five characters, such as "RPCMi" for the first
    // case.
    error->describe(text, 6);
    EXPECT_EQ(c.text.substr(0, 5), text);
    EXPECT_STREQ("a.cpp", error->file);
  }
  // Neither building nor describing an error writes to the log; that is left to whoever catches
  // it.
  EXPECT_TRUE(capture->lines().empty());
}

}  // namespace
