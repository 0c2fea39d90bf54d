/*
 * Checks one ArchiveServerController against a fake archive server over a local socket: the
 * request lines it sends, the values it reads from the answers and the code it gives when a call
 * fails. The central part is how getTimeSpans() joins two sets, the spans fetched from the server
 * and those added locally with addTimeSpan(), which cut the fetched ones and mark the parts inside
 * as highlighted. The controller needs the server's port, so the server is built first and dropped
 * last. Some tests take the link away, either before a call or in the middle of one.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerController.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "tests/support/FakeArchivePeers.h"

namespace {

constexpr uint64_t kSecond = 1000000;

struct Piece {
  uint64_t start, end;  // microseconds after at(0)
  bool highlighted;
};

class ArchiveServerControllerTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    server = std::make_unique<FakeArchiveServer>();
    controller = std::make_unique<ArchiveServerController>("127.0.0.1", 4000, server->port(), "cam 1", 2500);
  }
  void TearDown() override {
    controller.reset();
    server.reset();
    SocketTest::TearDown();
  }
  // The pieces that getTimeSpans gives, in order.
  std::vector<Piece> pieces() {
    TimeSpanMap spans;
    // ASSERT macros need a function that returns void, so a failed query is only noted here and
    // the test goes on with an empty list.
    EXPECT_EQ(KV_NO_ERROR, controller->getTimeSpans(at(0), at(1000), spans));
    std::vector<Piece> out;
    // Times are taken relative to at(0), so that the expected values stay small numbers.
    for (const auto& [span, attributes] : spans)
      out.push_back(
          {span.m_startDate.value - at(0).value, span.m_endDate.value - at(0).value, attributes.m_bHighlighted});
    return out;
  }

  std::unique_ptr<FakeArchiveServer> server;
  std::unique_ptr<ArchiveServerController> controller;
};

// EXPECT_EQ on vectors of Piece needs this operator. It has to stay in the namespace of Piece,
// where argument-dependent lookup finds it.
bool operator==(const Piece& a, const Piece& b) {
  return a.start == b.start && a.end == b.end && a.highlighted == b.highlighted;
}
// GoogleTest finds this by the same lookup and uses it in failure messages. A star marks a
// highlighted piece, as in [120, 130]*.
void PrintTo(const Piece& p, std::ostream* os) {
  *os << "[" << p.start << ", " << p.end << (p.highlighted ? "]*" : "]");
}

}  // namespace

TEST_F(ArchiveServerControllerTest, QueriesSendTheirRequestsAndReadTheirAnswers) {
  int32_t type = 0, stream = 0;
  JTime start, end;
  EXPECT_EQ(KV_NO_ERROR, controller->getSourceType(type));
  EXPECT_EQ(KV_NO_ERROR, controller->getSourceStart(start));
  EXPECT_EQ(KV_NO_ERROR, controller->getSourceEnd(end));
  EXPECT_EQ(KV_NO_ERROR, controller->getStreamPointer(stream));
  EXPECT_EQ(1, type);
  EXPECT_EQ(at(0).value, start.value);
  EXPECT_EQ(at(3600).value, end.value);
  EXPECT_EQ(77, stream);
  TimeSpanMap spans;
  EXPECT_EQ(KV_NO_ERROR, controller->getTimeSpans(at(1), at(2), spans));
  // The list is compared as a whole, so it also shows that building the controller sends no
  // request line.
  EXPECT_EQ((std::vector<std::string>{
                "getSourceType()", "getSourceStart()", "getSourceEnd()", "getStreamPointer()",
                "getTimeSpans(qwStart=" + at(1).toDecimalString() + ", qwEnd=" + at(2).toDecimalString() + ")"}),
            server->peer.lines());
}

TEST_F(ArchiveServerControllerTest, FetchedSpansAreCutAtTheAddedSpansAndOnlyThoseInsideAreHighlighted) {
  // The two spans leave a gap between 199 and 300 s, so that an added span across both can show
  // that nothing appears where the archive holds nothing.
  TimeSpanMap fetched;
  fetched[TimeSpan(at(100), at(199))] = spanAttributes({"motion"}, true);
  fetched[TimeSpan(at(300), at(399))] = spanAttributes({}, false);
  server->serveSpans(fetched);
  const uint64_t S = kSecond;
  // An added span keeps its own ends and its neighbours stop one microsecond away: 120 to 130 cuts
  // 100 to 199 into 100 to 119.999999, 120 to 130 and 130.000001 to 199. Where it reaches beyond
  // the fetched span it is clipped, so 50 to 150 is highlighted from 100 on.
  const struct {
    const char* what;
    std::vector<std::pair<uint64_t, uint64_t>> added;  // seconds
    std::vector<Piece> expected;
  } cases[] = {
      {"none added", {}, {{100 * S, 199 * S, false}, {300 * S, 399 * S, false}}},
      {"inside the first",
       {{120, 130}},
       {{100 * S, 120 * S - 1, false},
        {120 * S, 130 * S, true},
        {130 * S + 1, 199 * S, false},
        {300 * S, 399 * S, false}}},
      {"equal to the second", {{300, 399}}, {{100 * S, 199 * S, false}, {300 * S, 399 * S, true}}},
      {"over the start of the first",
       {{50, 150}},
       {{100 * S, 150 * S, true}, {150 * S + 1, 199 * S, false}, {300 * S, 399 * S, false}}},
      {"across both",
       {{150, 350}},
       {{100 * S, 150 * S - 1, false},
        {150 * S, 199 * S, true},
        {300 * S, 350 * S, true},
        {350 * S + 1, 399 * S, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one controller, so the spans added by the case before must go first.
    controller->removeTimeSpan(at(0), at(1000));
    for (auto [start, end] : c.added) controller->addTimeSpan(at(start), at(end));
    EXPECT_EQ(c.expected, pieces());
  }
}

TEST_F(ArchiveServerControllerTest, PiecesKeepTheAlarmsAndProtectionOfTheirSpan) {
  TimeSpanMap fetched;
  fetched[TimeSpan(at(100), at(199))] = spanAttributes({"motion", "door"}, true);
  fetched[TimeSpan(at(300), at(399))] = spanAttributes({}, false);
  server->serveSpans(fetched);
  controller->addTimeSpan(at(120), at(130));
  TimeSpanMap spans;
  ASSERT_EQ(KV_NO_ERROR, controller->getTimeSpans(at(0), at(1000), spans));
  // The added span cuts the first fetched span into three pieces and leaves the second whole: 3 +
  // 1 = 4.
  ASSERT_EQ(4u, spans.size());
  for (const auto& [span, attributes] : spans) {
    // 200 s lies between the two fetched spans, so the start of a piece tells which one it was cut
    // from.
    const bool first = span.m_startDate.value < at(200).value;
    const std::vector<std::string> alarms =
        first ? std::vector<std::string>{"motion", "door"} : std::vector<std::string>{};
    EXPECT_EQ(alarms, attributes.m_vecAlarmNames);
    EXPECT_EQ(first, attributes.m_bProtected);
  }
}

TEST_F(ArchiveServerControllerTest, AddedSpansNeverOverlap) {
  controller->addTimeSpan(at(10), at(20));
  controller->addTimeSpan(at(15), at(30));  // overlaps: not added
  controller->addTimeSpan(at(40), at(50));
  // The result is the number of added spans, not just a yes or no.
  EXPECT_EQ(2u, controller->hasTimeSpans());
  controller->removeTimeSpan(at(60), at(70));
  EXPECT_EQ(2u, controller->hasTimeSpans());
  // Both ends belong to a span: 20 ends the first and 40 starts the second, so this range meets
  // both and removes them whole.
  controller->removeTimeSpan(at(20), at(40));  // touches both
  EXPECT_EQ(0u, controller->hasTimeSpans());
}

TEST_F(ArchiveServerControllerTest, FailedQueriesAnswerMinusFourAndLeaveTheirValue) {
  // Covers an answer without the expected value, a failure reply, a value of the wrong type and a
  // span answer without its spans.
  const struct {
    const char* function;
    const char* reply;
  } cases[] = {
      {"getSourceType", "OK other=1"},
      {"getSourceStart", "FAILED no archive"},
      {"getStreamPointer", "OK pStream=\"none\""},
      {"getTimeSpans", "OK size=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    server->answerWith(c.function, c.reply);
  }
  // Set to values that no answer above contains, so that a changed output is noticed.
  int32_t type = 5, stream = 6;
  JTime start(7);
  TimeSpanMap spans;
  spans[TimeSpan(at(1), at(2))] = TimeSpanType();
  EXPECT_EQ(KV_RPC_CALL_ERROR, controller->getSourceType(type));
  EXPECT_EQ(KV_RPC_CALL_ERROR, controller->getSourceStart(start));
  EXPECT_EQ(KV_RPC_CALL_ERROR, controller->getStreamPointer(stream));
  EXPECT_EQ(KV_RPC_CALL_ERROR, controller->getTimeSpans(at(0), at(1), spans));
  EXPECT_EQ(5, type);
  EXPECT_EQ(7u, start.value);
  EXPECT_EQ(6, stream);
  // The span map is the exception to leaving outputs alone: it is emptied, so old spans cannot
  // pass for an answer.
  EXPECT_TRUE(spans.empty());
}

TEST(ArchiveServerControllerDown, AnUnreachableServerAnswersMinusFourWithoutCalling) {
  // A plain TEST has no fixture to start the sockets. The block below makes sure that the
  // controller is gone before they are shut down.
  initWinsock();
  {
    uint16_t closedPort = 0;
    {
      LinePeer gone;
      closedPort = gone.port();
    }
    ArchiveServerController controller("127.0.0.1", 4000, closedPort, "cam", 2500);
    TimeSpanMap spans;
    spans[TimeSpan(at(1), at(2))] = TimeSpanType();
    int32_t type = 3;
    EXPECT_EQ(KV_RPC_CALL_ERROR, controller.getTimeSpans(at(0), at(1), spans));
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(KV_RPC_CALL_ERROR, controller.getSourceType(type));
    EXPECT_EQ(3, type);
  }
  cleanupWinsock();
}

TEST_F(ArchiveServerControllerTest, ALinkLostDuringACallAnswersMinusFour) {
  server->answerWith("getSourceEnd", std::nullopt);  // no answer: the call waits for its time-out
  controller->setTimeOut(3000);
  std::thread dropper([&] {
    // Waiting for the request line makes sure that the link is cut during the call and not before
    // it.
    server->peer.waitForLines(1);
    server->peer.dropConnection();
  });
  JTime end(9);
  EXPECT_EQ(KV_RPC_CALL_ERROR, controller->getSourceEnd(end));
  // The thread must be joined before it goes out of scope, since destroying a joinable std::thread
  // ends the program.
  dropper.join();
  EXPECT_EQ(9u, end.value);
}
