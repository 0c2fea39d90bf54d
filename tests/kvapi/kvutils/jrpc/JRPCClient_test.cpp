// Tests of JRPCClient: calls of every form and value type to a service in a second process,
// failures and remote errors, one-way posts, serialised objects; the link's faults: a killed and
// restarted server, "pong" in lower case, a server that never answers, a refused first
// connection; keep-alives during calls, concurrent calls, shutdown during a connection attempt.
#include "kvapi/kvutils/jrpc/JRPCClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/kvapi/kvutils/jrpc/RPCPeerProcess.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/peers/LeakProbe.h"
#include "tests/peers/RPCTestObjects.h"
#include "tests/support/LogCapture.h"

namespace {

// Both periods are short so that several of them pass within one test; the check on the
// reconnection time allows for some imprecision in them.
constexpr int32_t kKeepAliveMs = 200;
constexpr int32_t kRetryMs = 300;
constexpr int32_t kNever = 600000;  // a retry period that does not pass within a test

class JRPCClientTest : public ScaledTimeTest {
 protected:
  // Handed to clients by address. As a member of the fixture it outlives each client made in a
  // test body.
  uint32_t traceMask = kTraceEverything;
};

// Takes ownership of the answer, which must not be null. The text lists the values by name, so it
// does not depend on the order in which they were sent.
std::string paramsText(JParams* params) {
  const std::unique_ptr<JParams> owned(params);
  std::string text;
  owned->toString(text, ',');
  return text;
}

// Takes over an array made with new[]; the returned string is built before the array is freed.
std::string takeAnswer(char* text) {
  const std::unique_ptr<char[]> owned(text);
  return text;
}

// The monitor thread is found by its exact name, which holds host and port. Tests that wait for
// its end therefore depend on no other client using the same port.
bool monitorRunning(uint16_t port) {
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  const std::string name = "JRPCClient - host=127.0.0.1, port=" + std::to_string(port);
  for (const auto& r : running)
    if (r.name == name) return true;
  return false;
}

TEST_F(JRPCClientTest, CallsOfEveryFormCarryEveryValueTypeToAnotherProcess) {
  RPCPeerProcess peer;
  ASSERT_TRUE(peer.running());
  RecordingClient client(peer.port(), false, true, 0, 0, nullptr);

  const uint8_t bytes[] = {0x00, 0x01, 0xFF};
  // Each variant takes the address of the one after it, so the chain is built from its end; `a`
  // then heads a, b, c, d, e.
  JVariant e = JVariant::fromDouble("e", -0.5);
  JVariant d = JVariant::fromBool("d", false, &e);
  JVariant c = JVariant::fromBinary("c", bytes, sizeof bytes, &d);
  // A quote, a backslash, tab, carriage return, line feed, a control byte and a two-byte UTF-8
  // character: what the text form has to escape, next to what it passes through.
  JVariant b = JVariant::fromString("b", "x\"y\\\t\r\n\x01\xC3\xA9", &c);
  // The smallest 64-bit integer, whose absolute value does not fit the type.
  JVariant a = JVariant::fromInt64("a", INT64_MIN, &b);
  const std::vector<JVariant> vector = {a, b, c, d, e};
  std::string text;
  a.toString(text);
  const std::string expected =
      "a=-9223372036854775808, b=\"x\\\"y\\\\\\t\\r\\n\\x01\xC3\xA9\", c=[0001FF], d=false, e=-0.5";
  // Checked before any call because this text is also the input of the string forms; a local
  // formatting fault then does not look like one of the link.
  ASSERT_EQ(expected, text);

  // Shared by the three text forms; takeAnswer() frees each result before the next form overwrites
  // the pointer.
  char* out = nullptr;
  const struct {
    const char* form;
    std::function<std::string()> call;
  } forms[] = {
      {"callVariantsForText",
       [&] {
         client.callVariantsForText("echo", &a, out, kBoundMs);
         return takeAnswer(out);
       }},
      {"callVariants", [&] { return paramsText(client.callVariants("echo", &a, kBoundMs)); }},
      {"callStringForText",
       [&] {
         client.callStringForText("echo", text.c_str(), out, kBoundMs);
         return takeAnswer(out);
       }},
      {"callString", [&] { return paramsText(client.callString("echo", text.c_str(), kBoundMs)); }},
      {"callParamsForText",
       [&] {
         client.callParamsForText("echo", vector, out, kBoundMs);
         return takeAnswer(out);
       }},
      {"call", [&] { return paramsText(client.call("echo", vector, kBoundMs)); }},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    EXPECT_EQ(expected, f.call());
  }

  // Equal text does not prove equal types, so the values are also read back with the typed
  // getters.
  const std::unique_ptr<JParams> values(client.callVariants("echo", &a, kBoundMs));
  int64_t integer = 0;
  std::string string;
  uint8_t* binary = nullptr;
  uint32_t length = 0;
  bool boolean = true;
  double real = 0;
  ASSERT_TRUE(values->getInt64("a", integer, true) && values->getStdString("b", string, true) &&
              values->getBinary("c", binary, &length, true) && values->getBool("d", boolean, true) &&
              values->getDouble("e", real, true));
  const std::unique_ptr<uint8_t[]> ownedBinary(binary);
  EXPECT_EQ(INT64_MIN, integer);
  EXPECT_EQ("x\"y\\\t\r\n\x01\xC3\xA9", string);
  ASSERT_EQ(sizeof bytes, length);
  EXPECT_EQ(0, std::memcmp(bytes, binary, length));
  EXPECT_FALSE(boolean);
  EXPECT_EQ(-0.5, real);

  // The server reads numbers by their prefix: 010 is octal and gives 8, 0x1F gives 31. The
  // exponent form 1e2 comes back as 100.
  EXPECT_EQ("a=8, b=31, c=-7, d=100", paramsText(client.callString("echo", "a=010, b=0x1F, c=-7, d=1e2", kBoundMs)));
  EXPECT_TRUE(client.events().empty());  // connected in the constructor: no linkUp
}

TEST_F(JRPCClientTest, FailedAnswersAndRemoteErrorListsReachTheCallerAndLeaveTheLinkUp) {
  RPCPeerProcess peer;
  ASSERT_TRUE(peer.running());
  RecordingClient client(peer.port(), false, true, 0, 0, nullptr);

  // An error raised by the service's function, a function that does not exist, and a call without
  // a needed parameter. All three reach the caller as the text of the answer line, starting with
  // FAILED.
  const struct {
    const char* function;
    const char* parameters;
    const char* text;
  } failures[] = {
      {"fail", "text=\"boom\"", "FAILED boom"},
      {"getFoo", "", "FAILED ProtocolError: unknown function 'getFoo'"},
      {"add", "a=1", "FAILED RPCMissingParameter: 'b'"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.function);
    // A call returns an object that the caller owns; the delete frees it should the call
    // unexpectedly succeed.
    const auto error = thrown<JTextError>([&] { delete client.callString(f.function, f.parameters, kBoundMs); });
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ(f.text, error->text);
  }

  const std::unique_ptr<JParams> answer(client.callString("remoteErrors", "count=3", kBoundMs));
  const JRPCRemoteError errors(answer.get());
  // An assertion, as the loop below runs over this count and would check nothing if it were 0.
  ASSERT_EQ(3u, errors.count());
  for (size_t n = 0; n < errors.count(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(static_cast<int32_t>(n), errors.getDescription(n)->getId());
    EXPECT_EQ("Threshold" + std::to_string(n), errors.getDescription(n)->getName());
    EXPECT_EQ("out of range", errors.getDescription(n)->getMessage());
  }
  EXPECT_TRUE(client.isConnected());
  // A second look at the link after the failures: an answer left unread would be taken for this
  // one.
  EXPECT_EQ("sum=5", paramsText(client.callString("add", "a=2, b=3", kBoundMs)));
}

TEST_F(JRPCClientTest, OneWayPostsAreNotAnsweredAndSocketHandlersSeeTheClient) {
  RPCPeerProcess peer;
  ASSERT_TRUE(peer.running());
  RecordingClient client(peer.port(), false, true, 0, 0, nullptr);

  // Linked behind `x`, so the post carries both; they come back sorted, with "note" first.
  JVariant note = JVariant::fromString("note", "hi");
  JVariant x = JVariant::fromInt32("x", 7, &note);
  client.post("notify", &x);
  // Had the post been answered, this call would read that answer instead of its own.
  EXPECT_EQ("note=\"hi\", x=7", paramsText(client.callString("lastNotification", "", kBoundMs)));

  const std::unique_ptr<JSockAddr> local(client.getLocalAddress());
  ASSERT_NE(nullptr, local);
  // The server's handler reports the peer address of its socket, which must be the client's own
  // local address, port included.
  EXPECT_EQ("peer=\"" + local->toString() + "\"", paramsText(client.callString("whoAmI", "", kBoundMs)));
}

TEST_F(JRPCClientTest, SerialisedObjectsMapsVectorsAndSetsTravelBothWays) {
  RPCPeerProcess peer;
  ASSERT_TRUE(peer.running());
  RecordingClient client(peer.port(), false, true, 0, 0, nullptr);

  TestCamera cam;
  cam.name = "Gate \"North\"";
  cam.id = 41;
  cam.enabled = true;
  cam.gain = 2.25;
  cam.presets = jrpc_vector<int32_t>({1, 2, 3});
  // A negative number, zero and the largest 32-bit integer.
  const jrpc_vector<int32_t> ids({-5, 0, 2147483647});
  jrpc_map<std::string, int32_t> names;
  names["front"] = 1;
  names["rear"] = 2;
  jrpc_set<std::string> tags;
  tags.insert("outdoor");
  JRPCSerialisation request;
  request.writeObject("cam", cam);
  request.writeObject("ids", ids);
  request.writeObject("names", names);
  request.writeObject("tags", tags);

  // linkVar() gives the head of the chain of written objects, so one call carries all four.
  JRPCDeserialisation answer(client.callVariants("transform", request.linkVar(), kBoundMs), true);
  TestCamera camBack;
  jrpc_vector<int32_t> idsBack;
  // Key and value types are swapped against `names`, because the service sends the map back
  // inverted.
  jrpc_map<int32_t, std::string> namesBack;
  jrpc_set<std::string> tagsBack;
  ASSERT_TRUE(answer.readObject("cam", camBack, true));
  ASSERT_TRUE(answer.readObject("ids", idsBack, true));
  ASSERT_TRUE(answer.readObject("names", namesBack, true));
  ASSERT_TRUE(answer.readObject("tags", tagsBack, true));
  EXPECT_EQ(cam.name, camBack.name);
  // The service answers with changed data, which a mere echo could not match: the id goes from 41
  // to 42, both vectors are reversed, and the set gains "seen".
  EXPECT_EQ(42, camBack.id);
  EXPECT_TRUE(camBack.enabled);
  EXPECT_EQ(2.25, camBack.gain);
  // The cast to the standard container picks its comparison and its printing.
  EXPECT_EQ((std::vector<int32_t>{3, 2, 1}), static_cast<std::vector<int32_t>&>(camBack.presets));
  EXPECT_EQ((std::vector<int32_t>{2147483647, 0, -5}), static_cast<std::vector<int32_t>&>(idsBack));
  using Inverted = std::map<int32_t, std::string>;
  EXPECT_EQ((Inverted{{1, "front"}, {2, "rear"}}), static_cast<Inverted&>(namesBack));
  EXPECT_EQ((std::set<std::string>{"outdoor", "seen"}), static_cast<std::set<std::string>&>(tagsBack));
}

TEST_F(JRPCClientTest, AKilledServerIsReportedOnceAndTheLinkComesBackAfterTheRetryPeriod) {
  auto first = std::make_unique<RPCPeerProcess>();
  ASSERT_TRUE(first->running());
  // Kept for the second server, which has to listen where the client goes on trying.
  const uint16_t port = first->port();
  RecordingClient client(port, true, true, kRetryMs, kKeepAliveMs, nullptr);
  ASSERT_TRUE(client.isConnected());

  // No call is running at this time, so it is the keep-alive that has to notice the loss.
  first->kill();
  ASSERT_TRUE(client.waitForEvents(1));
  const LinkEvent down = client.events()[0];
  EXPECT_FALSE(down.up);
  EXPECT_TRUE(down.connectionLost) << down.error;
  // While the link is down a call fails with the connection error; it does not wait for the
  // reconnection.
  const auto lost = thrown<JRPCConnectionLostError>([&] { delete client.callString("add", "a=1, b=2", kBoundMs); });
  EXPECT_NE(nullptr, lost);

  RPCPeerProcess second(port);
  ASSERT_TRUE(second.running());
  ASSERT_TRUE(client.waitForEvents(2));
  const auto events = client.events();
  // Exactly two events: one down and one up. The retries in between must not be reported.
  ASSERT_EQ(2u, events.size()) << "the link went down more than once";
  EXPECT_TRUE(events[1].up);
  // The reconnection waits a retry period after the failed keep-alive, which came at most one
  // tick before the link-down report.
  EXPECT_GE(events[1].at - down.at, std::chrono::milliseconds(kRetryMs - 100));
  EXPECT_EQ("sum=3", paramsText(client.callString("add", "a=1, b=2", kBoundMs)));
}

TEST_F(JRPCClientTest, ALowerCasePongTakesTheLinkDownAndWithoutRetryEndsTheMonitor) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%w|%m");
  // The peer answers line by line as this function says; an empty optional means that it stays
  // silent.
  LinePeer peer([](const std::string& line) -> std::optional<std::string> {
    if (line == "PING") return "pong";
    return std::nullopt;
  });
  RecordingClient client(peer.port(), false, true, 0, kKeepAliveMs, &traceMask);
  ASSERT_TRUE(client.waitForEvents(1));
  EXPECT_TRUE(client.events()[0].connectionLost);
  // Without retry the monitor has nothing left to do after the loss, so its thread must end on its
  // own while the client still exists.
  EXPECT_TRUE(eventually([&] { return !monitorRunning(peer.port()); }));
  // The question marks are escaped so that the compiler can't read them as a trigraph.
  const std::string down =
      "RPC Connection to 127.0.0.1:" + std::to_string(peer.port()) + " down, giving up: ProtocolError: pong '\?\?\?'.";
  const auto lines = capture->linesContaining(down);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(9, lines[0].level);
  EXPECT_EQ(1u, capture->linesContaining("<-- pong").size());
  EXPECT_NE(nullptr, thrown<JRPCConnectionLostError>([&] { delete client.callString("echo", "", kBoundMs); }));
}

TEST_F(JRPCClientTest, AnUnansweredCallTimesOutAfterItsTimeOut) {
  // The same silence has two outcomes: with retry the call gives up the link and reports it lost,
  // without retry it only times out and the link stays up.
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "retry" : "no retry");
    LinePeer silent([](const std::string&) { return std::nullopt; });
    RecordingClient client(silent.port(), retry, true, kNever, 0, nullptr);
    const auto start = Clock::now();
    JError* error = raisedBy([&] { delete client.callString("echo", "", 300); });
    const int64_t waited = elapsedMs(start);
    ASSERT_NE(nullptr, error);
    // A little under the 300 ms asked for, to allow for coarse timers.
    EXPECT_GE(waited, 280);
    EXPECT_LT(waited, kBoundMs);
    if (retry) {
      EXPECT_NE(nullptr, dynamic_cast<JRPCConnectionLostError*>(error)) << takeText(error);
      // The link is marked lost and reported at the monitor's next pass.
      ASSERT_TRUE(client.waitForEvents(1));
      EXPECT_FALSE(client.events()[0].up);
    } else {
      // The helper takes over the error object, so the pointer is cleared to keep the delete below
      // from freeing it twice.
      expectTimeout(error);
      error = nullptr;
      EXPECT_TRUE(client.isConnected());
    }
    delete error;
  }
}

TEST_F(JRPCClientTest, AnAnswerThatComesAfterItsCallTimedOutIsNeverTakenForTheNextOne) {
  LinePeer late([](const std::string& line) -> std::optional<std::string> {
    if (line == "PING") return "PONG";
    // rfind() with position 0 matches only at the start of the line.
    if (line.rfind("slow", 0) == 0) return std::nullopt;  // answered later by the test
    return "OK call=\"" + line + "\"";
  });
  RecordingClient client(late.port(), false, true, kNever, 0, nullptr);
  // Two calls are given up, so the client has two answers outstanding that it must drop when they
  // come.
  for (const char* slow : {"slow1", "slow2"}) expectTimeout(raisedBy([&] { delete client.callString(slow, "", 100); }));
  // Both late answers are on the wire before the next call is sent. A client that took the next
  // line it read would hand "slow1" to "first".
  ASSERT_TRUE(late.sendLine("OK call=\"slow1\""));
  ASSERT_TRUE(late.sendLine("OK call=\"slow2\""));
  for (const char* function : {"first", "second"}) {
    std::unique_ptr<JParams> answer(client.callString(function, "", kBoundMs));
    std::string call;
    ASSERT_TRUE(answer->getStdString("call", call, true));
    // The peer quotes the line it received, which for empty parameters is the name followed by
    // "()"; this ties each answer to its own call.
    EXPECT_EQ(std::string(function) + "()", call);
  }
  EXPECT_TRUE(client.isConnected());
}

TEST_F(JRPCClientTest, AnAnswerThatNeverComesCostsLaterCallsAndKeepAlivesNothing) {
  // In order, as a server answers: "never" gets no answer, "late" gets its answer just before
  // the answer to the next line, everything else is answered at once.
  std::mutex mutex;
  bool lateOwed = false;
  LinePeer peer([&](const std::string& line) -> std::optional<std::string> {
    std::lock_guard guard(mutex);
    if (line.rfind("never", 0) == 0) return std::nullopt;
    if (line.rfind("late", 0) == 0) {
      lateOwed = true;
      return std::nullopt;
    }
    std::string answer = line == "PING" ? "PONG" : "OK call=\"" + line + "\"";
    // Two lines in one send, the overdue answer first. The client must skip exactly this one:
    // "never" stays unanswered for good, so counting the calls that timed out would skip one line
    // too many.
    if (lateOwed) answer = "OK call=\"late()\"\r\n" + answer;
    lateOwed = false;
    return answer;
  });
  RecordingClient client(peer.port(), false, true, kNever, kKeepAliveMs, nullptr);
  auto callFor = [&](const char* function) {
    std::unique_ptr<JParams> answer(client.callString(function, "", kBoundMs));
    std::string call;
    EXPECT_TRUE(answer->getStdString("call", call, true));
    EXPECT_EQ(std::string(function) + "()", call);
  };
  for (const char* unanswered : {"never", "late"})
    expectTimeout(raisedBy([&] { delete client.callString(unanswered, "", 100); }));
  callFor("first");
  callFor("second");
  // Keep-alives go on being answered and the link stays up.
  auto pings = [&] {
    // Counted from the lines the peer has received, so this sees keep-alives that were really
    // sent.
    const auto lines = peer.lines();
    return std::count(lines.begin(), lines.end(), "PING");
  };
  const auto before = pings();
  // Three more keep-alives show that each got its own PONG, as a wrong answer would have taken the
  // link down.
  EXPECT_TRUE(eventually([&] { return pings() >= before + 3; }));
  callFor("third");
  EXPECT_TRUE(client.events().empty());
  EXPECT_TRUE(client.isConnected());
}

TEST_F(JRPCClientTest, ARefusedFirstConnectionIsReportedOnceThenTheLinkComesUp) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  // Bound but not listening: the port is reserved for the test, and connections to it are refused
  // until listen() is called.
  JTCPSocket server(nullptr, "not yet listening");
  server.JSocket::bind(loopback(0));
  RecordingClient client(server.getLocalPort(), true, false, 0, 0, &traceMask);
  ASSERT_TRUE(client.waitForEvents(1));
  EXPECT_FALSE(client.events()[0].up);
  EXPECT_NE(std::string::npos, client.events()[0].error.find("WSAConnect")) << client.events()[0].error;
  // Attempts go on at every tick; none is reported.
  EXPECT_TRUE(eventually([&] { return capture->linesContaining("Connecting to").size() >= 3; }));
  server.listen(SOMAXCONN);
  ASSERT_TRUE(client.waitForEvents(2));
  const auto events = client.events();
  EXPECT_EQ(2u, events.size());
  EXPECT_TRUE(events[1].up);
  EXPECT_EQ(1u, capture->linesContaining("back up.").size());
}

TEST_F(JRPCClientTest, WithoutAConnectionCallsAndPostsFailAtOnce) {
  JTCPSocket closed(nullptr, "closed");
  closed.JSocket::bind(loopback(0));
  RecordingClient client(closed.getLocalPort(), false, false, 0, 0, nullptr);
  ASSERT_TRUE(client.waitForEvents(1));
  // Without retry the first failure ends the monitor; only after that is it certain that nothing
  // can still bring the link up during the calls.
  EXPECT_TRUE(eventually([&] { return !monitorRunning(closed.getLocalPort()); }));
  EXPECT_NE(nullptr, thrown<JRPCConnectionLostError>([&] { delete client.callString("echo", "", kBoundMs); }));
  EXPECT_NE(nullptr, thrown<JRPCConnectionLostError>([&] { client.post("notify", nullptr); }));
}

TEST_F(JRPCClientTest, KeepAlivesGoOutEveryPeriodWhateverTheCalls) {
  std::mutex mutex;
  std::vector<Clock::time_point> pings;
  LinePeer peer([&](const std::string& line) -> std::optional<std::string> {
    // An answer without values, which the caller sees as an empty parameter list.
    if (line != "PING") return "OK ";
    std::lock_guard guard(mutex);
    pings.push_back(Clock::now());
    return "PONG";
  });
  RecordingClient client(peer.port(), false, true, 0, kKeepAliveMs, nullptr);
  int calls = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
  auto pingCount = [&] {
    std::lock_guard guard(mutex);
    return pings.size();
  };
  // Calls follow each other without a pause, so the keep-alives have to find their turn among
  // them; the deadline ends the loop if they never do.
  while (pingCount() < 4 && Clock::now() < deadline) {
    EXPECT_EQ("", paramsText(client.callString("echo", "", kBoundMs)));
    ++calls;
  }
  ASSERT_GE(pingCount(), 4u);
  // Makes sure that the link was really busy during the measurement.
  EXPECT_GT(calls, 10);
  // A keep-alive notes its time before it waits for the call lock, which the calls may hold
  // for a while, so single gaps vary; on average they are a period long.
  std::lock_guard guard(mutex);
  // Four keep-alives have three gaps between them. The assertion above on their number also keeps
  // the divisor from being zero.
  const auto average = (pings.back() - pings.front()) / static_cast<int>(pings.size() - 1);
  EXPECT_GE(average, std::chrono::milliseconds(kKeepAliveMs / 2));
  EXPECT_TRUE(client.events().empty());
}

TEST_F(JRPCClientTest, ConcurrentCallsEachReadTheirOwnAnswer) {
  InProcessService peer(0);
  RecordingClient client(peer.port(), false, true, 0, kKeepAliveMs, nullptr);
  // The threads only count; the comparison is made in the test's own thread after they have been
  // joined.
  std::atomic<int> good{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t)
    callers.emplace_back([&, t] {
      for (int k = 0; k < 50; ++k) {
        // All 400 sums differ, as k stays below 50 and t moves in steps of 1000. Caller 2 at step
        // 7 expects 2007 and no other, so an answer given to the wrong caller is noticed.
        const std::string text = "a=" + std::to_string(t * 1000) + ", b=" + std::to_string(k);
        if (paramsText(client.callString("add", text.c_str(), kBoundMs)) == "sum=" + std::to_string(t * 1000 + k))
          ++good;
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(400, good.load());
}

TEST_F(JRPCClientTest, ShutdownEndsAConnectionAttemptInProgress) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  // A listener with a backlog of 0 and its queue filled answers no further connection request.
  const auto listener = loopbackListener(nullptr, 0);
  std::vector<std::unique_ptr<JTCPSocket>> queued;
  bool blackhole = false;
  // Connects until an attempt fails, which shows that the queue is full. Successful probes are
  // kept in `queued`, because closing them could free their places.
  for (int attempt = 0; attempt < 16 && !blackhole; ++attempt) {
    auto probe = std::make_unique<JTCPSocket>(nullptr, "probe");
    probe->setConnectTimeout(200);
    JError* error = raisedBy([&] { probe->connect(loopback(listener->getLocalPort())); });
    blackhole = error != nullptr;
    delete error;
    if (!blackhole) queued.push_back(std::move(probe));
  }
  // How many connections fit a backlog of 0 is up to the system; if none of the 16 attempts hangs,
  // the situation can't be produced.
  if (!blackhole) GTEST_SKIP() << "the system queued " << queued.size() << " connections on a backlog of 0";

  auto client = std::make_unique<RecordingClient>(listener->getLocalPort(), false, false, 0, 0, &traceMask, -1);
  // Shutdown is measured only once the attempt has begun; otherwise it could come before there is
  // anything to interrupt.
  ASSERT_TRUE(eventually([&] { return !capture->linesContaining("Connecting to").empty(); }));
  const auto start = Clock::now();
  client->shutdown();
  // The bound is far above the time needed to wake a thread, so that a slow machine does not fail
  // the test.
  EXPECT_LT(elapsedMs(start), 2000);
  for (const LinkEvent& e : client->events()) EXPECT_FALSE(e.up);
}

TEST_F(JRPCClientTest, DestroyedWithoutShutdownItWarnsAndStillStopsTheMonitor) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  JTCPSocket closed(nullptr, "closed");
  closed.JSocket::bind(loopback(0));
  // Created before the client, so that what the client leaves behind shows up as a difference.
  const LeakProbe probe;
  // The plain class is used and deleted at once, without the shutdown() call that a derived class
  // has to make in its destructor.
  delete new JRPCClient("127.0.0.1", closed.getLocalPort(), 2500, -1, true, false, kNever, 0, true, true, nullptr,
                        "unshut");
  // Gives the resources time to go away, up to the bound; an empty text means that nothing was
  // left.
  EXPECT_EQ("", probe.leaks(kBoundMs));
  const auto warnings =
      capture->linesContaining("JRPCClient::shutdown must be called in destructor of derivated class.");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(9, warnings[0].level);
}

}  // namespace
