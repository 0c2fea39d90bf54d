// The source entry: its type from the parts it gets, the teardown of its parts (a shared file
// object deleted once), the link watch's reports and the background connect's messages.
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "kvactivexctrl/pictor/internal/base/CKVError.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvactivexctrl/pictor/internal/sources/SourcePartFakes.h"
#include "tests/support/JDisplayTestWindow.h"
#include "tests/support/ThrownText.h"

namespace {

using namespace std::chrono_literals;
using sourcetest::FakeAudio;
using sourcetest::FakeFile;
using sourcetest::FakeVideo;
using sourcetest::PartLog;
using sourcetest::Script;

// Counts exact matches only; each comparison adds 0 or 1.
size_t countOf(const std::vector<std::string>& events, const std::string& event) {
  size_t n = 0;
  for (const std::string& e : events) n += e == event;
  return n;
}

TEST(CAVSource, TypeFollowsTheParts) {
  // The log and the script outlive the inner scopes, so the events of both teardowns can be read
  // at the end: three from the entry with audio only, then six from the entry with both parts.
  PartLog log;
  Script script;
  {
    // An entry without parts still has a type, and that is video.
    CAVSource none(nullptr, nullptr);
    EXPECT_EQ(KV_ST_VIDEO, none.type);
  }
  {
    CAVSource audioOnly(new FakeAudio("udp://h:,2", KV_SC_NETWORK, &log, &script), nullptr);
    EXPECT_EQ(KV_ST_AUDIO, audioOnly.type);
    // The id stays -1 until something assigns one, as pushing into the source list does.
    EXPECT_EQ(-1, audioOnly.id);
    EXPECT_EQ(1, audioOnly.showStill);
    EXPECT_EQ(KV_SC_NETWORK, audioOnly.audioCategory());
    // A missing part reads as category 0 and protocol 0, so callers need not test the pointer
    // first.
    EXPECT_EQ(0, audioOnly.videoCategory());
    EXPECT_EQ(KV_SP_UDP, audioOnly.audioProtocol());
    EXPECT_EQ(0, audioOnly.videoProtocol());
  }
  {
    CAVSource both(new FakeAudio("udp://h:2", KV_SC_NETWORK, &log, &script),
                   new FakeVideo("udp://h:1", KV_SC_NETWORK, &log, &script));
    EXPECT_EQ(KV_ST_AUDIOVIDEO, both.type);
    EXPECT_EQ(0, both.sharedPart);
  }
  // Audio part first, then video part.
  EXPECT_EQ(
      (std::vector<std::string>{"cancel audio", "disconnect audio", "delete audio", "cancel audio", "disconnect audio",
                                "delete audio", "cancel video", "disconnect video", "delete video"}),
      log.all());
}

TEST(CAVSource, FileObjectTakesTheRolesItHasAndIsDeletedOnce) {
  // A rate of 0 means that the file has no audio and a width of 0 that it has no video. The entry
  // drops the role the file can't fill.
  const struct {
    int32_t audioRate;
    int32_t width;
    int32_t type;
    bool audioKept;
    bool videoKept;
  } cases[] = {{8000, 352, KV_ST_AUDIOVIDEO, true, true},
               {8000, 0, KV_ST_AUDIO, true, false},
               {0, 352, KV_ST_VIDEO, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PartLog log;
    {
      auto* file = new FakeFile("file://x.asf", c.audioRate, c.width, &log);
      // The same object is passed for both roles. The entry has to notice this, since treating the
      // pointers as two parts would delete the file twice.
      CAVSource entry(file, file);
      EXPECT_EQ(c.type, entry.type);
      EXPECT_EQ(c.audioKept, entry.audioPart != nullptr);
      EXPECT_EQ(c.videoKept, entry.videoPart != nullptr);
      // The shared mark is set only when both roles are kept; with a single role left there is
      // just one pointer to delete.
      EXPECT_EQ(c.type == KV_ST_AUDIOVIDEO ? 1 : 0, entry.sharedPart);
    }
    // Checked after the inner scope has ended, when the entry's destructor has run.
    EXPECT_EQ(1u, countOf(log.all(), "delete file"));
  }
}

TEST(CAVSource, FileObjectWithoutStreamsIsRefusedAndStaysTheCallers) {
  PartLog log;
  auto* file = new FakeFile("file://x.asf", 0, 0, &log);
  // The constructor throws, so the entry's destructor doesn't run. The file must be untouched,
  // with an empty log, and the test still has to delete it.
  EXPECT_EQ("Aucune trame Video ou Audio", thrownText([&] { CAVSource entry(file, file); }));
  EXPECT_TRUE(log.all().empty());
  delete file;
}

// A mailbox whose thread is never started: the test takes the posts itself.
class PlainMailbox : public CKVError {
 public:
  // Stops the mailbox while the derived object is still whole, before the base class destructor
  // starts.
  ~PlainMailbox() override { stop(); }
};

class WatchTest : public ::testing::Test {
 protected:
  // Sets the event after each test, whether or not the test lost the link itself, so that nothing
  // stays waiting on it.
  void TearDown() override { script.linkLost.set(); }

  // Lets the link fail and waits (bounded) for the watch thread to end.
  void loseLink(CAVSource::CWatchNetworkThread* watch) {
    script.linkLost.set();
    // At most 500 rounds of 2 ms, about one second. Once the watch has finished, a report it had
    // to make is already in the mailbox.
    for (int i = 0; i < 500 && !watch->isFinished(); ++i) std::this_thread::sleep_for(2ms);
  }
  // The post waiting in the mailbox, if any: (id, code), or (0, 0) when none came.
  std::pair<LONG, LONG> posted() {
    std::pair<LONG, LONG> result{0, 0};
    // Waiting blocks while the mailbox is empty, so it runs on a helper thread. Stopping the
    // mailbox after 20 ms releases that thread when no post came, and the result stays (0, 0). It
    // is read only after the join, so the two threads don't race for it.
    std::thread taker([&] {
      LONG id = 0, code = 0;
      if (mailbox.wait(&id, &code)) result = {id, code};
    });
    std::this_thread::sleep_for(20ms);
    mailbox.stop();
    taker.join();
    return result;
  }

  PartLog log;
  Script script;
  PlainMailbox mailbox;
};

TEST_F(WatchTest, ReportsALostVideoLinkOfAConnectedPart) {
  auto* video = new FakeVideo("udp://h:1", KV_SC_NETWORK, &log, &script);
  video->markConnected(true);
  CAVSource entry(nullptr, video);
  // The id has to be set before the link fails, because the report carries it. The code tells the
  // part: -3 for video here, -4 for audio in the next test.
  entry.id = 77;
  kvtest::clearDebugOutput();
  entry.startWatch(KV_ST_VIDEO, &mailbox);
  loseLink(entry.videoWatch);
  EXPECT_EQ(std::make_pair(LONG{77}, LONG{-3}), posted());
  EXPECT_NE(std::string::npos, kvtest::debugOutput().find("CAVSource::CWatchNetworkThread::run - Network error\n"));
}

TEST_F(WatchTest, ReportsALostAudioLinkWhilePlaying) {
  CAVSource entry(new FakeAudio("udp://h:2", KV_SC_NETWORK, &log, &script), nullptr);
  entry.id = 78;
  // Nothing here marks the part as connected; the play count of 1 is what makes the lost link
  // worth reporting.
  entry.audioPlayCount = 1;
  entry.startWatch(KV_ST_AUDIO, &mailbox);
  loseLink(entry.audioWatch);
  EXPECT_EQ(std::make_pair(LONG{78}, LONG{-4}), posted());
}

TEST_F(WatchTest, StaysSilentAfterARequestedDisconnectOrWhenIdle) {
  for (bool requested : {true, false}) {
    SCOPED_TRACE(requested);
    // Each round has its own script, since the link event set in one round would otherwise end the
    // next watch at once. It is declared before the entry and so outlives it.
    Script local;
    auto* video = new FakeVideo("udp://h:1", KV_SC_NETWORK, &log, &local);
    video->markConnected(requested);  // idle case: not connected and not playing
    CAVSource entry(nullptr, video);
    entry.startWatch(KV_ST_VIDEO, &mailbox);
    // This must come before the link event: the watch then wakes to a disconnect that was asked
    // for and posts nothing.
    if (requested) entry.stopWatchCount(KV_ST_VIDEO);
    local.linkLost.set();
    for (int i = 0; i < 500 && !entry.videoWatch->isFinished(); ++i) std::this_thread::sleep_for(2ms);
  }
  // One look after both rounds is enough, as a post from either of them would still be waiting in
  // the mailbox.
  EXPECT_EQ(std::make_pair(LONG{0}, LONG{0}), posted());
}

// The background connect's messages to a window of the test thread.
class AsyncConnectTest : public ::testing::Test {
 protected:
  // The private messages posted to the window within `ms` (message, wParam, lParam).
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages(int ms) {
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> out;
    // Polls every 2 ms and stops at the first batch, so a success returns early and only silence
    // uses the full time: 1000 means 500 rounds, 50 means 25.
    for (int i = 0; i < ms / 2; ++i) {
      MSG msg;
      // Only the calling thread's own message queue is read, so the window must belong to the test
      // thread. The range keeps other window messages out.
      while (PeekMessageW(&msg, window.handle, WM_USER, WM_USER + 20, PM_REMOVE))
        out.emplace_back(msg.message, msg.wParam, msg.lParam);
      if (!out.empty()) break;
      std::this_thread::sleep_for(2ms);
    }
    return out;
  }

  kvtest::DisplayTestWindow window{0, 0, 32, 32};
  PartLog log;
  Script script;
};

TEST_F(AsyncConnectTest, PostsConnectedOrThePartsErrorMessage) {
  // Success sends WM_USER + 6 with the part type as wParam. A failure sends a message chosen by
  // the part type, with the error code as wParam: type 2 with result 207 gives WM_USER + 5 and
  // 207. The lParam is the caller's value in both cases.
  const struct {
    int partType;
    int result;
    UINT message;
  } cases[] = {{2, 0, WM_USER + 6}, {1, 211, WM_USER + 4}, {2, 207, WM_USER + 5}, {3, 205, WM_USER + 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Set before the connect starts, because the background attempt reads it.
    script.connectResult = c.result;
    FakeVideo part("udp://h:1", KV_SC_NETWORK, &log, &script);
    part.connectAsync(window.handle, 1234, static_cast<SHORT>(c.partType));
    EXPECT_TRUE(part.isConnectPending());
    const auto got = messages(1000);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(c.message, std::get<0>(got[0]));
    EXPECT_EQ(static_cast<WPARAM>(c.result == 0 ? c.partType : c.result), std::get<1>(got[0]));
    EXPECT_EQ(1234, std::get<2>(got[0]));
  }
}

TEST_F(AsyncConnectTest, CancelledConnectReportsOnlySuccess) {
  for (int result : {0, 207}) {
    SCOPED_TRACE(result);
    script.connectResult = result;
    // Closes the gate again, as the round before left it open. The attempt is then still running
    // when the cancel arrives.
    script.connectGate.reset();
    FakeVideo part("udp://h:1", KV_SC_NETWORK, &log, &script);
    part.connectAsync(window.handle, 99, 2);
    // Cancelling blocks this thread until the attempt ends, so another thread has to open the
    // gate; otherwise both would wait for ever.
    std::thread opener([&] {
      std::this_thread::sleep_for(20ms);
      script.connectGate.set();
    });
    part.cancelConnect();  // waits for the running attempt
    opener.join();
    EXPECT_FALSE(part.isConnectPending());
    // A short wait will do: the attempt is over by now, so its message, if there is one, has been
    // posted.
    const auto got = messages(50);
    // A connect that succeeded in spite of the cancel is still announced, while a failure after a
    // cancel is dropped.
    if (result == 0) {
      ASSERT_EQ(1u, got.size());
      EXPECT_EQ(static_cast<UINT>(WM_USER + 6), std::get<0>(got[0]));
    } else {
      EXPECT_TRUE(got.empty());
    }
  }
}

}  // namespace
