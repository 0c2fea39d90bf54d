// Tests of JRPCServer: the answer to each shape of request line, the handler table's byte order,
// the connection's log lines and dispatch without a connection.
#include "kvapi/kvutils/jrpc/JRPCServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

// Sends request lines over loopback connections and compares the answer lines, then calls dispatch
// directly to see results and errors before they become text. InProcessService supplies the
// ordinary handlers, while NamesService registers names chosen to strain the lookup. Requests on
// one connection are answered in turn, so each test reads an answer before it sends the next
// request that has one. The logging test also watches the server's connection threads, because the
// lines it counts are complete once those have ended.
class JRPCServerTest : public SocketTest {};

// A raw line connection to `port`, every read bounded.
std::unique_ptr<JLineIO> lineClient(uint16_t port) {
  auto io = std::make_unique<JLineIO>(new JTCPSocket(loopback(port), nullptr, "line client"));
  io->getSocket()->setReadTimeout(kBoundMs);
  return io;
}

// Seen from the server, the client's local address is the peer address, which is what whoAmI is
// expected to answer. The address object is the caller's to delete.
std::string localAddressOf(const JSocket& socket) {
  const std::unique_ptr<JSockAddr> local(socket.getLocalAddress());
  return local->toString();
}

TEST_F(JRPCServerTest, AnswersEachShapeOfRequestLine) {
  InProcessService peer;
  // All cases share this connection, so a failed request must leave it usable, and notify has to
  // come before the lastNotification that reads back its parameters.
  const auto io = lineClient(peer.port());
  // Long enough to be cut: the message keeps 504 characters, 33 of them up to the opening quote
  // and then 471 x's, so the line with "FAILED " is 511 long and the closing quote is lost.
  const std::string longText(600, 'x');
  const struct {
    // Some shapes are accepted loosely: blanks around names and values, a number in quotes, a
    // missing closing parenthesis. Line breaks inside an error text come back as one space each,
    // so "two\r\nlines\n" still fits one answer line. echo returns its parameters in name order,
    // whatever order they were sent in.
    std::string request;
    std::optional<std::string> answer;  // none: one-way, no answer line
  } cases[] = {
      {"PING", "PONG"},
      {" PING", "FAILED ProtocolError: function name syntax error ' PING'"},
      {"ping", "FAILED ProtocolError: function name syntax error 'ping'"},
      {"", "FAILED ProtocolError: function name syntax error ''"},
      {"ec ho(a=1)", "FAILED ProtocolError: function name syntax error 'ec ho(a=1)'"},
      {"(a=1)", "FAILED ProtocolError: missing function name '(a=1)'"},
      {"getFoo()", "FAILED ProtocolError: unknown function 'getFoo'"},
      {"add(a=1)", "FAILED RPCMissingParameter: 'b'"},
      {"add(a=yes)", "FAILED ProtocolError: cannot determine parameter type 'a'"},
      {"add(a=1, b=[01])", "FAILED TypeMismatch for parameter 'b' : wanted '3', actual '1'"},
      {"add(a=2, b=3)", "OK sum=5"},
      {" \tadd ( a = 2 ,b=\"3\" )", "OK sum=5"},
      {"add(a=2, b=3", "OK sum=5"},
      {"fail(text=\"boom\")", "FAILED boom"},
      {"fail(text=\"two\\r\\nlines\\n\")", "FAILED two  lines "},
      {longText + "()", "FAILED " + ("ProtocolError: unknown function '" + longText + "'").substr(0, 504)},
      {"echo()", "OK "},
      {"echo(b=\"x\\\"y\", a=1, c=[01FF], d=true, e=0.5)", "OK a=1, b=\"x\\\"y\", c=[01FF], d=true, e=0.5"},
      {"notify(x=1)", std::nullopt},
      {"lastNotification()", "OK x=1"},
      {"whoAmI()", "OK peer=\"" + localAddressOf(*io->getSocket()) + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    io->writeLine(c.request.c_str());
    // Reading here would wait for a line that is not due. Were the server to answer notify after
    // all, the next case would read that line and fail.
    if (!c.answer) continue;
    const char* line = io->readLine();
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(*c.answer, line);
  }
}

// Handlers whose names differ in their last byte, in case and in bytes above 0x7F.
class NamesService : public JRPCService {
 public:
  NamesService() : JRPCService(loopback(0), false, nullptr, "NamesService") {
    // The table is set before start, so that no request can arrive while there are no handlers.
    declareMethods();
    start();
  }
  // The handlers are members of this class, so the service is shut down while the object is still
  // whole.
  ~NamesService() override { shutdown(); }

 protected:
  void declareMethods() override {
    // The rows are deliberately out of byte order, which would be get, get1, getA, get_, geta and
    // then the name with 0xC3. Compared as signed chars, 0xC3 would come before 'e' instead.
    static constexpr HandlerRow kRows[] = {method<&NamesService::answer<0>>("get_"),
                                           method<&NamesService::answer<1>>("getA"),
                                           method<&NamesService::answer<2>>("g\xC3\xA9t"),
                                           method<&NamesService::answer<3>>("get"),
                                           method<&NamesService::answer<4>>("get1"),
                                           method<&NamesService::answer<5>>("geta"),
                                           {}};
    setMethods(kRows);
  }

 private:
  // Each row gets its own instance, so the n in the answer tells which row the lookup found.
  template <int n>
  void answer(const JParams&, JParams& out) {
    out.setInt64("n", n);
  }
};

TEST_F(JRPCServerTest, FindsEachHandlerByItsExactBytes) {
  NamesService names;
  const auto io = lineClient(static_cast<uint16_t>(names.getPort()));
  // The misses sit next to real names: ge is a prefix, gets is one byte longer than get, and the
  // last stops inside a two-byte character.
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"get_()", "OK n=0"},
      {"getA()", "OK n=1"},
      {"g\xC3\xA9t()", "OK n=2"},
      {"get()", "OK n=3"},
      {"get1()", "OK n=4"},
      {"geta()", "OK n=5"},
      {"ge()", "FAILED ProtocolError: unknown function 'ge'"},
      {"gets()", "FAILED ProtocolError: unknown function 'gets'"},
      {"g\xC3()", "FAILED ProtocolError: unknown function 'g\xC3'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    io->writeLine(c.request);
    const char* line = io->readLine();
    ASSERT_NE(nullptr, line);
    EXPECT_STREQ(c.answer, line);
  }
}

// Recognises connection threads by a part of their name. If the server named them differently,
// this would count 0 and the wait below would end at once.
size_t connectionThreads() {
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  return static_cast<size_t>(std::count_if(running.begin(), running.end(), [](const RunningThreadRecord& r) {
    return r.name.find("::Connection(") != std::string::npos;
  }));
}

TEST_F(JRPCServerTest, LogsRequestsAnswersAndAClientResetButNotACleanClose) {
  // Created before the peer, so it is destroyed after it and still captures while the peer shuts
  // down.
  ScopedLogCapture capture(0xFFFFFFFFu, "%w|%m");
  InProcessService peer;
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "clean close");
    auto io = lineClient(peer.port());
    io->writeLine("add(a=2, b=3)");
    // Waiting for the answer makes sure the request has been handled before the connection is
    // closed.
    ASSERT_NE(nullptr, io->readLine());
    if (!reset) {
      // With l_onoff at 0 the close is an ordinary one. The other pass leaves the socket's options
      // alone, and the server is expected to see a reset.
      const linger graceful{0, 0};
      io->getSocket()->setOption(SOL_SOCKET, SO_LINGER, &graceful, sizeof graceful);
    }
    // The capture keeps the lines of both passes, so each pass compares against the count before
    // its own close.
    const size_t disconnectedBefore = capture->linesContaining("Client disconnected").size();
    io.reset();
    // The count is taken once the connection's thread has gone; earlier, a missing line could just
    // be one not logged yet.
    EXPECT_TRUE(eventually([] { return connectionThreads() == 0; }));
    const auto disconnected = capture->linesContaining("Client disconnected");
    EXPECT_EQ(disconnectedBefore + (reset ? 1 : 0), disconnected.size());
    // The check above does not stop the test, and back() on an empty vector is undefined.
    if (reset && !disconnected.empty()) {
      EXPECT_EQ(21, disconnected.back().level);
    }
  }
  const auto processing = capture->linesContaining("Processing request: 'add(a=2, b=3)'.");
  ASSERT_EQ(2u, processing.size());
  EXPECT_EQ(21, processing[0].level);
  EXPECT_EQ(2u, capture->linesContaining("Answering 'OK sum=5' for request 'add(a=2, b=3)'.").size());
}

TEST_F(JRPCServerTest, DispatchRunsAHandlerOfEachKindAndPassesItsErrorOn) {
  InProcessService peer;
  JTCPSocket socket(nullptr, "unconnected");
  // The caller owns the returned parameters.
  const std::unique_ptr<JParams> sum(peer.service.dispatch("add(a=40, b=2)", socket));
  ASSERT_NE(nullptr, sum);
  int64_t value = 0;
  EXPECT_TRUE(sum->getInt64("sum", value, true));
  EXPECT_EQ(42, value);
  // A one-way handler gives a null result, by which a caller can tell that no answer is due.
  EXPECT_EQ(nullptr, peer.service.dispatch("notify(y=2)", socket));
  // The delete matters only if dispatch returns instead of throwing; the result is then freed and
  // the test fails on the null below.
  const auto missing = thrown<JRPCMissingParameterError>([&] { delete peer.service.dispatch("add(a=1)", socket); });
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ("b", missing->name);
  const auto syntax = thrown<JRPCProtocolError>([&] { delete peer.service.dispatch("add(=1)", socket); });
  ASSERT_NE(nullptr, syntax);
  EXPECT_EQ(kRPCMissingParameterName, syntax->code);
}

}  // namespace
