// Tests of the protocol's exchanges over a JLineIO: answer lines, keep-alives both ways.
#include "kvapi/kvutils/jrpc/RPCLineIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"

namespace {

// A socket that reads `input` and then the end of the stream, and records what is written.
class StringSocket : public JSocket {
 public:
  // The string behind written belongs to the test and must outlive the socket.
  StringSocket(std::string input, std::string* written)
      : JSocket(nullptr, "string"), input(std::move(input)), written(written) {}

  // Hands out at most length bytes from the front of the input. Once that is used up, it returns
  // 0, which stands for the end of the stream.
  int32_t read(void* buffer, int32_t length) override {
    const size_t count = std::min(input.size(), static_cast<size_t>(length));
    input.copy(static_cast<char*>(buffer), count);
    input.erase(0, count);
    return static_cast<int32_t>(count);
  }
  int32_t write(const void* buffer, int32_t length) override {
    written->append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
  }

 private:
  std::string input;
  std::string* written;
};

// The -1 error `f` throws, as its message.
template <class F>
std::string badAnswerMessage(F f) {
  try {
    f();
  } catch (JRPCProtocolError* error) {
    std::unique_ptr<JRPCProtocolError> owned(error);
    EXPECT_EQ(kRPCBadAnswer, error->code);
    return error->message;
  }
  // Returned as text, so that a missing error shows up as a failed comparison.
  return "nothing thrown";
}

TEST(RPCLineIO, ReadsAnswerLinesUntilTheEndOfTheStream) {
  std::string written;
  // One line ends in CR LF and the other in LF alone; both come back without their ending.
  JLineIO io(new StringSocket("OK a=1\r\nFAILED x\n", &written));
  EXPECT_STREQ("OK a=1", readAnswerLine(io, "f"));
  EXPECT_STREQ("FAILED x", readAnswerLine(io, "f"));
  // The input is used up, so this read fails, and the error's message is the function name passed
  // in.
  EXPECT_EQ("getFoo", badAnswerMessage([&] { readAnswerLine(io, "getFoo"); }));
}

TEST(RPCLineIO, ReadPongAcceptsExactlyPong) {
  const struct {
    const char* input;
    bool ok;
  } cases[] = {{"PONG\r\n", true}, {"PONG\n", true}, {"pong\r\n", false}, {"PONG \r\n", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string written;
    JLineIO io(new StringSocket(c.input, &written));
    // Success has no result to compare: readPong just has to return without throwing.
    if (c.ok)
      readPong(io);
    else
      EXPECT_EQ("pong", badAnswerMessage([&] { readPong(io); }));
  }
}

TEST(RPCLineIO, AnswersExactlyPingWithPong) {
  const struct {
    const char* line;
    bool answered;
  } cases[] = {{"PING", true}, {"ping", false}, {" PING", false}, {"PING()", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string written;
    JLineIO io(new StringSocket("", &written));
    // The line is passed in, so the socket needs no input. For anything but PING the result is
    // false and nothing is written, which leaves the line to the caller.
    EXPECT_EQ(c.answered, answerPing(io, c.line));
    EXPECT_EQ(c.answered ? "PONG\r\n" : "", written);
  }
}

}  // namespace
