/*
 * Runs an ArchiveServerControllerGroup against fake peers on the local machine and checks its
 * return codes, the request lines that reach those peers and the marker events it reports. The
 * fixture starts one fake archive server per source and rate and tells a fake storage manager its
 * port, so that adding a source goes to the manager first and then to that server. Playback times
 * come from a fake clock that stands still unless a test moves it, while marker events may arrive
 * on another thread and are collected under a lock. The group has to be destroyed before its
 * peers, because its destruction still sends close requests to the manager.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroupNotifier.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer_test_hooks.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "tests/support/FakeArchivePeers.h"

namespace {

// Atomic so that a test can move the clock while another thread reads it; the marker events show
// that the group also works on a thread other than the test's.
std::atomic<uint64_t> fakeNow{0};
JTime fakeClock() { return JTime(fakeNow.load()); }

// Times count microseconds, so a millisecond is 1000 of them. SetUp() starts the clock at 1000000
// * 1000 = 1000000000, which is 1000 seconds.
constexpr uint64_t kMs = 1000;

// Keeps the marker events in the order of their arrival, each with the thread that delivered it,
// so that a test can tell a callback made inside its own call from one made elsewhere.
class RecordingGroupNotifier : public ArchiveServerControllerGroupNotifier {
 public:
  struct Reached {
    char marker;  // 'L' or 'R'
    uint64_t time;
    std::thread::id thread;
  };
  void leftMarkerReached(JTime time) override { record('L', time); }
  void rightMarkerReached(JTime time) override { record('R', time); }
  // Returns a copy made under the lock, so a caller can walk through it while further events
  // arrive. Two calls in a row may therefore give lists of different length.
  std::vector<Reached> all() {
    std::lock_guard guard(mutex);
    return reached;
  }

 private:
  // The thread id is taken inside the callback, so it names the thread that delivers the event.
  // The lock is the one that all() takes, since a test polls while events come in.
  void record(char marker, JTime time) {
    std::lock_guard guard(mutex);
    reached.push_back({marker, time.value, std::this_thread::get_id()});
  }
  std::mutex mutex;
  std::vector<Reached> reached;
};

// A group over a fake storage manager that serves "cam1" at 25 and 12.5 frames per second and
// "cam2" at 25, each from its own fake archive server.
class ArchiveServerControllerGroupTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    // The clock is set and installed before the group is built, so that no part of the group can
    // take a time from another clock first.
    fakeNow = 1000000 * kMs;
    kvtest::setSynchronizerClock(&fakeClock);
    manager = std::make_unique<FakeStorageManager>();
    // A key is a four-character name, a colon and the rate times 100: "cam1:1250" splits into
    // "cam1" and, from offset 5, 1250. A name of another length would break the split here and in
    // closeLine().
    for (const char* key : {"cam1:2500", "cam1:1250", "cam2:2500"}) {
      auto& server = archives[key];
      server = std::make_unique<FakeArchiveServer>();
      const std::string text(key);
      manager->serve(text.substr(0, 4), std::stoi(text.substr(5)), server->port());
    }
    group = std::make_unique<ArchiveServerControllerGroup>(&notifier);
  }
  void TearDown() override {
    // The group goes first, while the manager still listens, because it sends a close request for
    // each server it holds.
    group.reset();
    archives.clear();
    manager.reset();
    // Taken out only after the group is gone, so that no running part of it changes clocks midway.
    kvtest::setSynchronizerClock(nullptr);
    SocketTest::TearDown();
  }

  // Returns what the group returns, a positive source id or an error code. Without start and end
  // the source is held with no added span, so nothing in it is highlighted.
  int32_t add(const std::string& name, int32_t fps, JTime start = JTime(), JTime end = JTime()) {
    return group->addQueryTimeSpan("127.0.0.1", manager->port(), 2000, name, fps, start, end);
  }
  // at() throws for an unknown key, where operator[] would insert a null pointer that is then
  // dereferenced.
  FakeArchiveServer& archive(const std::string& key) { return *archives.at(key); }
  // Tests compare whole recorded lines, so the order of the parameters, the quotes and the spaces
  // all count.
  std::string createLine(const std::string& name, int fps) {
    return "rpc_createArchiveServer(sourceName=\"" + name + "\", fps=" + std::to_string(fps) + ")";
  }
  // The close request also names the port, so this line can only be built while the fake server
  // for the key still exists.
  std::string closeLine(const std::string& key) {
    const std::string name = key.substr(0, 4), fps = key.substr(5);
    return "rpc_closeArchiveServer(sourceName=\"" + name + "\", fps=" + fps +
           ", port=" + std::to_string(archive(key).port()) + ")";
  }

  // The group receives the address of this object, so it must outlive the group. It does, as
  // TearDown() resets the group and members are destroyed in reverse order.
  RecordingGroupNotifier notifier;
  std::unique_ptr<FakeStorageManager> manager;
  std::map<std::string, std::unique_ptr<FakeArchiveServer>> archives;
  std::unique_ptr<ArchiveServerControllerGroup> group;
};

// A result set with one item per (name, fps, start, end).
struct ResultSet : StorageSearchResultSet {
  ResultSet(std::initializer_list<std::tuple<const char*, int32_t, JTime, JTime>> items) {
    for (const auto& [name, fps, start, end] : items)
      push_back(new StorageSearchItem(TimeSpan(start, end), name, fps, 1));
  }
};

}  // namespace

TEST_F(ArchiveServerControllerGroupTest, BeforeAnySourceChangeIdsAreUnknownAndPlaybackAnswersNoSources) {
  std::string text;
  int32_t value = 0, other = 0;
  bool flag = false;
  JTime time;
  // Ids handed out later are positive, so small numbers are tried too: they must not match
  // anything before a source is added.
  for (int32_t id : {0, 1, 12345}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(KV_INVALID_ID, group->getHost(id, text));
    EXPECT_EQ(KV_INVALID_ID, group->getPort(id));
    EXPECT_EQ(KV_INVALID_ID, group->getName(id, text));
    EXPECT_EQ(KV_INVALID_ID, group->getFPS(id, value));
    EXPECT_EQ(KV_INVALID_ID, group->getType(id, value));
    EXPECT_EQ(KV_INVALID_ID, group->getStream(id, value));
    EXPECT_EQ(KV_INVALID_ID, group->getStart(id, time));
    EXPECT_EQ(KV_INVALID_ID, group->getEnd(id, time));
    EXPECT_EQ(KV_INVALID_ID, group->getFirstTimeSpan(id, JTime(), JTime()));
    EXPECT_EQ(KV_INVALID_ID, group->isProtected(id, flag));
    EXPECT_EQ(KV_INVALID_ID, group->getAlarmName(id, 0, text));
    EXPECT_EQ(KV_INVALID_ID, group->getNextTimeSpan(id));
    EXPECT_EQ(KV_INVALID_ID, group->removeQueryTimeSpan(id, 2000, JTime(), JTime()));
  }
  // A negative index and index 0 of an empty group are both out of range.
  EXPECT_EQ(KV_INVALID_PARAMETER, group->getSourceId(-1));
  EXPECT_EQ(KV_INVALID_PARAMETER, group->getSourceId(0));
  // With no source to compare, the minimum stays at the largest time and the maximum at zero. Both
  // calls succeed, so a caller sees a start after the end and no error code.
  EXPECT_EQ(KV_NO_ERROR, group->getMinStart(time));
  EXPECT_EQ(JTime::kMax.value, time.value);
  EXPECT_EQ(KV_NO_ERROR, group->getMaxEnd(time));
  EXPECT_EQ(0u, time.value);

  // A null result set is refused and does not count as a source change: the playback calls below
  // still expect KV_NO_SOURCES.
  EXPECT_EQ(KV_INVALID_ID, group->addQueryResults("127.0.0.1", manager->port(), 2000, nullptr));
  // Held as functions so that the same calls can run twice, before and after a result set is
  // accepted.
  const std::vector<std::function<int32_t()>> playback = {[&] { return group->setLatency(10); },
                                                          [&] { return group->play(true); },
                                                          [&] { return group->pause(); },
                                                          [&] { return group->step(); },
                                                          [&] { return group->seek(JTime(5)); },
                                                          [&] { return group->getPosition(time); },
                                                          [&] { return group->isPaused(flag); },
                                                          [&] { return group->setPlayRate(1, 1); },
                                                          [&] { return group->getPlayRate(value, other); }};
  for (const auto& call : playback) EXPECT_EQ(KV_NO_SOURCES, call());
  // Returns a time and no code, so without sources the answer is zero.
  EXPECT_EQ(0u, group->getCurrentPosition().value);

  // An empty result set adds no source and sends the manager nothing, yet the playback calls
  // succeed from then on. What counts is that the call was accepted, not how many sources there
  // are.
  ResultSet empty({});
  EXPECT_EQ(KV_NO_ERROR, group->addQueryResults("127.0.0.1", manager->port(), 2000, &empty));
  for (const auto& call : playback) EXPECT_EQ(KV_NO_ERROR, call());
  EXPECT_TRUE(manager->lines().empty());
}

TEST_F(ArchiveServerControllerGroupTest, QueryResultsMakeOneSourcePerNameAndFrameRate) {
  // Three hits hold two different pairs of name and rate, so two servers are created. The third
  // hit becomes a second span of the first source.
  ResultSet hits({{"cam1", 2500, at(10), at(20)}, {"cam1", 1250, at(10), at(20)}, {"cam1", 2500, at(30), at(40)}});
  ASSERT_EQ(KV_NO_ERROR, group->addQueryResults("127.0.0.1", manager->port(), 2000, &hits));
  EXPECT_EQ(2, group->getNumberOfSources());
  EXPECT_EQ((std::vector<std::string>{createLine("cam1", 2500), createLine("cam1", 1250)}), manager->lines());

  TimeSpanMap archived;
  // The archive holds a single span from 0 to 100 s, so any finer pieces in the answer come from
  // the added spans.
  archived[TimeSpan(at(0), at(100))] = spanAttributes({}, false);
  archive("cam1:2500").serveSpans(archived);
  // Index 0 is the source added first, here cam1 at 2500.
  const int32_t first = group->getSourceId(0);
  int32_t fps = 0;
  ASSERT_EQ(KV_NO_ERROR, group->getFPS(first, fps));
  EXPECT_EQ(2500, fps);
  const auto highlightedPieces = [&] {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    // The result is either the id of a new iteration or an error code, which is why it must be
    // above zero before it is used.
    const int32_t spans = group->getFirstTimeSpan(first, JTime(), JTime());
    EXPECT_GT(spans, 0);
    // The iteration starts on its first span, so the body reads before the loop moves on. Any code
    // other than 0 ends the loop.
    for (int32_t more = 0; more == 0; more = group->getNextTimeSpan(spans)) {
      bool highlighted = false;
      JTime start, end;
      EXPECT_EQ(KV_NO_ERROR, group->isHighlighted(spans, highlighted));
      EXPECT_EQ(KV_NO_ERROR, group->getStart(spans, start));
      EXPECT_EQ(KV_NO_ERROR, group->getEnd(spans, end));
      if (highlighted) out.push_back({start.value, end.value});
    }
    return out;
  };
  using Spans = std::vector<std::pair<uint64_t, uint64_t>>;
  EXPECT_EQ((Spans{{at(10).value, at(20).value}, {at(30).value, at(40).value}}), highlightedPieces());

  // A later query for a source held already adds its spans there and creates no server.
  ResultSet more({{"cam1", 2500, at(50), at(60)}, {"cam1", 2500, at(70), at(70)}});
  ASSERT_EQ(KV_NO_ERROR, group->addQueryResults("127.0.0.1", manager->port(), 2000, &more));
  EXPECT_EQ(2, group->getNumberOfSources());
  EXPECT_EQ(2u, manager->lines().size());
  // The hit from 70 s to 70 s has no length and gives no highlighted piece, so three pieces are
  // expected and not four.
  EXPECT_EQ((Spans{{at(10).value, at(20).value}, {at(30).value, at(40).value}, {at(50).value, at(60).value}}),
            highlightedPieces());
}

TEST_F(ArchiveServerControllerGroupTest, AFailedCreationClosesTheServersThatTheCallCreated) {
  // The manager serves no cam9, so the second creation fails after the first has succeeded. The
  // call has to undo the first: the third line closes the server for cam1, and no source remains.
  ResultSet hits({{"cam1", 2500, at(10), at(20)}, {"cam9", 2500, at(10), at(20)}});
  EXPECT_EQ(KV_COULD_NOT_CREATE_SERVER, group->addQueryResults("127.0.0.1", manager->port(), 2000, &hits));
  EXPECT_EQ(0, group->getNumberOfSources());
  EXPECT_EQ((std::vector<std::string>{createLine("cam1", 2500), createLine("cam9", 2500), closeLine("cam1:2500")}),
            manager->lines());
}

TEST_F(ArchiveServerControllerGroupTest, StorageManagerFailuresGiveTheirCodes) {
  // An answer of result=0 is well formed and says that no server was made, so it has a code of its
  // own. A failure reply, an answer without a result and silence all count as a failed call.
  const struct {
    const char* what;
    std::optional<std::string> reply;
    int32_t expected;
  } cases[] = {
      {"refused", "OK result=0", KV_COULD_NOT_CREATE_SERVER},
      {"failed", "FAILED no such source", KV_RPC_CALL_ERROR},
      {"no result", "OK other=1", KV_RPC_CALL_ERROR},
      {"no answer", std::nullopt, KV_RPC_CALL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinePeer peer([&](const std::string&) { return c.reply; });
    EXPECT_EQ(c.expected, group->addQueryTimeSpan("127.0.0.1", peer.port(), 300, "cam1", 2500, at(1), at(2)));
    EXPECT_EQ(0, group->getNumberOfSources());
  }
  {
    SCOPED_TRACE("link lost during the call");
    // The handler needs a pointer to the peer that it is built into, so the pointer is filled in
    // afterwards. That is early enough, because the handler first runs when a request line
    // arrives.
    LinePeer* dropping = nullptr;
    LinePeer peer([&](const std::string&) {
      dropping->dropConnection();
      return std::optional<std::string>();
    });
    dropping = &peer;
    EXPECT_EQ(KV_RPC_CALL_ERROR, group->addQueryTimeSpan("127.0.0.1", peer.port(), 2000, "cam1", 2500, at(1), at(2)));
    // A single line shows that the request is not sent again after the link is lost.
    EXPECT_EQ(1u, peer.lines().size());
  }
  // The peer takes a port and gives it up at the end of the block, which leaves a port number
  // where no peer listens.
  uint16_t closedPort = 0;
  {
    LinePeer gone;
    closedPort = gone.port();
  }
  ResultSet hits({{"cam1", 2500, at(10), at(20)}});
  EXPECT_EQ(KV_RPC_CALL_ERROR, group->addQueryResults("127.0.0.1", closedPort, 2000, &hits));
  EXPECT_EQ(KV_RPC_CALL_ERROR, group->addQueryTimeSpan("127.0.0.1", closedPort, 2000, "cam1", 2500, at(1), at(2)));
  EXPECT_EQ(0, group->getNumberOfSources());
}

TEST_F(ArchiveServerControllerGroupTest, ASourceAddedByNameIsFoundAgainAndDescribesItself) {
  const int32_t id = add("cam2", 2500);
  ASSERT_GT(id, 0);
  // Name and rate identify a source, with or without a span. Asking again gives the same id, and
  // the manager sees one creation for each source.
  EXPECT_EQ(id, add("cam2", 2500));
  EXPECT_EQ(id, add("cam2", 2500, at(1), at(2)));
  EXPECT_NE(id, add("cam1", 2500));
  EXPECT_EQ((std::vector<std::string>{createLine("cam2", 2500), createLine("cam1", 2500)}), manager->lines());
  std::string host, name;
  int32_t fps = 0, type = 0, stream = 0;
  EXPECT_EQ(KV_NO_ERROR, group->getHost(id, host));
  EXPECT_EQ(KV_NO_ERROR, group->getName(id, name));
  EXPECT_EQ(KV_NO_ERROR, group->getFPS(id, fps));
  EXPECT_EQ(KV_NO_ERROR, group->getType(id, type));
  EXPECT_EQ(KV_NO_ERROR, group->getStream(id, stream));
  EXPECT_EQ("127.0.0.1", host);
  EXPECT_EQ("cam2", name);
  EXPECT_EQ(2500, fps);
  EXPECT_EQ(1, type);
  EXPECT_EQ(77, stream);
  EXPECT_EQ(archive("cam2:2500").port(), group->getPort(id));
  JTime start, end;
  // The other two answers stay at the fake server's defaults of 0 s and 3600 s. The smallest start
  // is then min(5, 0) = 0 and the largest end is max(3600, 7200) = 7200, both from cam2.
  archive("cam1:2500").answerWith("getSourceStart", "OK qwSourceStart=" + at(5).toDecimalString());
  archive("cam2:2500").answerWith("getSourceEnd", "OK qwSourceEnd=" + at(7200).toDecimalString());
  EXPECT_EQ(KV_NO_ERROR, group->getMinStart(start));
  EXPECT_EQ(KV_NO_ERROR, group->getMaxEnd(end));
  EXPECT_EQ(at(0).value, start.value);
  EXPECT_EQ(at(7200).value, end.value);
  // One source that fails makes the whole query fail, although the other one could still answer.
  archive("cam1:2500").answerWith("getSourceEnd", "FAILED gone");
  EXPECT_EQ(KV_RPC_CALL_ERROR, group->getMaxEnd(end));
}

TEST_F(ArchiveServerControllerGroupTest, ASourceGoesWithItsLastAddedSpanOrAtOnceForAnEmptySpan) {
  const int32_t id = add("cam1", 2500, at(10), at(20));
  add("cam1", 2500, at(30), at(40));
  add("cam1", 2500, at(50), at(60));
  // Removal takes out whole added spans that the range meets and does not trim them. The range 15
  // to 35 meets 10 to 20 and 30 to 40, so only 50 to 60 keeps the source alive.
  EXPECT_EQ(KV_NO_ERROR, group->removeQueryTimeSpan(id, 2000, at(15), at(35)));  // the first two
  EXPECT_EQ(1, group->getNumberOfSources());
  // 55 to 56 covers just a part of the last span and still removes all of it. With no span left
  // the source goes and its server is closed.
  EXPECT_EQ(KV_NO_ERROR, group->removeQueryTimeSpan(id, 2000, at(55), at(56)));
  EXPECT_EQ(0, group->getNumberOfSources());
  const int32_t again = add("cam1", 2500, at(10), at(20));
  // A source that comes back gets a new id, so an id kept from before does not refer to it.
  EXPECT_NE(id, again);
  // Default start and end remove the source itself, although its span from 10 to 20 is still held.
  EXPECT_EQ(KV_NO_ERROR, group->removeQueryTimeSpan(again, 2000, JTime(), JTime()));
  EXPECT_EQ(0, group->getNumberOfSources());
  EXPECT_EQ((std::vector<std::string>{createLine("cam1", 2500), closeLine("cam1:2500"), createLine("cam1", 2500),
                                      closeLine("cam1:2500")}),
            manager->lines());
}

TEST_F(ArchiveServerControllerGroupTest, SpanIterationsReadEachSpanAndEndPastTheLast) {
  TimeSpanMap archived;
  archived[TimeSpan(at(0), at(10))] = spanAttributes({"motion", "door"}, true);
  archived[TimeSpan(at(20), at(30))] = spanAttributes({}, false);
  archive("cam1:2500").serveSpans(archived);
  const int32_t source = add("cam1", 2500);
  const int32_t spans = group->getFirstTimeSpan(source, at(0), at(100));
  // An iteration gets an id of its own, later than that of its source, so the two cannot be
  // mistaken for each other.
  ASSERT_GT(spans, source);
  // One request fetches the whole list of spans.
  EXPECT_EQ(1u, archive("cam1:2500").linesOf("getTimeSpans").size());
  JTime start, end;
  // Both flags start as the opposite of the expected answer, so a getter that leaves its output
  // untouched is noticed.
  bool isProtected = false, highlighted = true;
  int32_t alarms = 0;
  std::string name;
  EXPECT_EQ(KV_NO_ERROR, group->getStart(spans, start));
  EXPECT_EQ(KV_NO_ERROR, group->getEnd(spans, end));
  EXPECT_EQ(KV_NO_ERROR, group->isProtected(spans, isProtected));
  EXPECT_EQ(KV_NO_ERROR, group->isHighlighted(spans, highlighted));
  EXPECT_EQ(KV_NO_ERROR, group->getNumberOfAlarms(spans, alarms));
  EXPECT_EQ(KV_NO_ERROR, group->getAlarmName(spans, 1, name));
  EXPECT_EQ(at(0).value, start.value);
  EXPECT_EQ(at(10).value, end.value);
  EXPECT_TRUE(isProtected);
  EXPECT_FALSE(highlighted);
  EXPECT_EQ(2, alarms);
  EXPECT_EQ("door", name);
  // With two alarms the indexes 0 and 1 are valid; the count itself and -1 are refused, and the
  // iteration stays usable.
  EXPECT_EQ(KV_INVALID_PARAMETER, group->getAlarmName(spans, 2, name));
  EXPECT_EQ(KV_INVALID_PARAMETER, group->getAlarmName(spans, -1, name));

  // The iteration holds its own copy: it outlives its source.
  EXPECT_EQ(KV_NO_ERROR, group->removeQueryTimeSpan(source, 2000, JTime(), JTime()));
  EXPECT_EQ(KV_NO_ERROR, group->getNextTimeSpan(spans));
  EXPECT_EQ(KV_NO_ERROR, group->getNumberOfAlarms(spans, alarms));
  EXPECT_EQ(0, alarms);
  EXPECT_EQ(KV_NO_ERROR, group->getStart(spans, start));
  EXPECT_EQ(at(20).value, start.value);
  // The step past the last span also ends the iteration. Its id is unknown afterwards, so a caller
  // must not read from it once this code has come back.
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->getNextTimeSpan(spans));
  EXPECT_EQ(KV_INVALID_ID, group->getNextTimeSpan(spans));
  EXPECT_EQ(KV_INVALID_ID, group->getStart(spans, start));
}

TEST_F(ArchiveServerControllerGroupTest, AnIterationWithoutSpansAnswersNoMoreSpans) {
  const int32_t source = add("cam2", 2500);
  // An archive without spans still gives a usable id, and the getters then report that there is
  // nothing to read. A positive id is therefore no promise of a first span.
  const int32_t spans = group->getFirstTimeSpan(source, at(0), at(100));
  ASSERT_GT(spans, 0);
  JTime start;
  bool flag = false;
  int32_t count = 0;
  std::string name;
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->getStart(spans, start));
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->isProtected(spans, flag));
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->getNumberOfAlarms(spans, count));
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->getAlarmName(spans, 0, name));
  EXPECT_EQ(KV_NO_MORE_TIME_SPANS, group->getNextTimeSpan(spans));
  // When the server refuses the request, the error code comes back in place of an iteration id.
  archive("cam2:2500").answerWith("getTimeSpans", "FAILED busy");
  EXPECT_EQ(KV_RPC_CALL_ERROR, group->getFirstTimeSpan(source, at(0), at(100)));
}

TEST_F(ArchiveServerControllerGroupTest, SeveralThreadsReadTheSourcesAndTheirSpansAtOnce) {
  const char* keys[] = {"cam1:2500", "cam1:1250", "cam2:2500"};
  // Archive k gets k + 1 spans with one alarm each; for k = 2 they are 0 to 5, 10 to 15 and 20 to
  // 25. Its reader should count 3 alarms in each of 20 rounds, 60 in all, so the sums show which
  // source each thread read.
  for (size_t k = 0; k < 3; ++k) {
    TimeSpanMap archived;
    for (uint64_t i = 0; i <= k; ++i) archived[TimeSpan(at(10 * i), at(10 * i + 5))] = spanAttributes({"a"}, false);
    archive(keys[k]).serveSpans(archived);
    const std::string key(keys[k]);
    ASSERT_GT(add(key.substr(0, 4), std::stoi(key.substr(5))), 0);
  }
  constexpr int kRounds = 20;
  // Each thread writes only the element of its own index and the vector keeps its size, so the
  // counters need no lock.
  std::vector<int> spansSeen(3, 0);
  std::vector<std::thread> readers;
  for (int32_t index = 0; index < 3; ++index)
    readers.emplace_back([&, index] {
      for (int round = 0; round < kRounds; ++round) {
        const int32_t id = group->getSourceId(index);
        std::string name;
        int32_t fps = 0;
        // A failed call ends the reader early. Its sum then falls short and the comparison after
        // the join reports it.
        if (group->getName(id, name) != 0 || group->getFPS(id, fps) != 0) return;
        // Every round opens its own iteration, so no two threads step through the same one.
        const int32_t spans = group->getFirstTimeSpan(id, JTime(), JTime());
        if (spans <= 0) return;
        do {
          int32_t alarms = 0;
          JTime start;
          if (group->getNumberOfAlarms(spans, alarms) != 0 || group->getStart(spans, start) != 0) return;
          spansSeen[static_cast<size_t>(index)] += alarms;
        } while (group->getNextTimeSpan(spans) == 0);
      }
    });
  for (std::thread& reader : readers) reader.join();
  // Sources in id order are the order of addition: 1, 2 and 3 spans of one alarm each.
  EXPECT_EQ((std::vector<int>{kRounds, 2 * kRounds, 3 * kRounds}), spansSeen);
}

TEST_F(ArchiveServerControllerGroupTest, PlayFromTheStartSeeksEveryPlayerToTheLeftMarker) {
  add("cam1", 2500);
  add("cam2", 2500);
  ASSERT_EQ(KV_NO_ERROR, group->play(false));
  // Playback is set to begin 50 ms after the fake time, and as that clock stands still the text is
  // exact: 1000000000 + 50000 = 1000050000. Both players must get the same value to start
  // together.
  const std::string anchor = std::to_string(fakeNow + 50 * kMs);
  for (const char* key : {"cam1:2500", "cam2:2500"}) {
    SCOPED_TRACE(key);
    FakeArchiveServer& server = archive(key);
    // Commands reach the peer some time after play() returns, so the test waits. It waits for the
    // play line because that follows the seek, which must then have arrived too.
    ASSERT_TRUE(eventually([&] { return server.linesOf("play").size() == 1; }));
    EXPECT_EQ((std::vector<std::string>{"seekToTimeStamp(timeThen=0, timePlayStart=" + anchor +
                                        ", bTimeMode=false, iRateNumerator=1, iRateDenominator=1, streamNumber=0)"}),
              server.linesOf("seekToTimeStamp"));
    EXPECT_EQ((std::vector<std::string>{"play(bTimeMode=false, iRateNumerator=1, iRateDenominator=1, streamNumber=0)"}),
              server.linesOf("play"));
  }
  bool paused = true;
  EXPECT_EQ(KV_NO_ERROR, group->isPaused(paused));
  EXPECT_FALSE(paused);
}

TEST_F(ArchiveServerControllerGroupTest, ReachingTheRightMarkerPausesAtTheLeftOneAndTellsTheNotifier) {
  add("cam1", 2500);
  // The right marker lies at 10.020 s, close enough for the test to reach it by waiting.
  const JTime left = at(10), right(at(10).value + 20 * kMs);  // 20 ms of playback
  group->setMarkers(left, right, false);
  ASSERT_EQ(KV_NO_ERROR, group->play(false));
  // The fake clock does not move in this test, so the event must come without its help, from
  // another thread.
  ASSERT_TRUE(eventually([&] { return notifier.all().size() == 1; }));
  const auto reached = notifier.all()[0];
  EXPECT_EQ('R', reached.marker);
  EXPECT_EQ(right.value, reached.time);
  EXPECT_NE(std::this_thread::get_id(), reached.thread);
  bool paused = false;
  JTime position;
  // The event may be seen before the jump back has finished, so the position is polled until it
  // equals the left marker.
  ASSERT_TRUE(eventually([&] { return group->getPosition(position) == 0 && position.value == left.value; }));
  EXPECT_EQ(KV_NO_ERROR, group->isPaused(paused));
  EXPECT_TRUE(paused);
  FakeArchiveServer& server = archive("cam1:2500");
  // One seek belongs to play(false), the other to the return to the left marker.
  ASSERT_TRUE(eventually([&] { return server.linesOf("seekToTimeStamp").size() == 2; }));
  // The players are told to pause at the time of the marker itself, not at the time when the event
  // was noticed.
  EXPECT_EQ((std::vector<std::string>{"pause2(timeStampNtp=" + right.toDecimalString() + ", streamNumber=0)"}),
            server.linesOf("pause2"));
  // Without loop playback the return to the left marker does not start the players again.
  EXPECT_EQ(1u, server.linesOf("play").size());
}

TEST_F(ArchiveServerControllerGroupTest, WithLoopPlaybackItPlaysOnFromTheLeftMarker) {
  add("cam1", 2500);
  const JTime left = at(10), right(at(10).value + 20 * kMs);
  group->setMarkers(left, right, false);
  EXPECT_TRUE(group->setLoopPlayback(true));
  ASSERT_EQ(KV_NO_ERROR, group->play(false));
  // Three events need two returns to the left marker, so one lucky restart is not enough.
  ASSERT_TRUE(eventually([&] { return notifier.all().size() >= 3; }));
  // One more event may still arrive after this, so the checks below look at each event and fix no
  // count.
  group->setLoopPlayback(false);
  for (const auto& reached : notifier.all()) {
    EXPECT_EQ('R', reached.marker);
    EXPECT_EQ(right.value, reached.time);
  }
  // Each of the three laps needs its own start: one from play(false) and one after each of the two
  // returns.
  EXPECT_GE(archive("cam1:2500").linesOf("play").size(), 3u);
}

TEST_F(ArchiveServerControllerGroupTest, AMarkerPassedWhileTheRateChangesIsReportedAtOnce) {
  add("cam1", 2500);
  group->setMarkers(at(10), at(20), false);
  ASSERT_EQ(KV_NO_ERROR, group->play(false));  // the right marker is 10 s of real time ahead
  // The first 50 ms are the delay before playback begins, so 11 s have been played: 10 + 11 = 21,
  // one second past the marker at 20.
  fakeNow += 11050 * kMs;                      // the position stands past it
  // Setting the rate that is already in force is enough to make the group look at the position
  // again.
  ASSERT_EQ(KV_NO_ERROR, group->setPlayRate(1, 1));
  ASSERT_TRUE(eventually([&] { return notifier.all().size() == 1; }));
  EXPECT_EQ('R', notifier.all()[0].marker);
  EXPECT_EQ(at(20).value, notifier.all()[0].time);
  JTime position;
  ASSERT_TRUE(eventually([&] { return group->getPosition(position) == 0 && position.value == at(10).value; }));
}

TEST_F(ArchiveServerControllerGroupTest, ResumingPastTheRightMarkerJumpsToTheLeftOneOnTheCallersThread) {
  add("cam1", 2500);
  group->setMarkers(at(10), at(20), false);
  // A seek beyond the right marker is accepted while paused and leaves the position at 25 s.
  ASSERT_EQ(KV_NO_ERROR, group->seek(at(25)));
  ASSERT_EQ(KV_NO_ERROR, group->play(true));
  // There is no waiting here: the event must be recorded by the time play(true) returns, because
  // it is delivered inside that call.
  ASSERT_EQ(1u, notifier.all().size());
  EXPECT_EQ('R', notifier.all()[0].marker);
  EXPECT_EQ(std::this_thread::get_id(), notifier.all()[0].thread);
  // The clock has not moved since the jump, so the position is exactly the left marker.
  EXPECT_EQ(at(10).value, group->getCurrentPosition().value);
}

TEST_F(ArchiveServerControllerGroupTest, MarkersAppliedWhilePausedChangeNothingUntilPlay) {
  add("cam1", 2500);
  FakeArchiveServer& server = archive("cam1:2500");
  // Adding the source may already have sent requests, so the test compares with the count at this
  // point.
  const size_t before = server.peer.lines().size();
  group->setLeftMarker(at(10), true);
  group->setRightMarker(at(20), true);
  group->setMarkers(at(11), at(21), true);
  EXPECT_EQ(before, server.peer.lines().size());
  // The last call wins, so the markers are 11 and 21, not the 10 and 20 set one by one before.
  EXPECT_EQ(at(11).value, group->getLeftMarker().value);
  EXPECT_EQ(at(21).value, group->getRightMarker().value);
  EXPECT_TRUE(notifier.all().empty());
}

TEST_F(ArchiveServerControllerGroupTest, DestructionClosesEveryArchiveServer) {
  add("cam1", 2500);
  add("cam2", 2500);
  // Destroyed here and not in TearDown(), so that the manager is still there to be asked for its
  // lines.
  group.reset();
  EXPECT_EQ((std::vector<std::string>{createLine("cam1", 2500), createLine("cam2", 2500), closeLine("cam1:2500"),
                                      closeLine("cam2:2500")}),
            manager->lines());
}

TEST_F(ArchiveServerControllerGroupTest, TextsAreUtcMonthFirst) {
  EXPECT_EQ("01/01/2026 00:00:05.000000UTC", group->timeToText(at(5)));
  // A time of one microsecond gives an empty text.
  EXPECT_EQ("", group->timeToText(JTime(1)));
  EXPECT_EQ(at(5).value, group->textToTime("01/01/2026 00:00:05.000000UTC").value);
  // A text in another layout gives time zero, so a caller cannot tell it from a real zero time.
  EXPECT_EQ(0u, group->textToTime("2026-01-01").value);
}
