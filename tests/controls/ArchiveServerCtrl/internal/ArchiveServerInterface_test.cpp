/*
 * Checks how ArchiveServerInterface turns its calls into request lines for an archive server and
 * reads the answers. Queries wait for a reply and take their values from it, while player commands
 * are posted without one and must arrive in the order of the calls. The fixture puts a client
 * between the interface and a fake server that answers by function name and records each line. The
 * error tests build their own peer and client, and expect failures to be thrown as JError
 * pointers, which the catcher deletes.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"

namespace {

constexpr int32_t kTimeoutMs = 2000;

// A fake archive server: fixed answers by function name, every request line recorded.
class ArchiveServerInterfaceTest : public SocketTest {
 protected:
  static std::optional<std::string> answer(const std::string& line) {
    // The name is the text before the first bracket, so "step(streamNumber=0)" gives "step".
    // Parameters do not affect the answer.
    const std::string function = line.substr(0, line.find('('));
    if (function == "getSourceType") return "OK lSourceType=3";
    if (function == "getSourceStart") return "OK qwSourceStart=13000000000000000";
    if (function == "getSourceEnd") return "OK qwSourceEnd=13000000099000000";
    // A negative number shows that the sign survives the way through the text.
    if (function == "getStreamPointer") return "OK pStream=-559038737";
    if (function == "getBufferDurationMs") return "OK iDenominator=25, iNumerator=1000";
    if (function == "getTimeSpans") return "OK " + spanAnswer();
    return std::nullopt;  // posted commands get no answer
  }
  // The map is written by the serialiser of the RPC library itself, so the fake answer has the
  // layout that the client reads and no second copy of it is kept here.
  static std::string spanAnswer() {
    jrpc_map<int32_t, std::string> spans;
    spans[10] = "alarm";
    spans[20] = "protected";
    JRPCSerialisation serialisation;
    serialisation.writeObject("mapTimeSpans", spans);
    return serialisation.rawText();
  }

  void SetUp() override {
    SocketTest::SetUp();
    fakeServer = std::make_unique<LinePeer>(&ArchiveServerInterfaceTest::answer);
    client = std::make_unique<RecordingClient>(fakeServer->port(), false, true, 0, 0, nullptr);
    // The interface is given the client by reference, so TearDown() drops the interface first,
    // then the client and last the peer.
    server = std::make_unique<ArchiveServerInterface>(*client, kTimeoutMs);
  }
  void TearDown() override {
    server.reset();
    client.reset();
    fakeServer.reset();
    SocketTest::TearDown();
  }

  std::unique_ptr<LinePeer> fakeServer;
  std::unique_ptr<RecordingClient> client;
  std::unique_ptr<ArchiveServerInterface> server;
};

using ArchiveServerErrorsTest = SocketTest;

}  // namespace

TEST_F(ArchiveServerInterfaceTest, QueriesSendTheirRequestsAndReadTheirAnswers) {
  EXPECT_EQ(3, server->getSourceType());
  EXPECT_EQ(13000000000000000u, server->getSourceStart().value);
  EXPECT_EQ(13000000099000000u, server->getSourceEnd().value);
  EXPECT_EQ(-559038737, server->getStreamPointer());
  int32_t numerator = 0, denominator = 0;
  // The fake answer names the denominator before the numerator, so the values must be picked by
  // name: 1000 and 25, not the other way round.
  server->getBufferDurationMs(2, numerator, denominator);
  EXPECT_EQ(1000, numerator);
  EXPECT_EQ(25, denominator);
  jrpc_map<int32_t, std::string> spans;
  // This entry must be gone afterwards: the call replaces the content of the map and does not add
  // to it.
  spans[99] = "stale";
  server->getTimeSpans(JTime(13000000000000000), JTime(13000000099000000), spans);
  const std::map<int32_t, std::string> expected{{10, "alarm"}, {20, "protected"}};
  using SpanMap = std::map<int32_t, std::string>;
  // The cast lets both sides be compared as a plain std::map.
  EXPECT_EQ(expected, static_cast<const SpanMap&>(spans));

  EXPECT_EQ((std::vector<std::string>{"getSourceType()", "getSourceStart()", "getSourceEnd()", "getStreamPointer()",
                                      "getBufferDurationMs(streamNumber=2)",
                                      "getTimeSpans(qwStart=13000000000000000, qwEnd=13000000099000000)"}),
            fakeServer->lines());
}

TEST_F(ArchiveServerInterfaceTest, PlayerCommandsArePostedInOrderWithTheirParameters) {
  // 13000000000000001 is odd and above 2^53, so a way through double would lose its last digit.
  // The rate of -2 to 3 checks that the sign is kept.
  server->play2(JTime(13000000000000001), JTime(13000000000500000), true, -2, 3, 0);
  server->play(false, 1, 1, 0);
  server->step(0);
  server->pause2(JTime(13000000001000000), 0);
  // This call takes no stream number, yet its line carries streamNumber=0.
  server->pause();
  server->seekToTimeStamp(JTime(13000000002000000), JTime(0), false, 1, 1, 0);
  // Posted commands return without waiting for the peer, so all six lines must have arrived before
  // they are compared.
  ASSERT_TRUE(fakeServer->waitForLines(6));
  EXPECT_EQ((std::vector<std::string>{
                "play2(timeStampNtp=13000000000000001, timePlayStart=13000000000500000, bTimeMode=true, "
                "iRateNumerator=-2, iRateDenominator=3, streamNumber=0)",
                "play(bTimeMode=false, iRateNumerator=1, iRateDenominator=1, streamNumber=0)",
                "step(streamNumber=0)",
                "pause2(timeStampNtp=13000000001000000, streamNumber=0)",
                "pause(streamNumber=0)",
                "seekToTimeStamp(timeThen=13000000002000000, timePlayStart=0, bTimeMode=false, iRateNumerator=1, "
                "iRateDenominator=1, streamNumber=0)",
            }),
            fakeServer->lines());
}

TEST_F(ArchiveServerErrorsTest, AnswersWithoutTheirValuesOrFailuresAreThrown) {
  // An answer that lacks just one of two values must fail as a whole, and a value of the wrong
  // type counts as much as one that is absent.
  const struct {
    const char* what;
    const char* reply;
    std::function<void(ArchiveServerInterface&)> call;
  } cases[] = {
      {"missing value", "OK other=1", [](ArchiveServerInterface& s) { s.getSourceType(); }},
      {"wrong type", "OK qwSourceStart=\"soon\"", [](ArchiveServerInterface& s) { s.getSourceStart(); }},
      {"one of two values", "OK iNumerator=1",
       [](ArchiveServerInterface& s) {
         int32_t n = 0, d = 0;
         s.getBufferDurationMs(0, n, d);
       }},
      {"no span map", "OK something=1",
       [](ArchiveServerInterface& s) {
         jrpc_map<int32_t, std::string> spans;
         s.getTimeSpans(JTime(1), JTime(2), spans);
       }},
      {"failed", "FAILED no such source", [](ArchiveServerInterface& s) { s.getSourceEnd(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinePeer peer([&](const std::string&) { return std::optional<std::string>(c.reply); });
    RecordingClient client(peer.port(), false, true, 0, 0, nullptr);
    ArchiveServerInterface archive(client, kTimeoutMs);
    // Errors are thrown as pointers, so the test owns what it catches. If nothing is thrown the
    // pointer stays null, the check fails and the delete does nothing.
    JError* thrown = nullptr;
    try {
      c.call(archive);
    } catch (JError* error) {
      thrown = error;
    }
    EXPECT_NE(nullptr, thrown);
    delete thrown;
  }
}

TEST_F(ArchiveServerErrorsTest, ALinkThatIsDownSendsNothing) {
  {
    // This peer would answer if it were asked, so an empty list of lines shows that the client
    // sent nothing.
    LinePeer peer([](const std::string&) { return std::optional<std::string>("OK lSourceType=1"); });
    JRPCClient idle("127.0.0.1", peer.port(), 2500, 2500, false, false, 0, 0, false, true, nullptr, "idle");
    ArchiveServerInterface archive(idle, kTimeoutMs);
    // One call that waits for an answer and one that is only posted: both must throw while the
    // link is down.
    for (const std::function<void()>& call :
         std::vector<std::function<void()>>{[&] { archive.getSourceType(); }, [&] { archive.pause(); }}) {
      JError* thrown = nullptr;
      try {
        call();
      } catch (JError* error) {
        thrown = error;
      }
      // dynamic_cast turns a null pointer into null, so this check also fails when the call throws
      // nothing or throws an error of another type.
      EXPECT_NE(nullptr, dynamic_cast<JRPCConnectionLostError*>(thrown));
      delete thrown;
    }
    idle.shutdown();
    EXPECT_TRUE(peer.lines().empty());
  }
  cleanupWinsock();
}
