/*
 * Drives the synchronizer with a clock that moves only when a test advances it, and compares the
 * resulting position and the commands its players receive. Players record each call as a short
 * text, and the notifier records what was reported and on which thread. Playback begins 50 ms
 * after it is started or its rate is changed, so many tests advance by that latency before
 * expecting movement. The timer behind armStopAt runs on a thread of its own and in real time, so
 * tests inspect or fire it through hooks.
 */
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizerNotifier.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer_test_hooks.h"
#include "kvapi/kvstream/core/IMultiFilePlayer.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"

namespace {

// Atomic, so that the clock can be read on another thread while a test moves it.
std::atomic<uint64_t> fakeNow{0};
JTime fakeClock() { return JTime(fakeNow.load()); }

// Times count microseconds, so this is one millisecond.
constexpr uint64_t kMs = 1000;

// A point of the media time line, `seconds` after an arbitrary origin.
JTime at(uint64_t seconds) { return JTime(13410000000000000ull + seconds * 1000000); }

// A player that answers a fixed buffer duration and records every command as a text.
class RecordingPlayer : public IMultiFilePlayer {
 public:
  RecordingPlayer(uint32_t a, uint32_t b) : a(a), b(b) {}
  void getBufferDurationMs(int stream, uint32_t* n, uint32_t* d) override {
    record("getBufferDurationMs " + std::to_string(stream));
    *n = a;
    *d = b;
  }
  void play2(const JTime& t, const JTime& start, bool mode, int n, uint32_t d, int s) override {
    record("play2 " + std::to_string(t.value) + " " + std::to_string(start.value) + " " + flag(mode) + " " +
           rate(n, d) + " " + std::to_string(s));
  }
  void play(bool mode, int n, uint32_t d, int s) override {
    record("play " + flag(mode) + " " + rate(n, d) + " " + std::to_string(s));
  }
  void step(int s) override { record("step " + std::to_string(s)); }
  void pause2(const JTime& t, int s) override { record("pause2 " + std::to_string(t.value) + " " + std::to_string(s)); }
  void pause() override { record("pause"); }
  void seekToTimeStamp(const JTime& t, const JTime& start, bool mode, int n, uint32_t d, int s) override {
    record("seek " + std::to_string(t.value) + " " + std::to_string(start.value) + " " + flag(mode) + " " + rate(n, d) +
           " " + std::to_string(s));
  }
  // Empties the record as it returns it, so each expectation covers just the commands since the
  // previous call. Tests also call it without using the result, to drop the commands of their
  // preparation.
  std::vector<std::string> take() {
    std::lock_guard guard(mutex);
    std::vector<std::string> out;
    out.swap(commands);
    return out;
  }

 private:
  static std::string flag(bool on) { return on ? "T" : "F"; }
  static std::string rate(int n, uint32_t d) { return std::to_string(n) + "/" + std::to_string(d); }
  void record(std::string text) {
    std::lock_guard guard(mutex);
    commands.push_back(std::move(text));
  }

  uint32_t a, b;
  std::mutex mutex;
  std::vector<std::string> commands;
};

class RecordingNotifier : public MultiMFPSynchronizerNotifier {
 public:
  void markerReached(int kind, JTime time) override {
    std::lock_guard guard(mutex);
    // The thread is kept so that a test can tell a report made by the timer thread from one made
    // inside its own call.
    reached.push_back({kind, time.value, std::this_thread::get_id()});
  }
  struct Reached {
    int kind;
    uint64_t time;
    std::thread::id thread;
  };
  // Returns a copy made under the lock, because the timer thread may append while the test reads.
  std::vector<Reached> all() {
    std::lock_guard guard(mutex);
    return reached;
  }

 private:
  std::mutex mutex;
  std::vector<Reached> reached;
};

class SynchronizerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 1000 s, not at zero, and is installed before the test body builds its
    // synchronizer.
    fakeNow = 1000000 * kMs;
    kvtest::setSynchronizerClock(&fakeClock);
  }
  void TearDown() override { kvtest::setSynchronizerClock(nullptr); }
  static void advance(uint64_t microseconds) { fakeNow += microseconds; }

  RecordingNotifier notifier;
};

}  // namespace

TEST_F(SynchronizerTest, WithoutPlayersItKeepsItsStateAndStepsOneSecond) {
  MultiMFPSynchronizer sync({}, &notifier);
  EXPECT_TRUE(sync.isPaused());
  EXPECT_EQ(0u, sync.getPosition().value);
  int32_t n = 0, d = 0;
  sync.getRate(n, d);
  EXPECT_EQ(1, n);
  EXPECT_EQ(1, d);
  // No player can supply a buffer duration here, so the step falls back to 1000 ms.
  sync.step();
  EXPECT_EQ(1000 * kMs, sync.getPosition().value);
}

TEST_F(SynchronizerTest, StepsByTheShortestBufferDurationRoundedUp) {
  // Each pair is a duration in milliseconds as numerator over denominator. 1000/30 is 33.333 ms,
  // or 33333.3 microseconds, which becomes 33334. In the last case 1001/25 is 40.04 ms, so 40/1 is
  // the shortest although its denominator is smaller. The second and third cases swap the players
  // to show that their order does not matter.
  const struct {
    std::vector<std::pair<uint32_t, uint32_t>> durations;
    uint64_t step;
  } cases[] = {
      {{{40, 1}, {1000, 25}}, 40 * kMs},
      {{{40, 1}, {1000, 30}}, 33334},  // 33.333... ms
      {{{1000, 30}, {40, 1}}, 33334},
      {{{1001, 25}, {40, 1}, {100, 1}}, 40 * kMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::vector<std::unique_ptr<RecordingPlayer>> owned;
    std::vector<IMultiFilePlayer*> players;
    for (auto [a, b] : c.durations) {
      owned.push_back(std::make_unique<RecordingPlayer>(a, b));
      players.push_back(owned.back().get());
    }
    MultiMFPSynchronizer sync(players, &notifier);
    sync.step();
    EXPECT_EQ(c.step, sync.getPosition().value);
    // A step reaches the player as a seek to the new position, after its duration has been asked
    // for. The start time is 0 here.
    EXPECT_EQ((std::vector<std::string>{"getBufferDurationMs 0", "seek " + std::to_string(c.step) + " 0 F 1/1 0"}),
              owned[0]->take());
  }
}

TEST_F(SynchronizerTest, StepBackwardStopsAtZero) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.setRate(-1, 1);
  sync.step();
  EXPECT_EQ(0u, sync.getPosition().value);
  // Going back 40 ms from 30 ms would fall below zero, and times are unsigned, so the result must
  // be held at 0 and not wrap to a huge value.
  sync.seek(JTime(30 * kMs));
  sync.step();
  EXPECT_EQ(0u, sync.getPosition().value);
}

TEST_F(SynchronizerTest, PositionAdvancesFromTheAnchorAtTheRate) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.seek(at(100));
  player.take();
  sync.play();
  EXPECT_EQ((std::vector<std::string>{"play F 1/1 0"}), player.take());
  advance(30 * kMs);  // still within the latency
  EXPECT_EQ(at(100).value, sync.getPosition().value);
  // 1050 ms have now passed since play; less the 50 ms latency, that is 1 s of media at 1/1.
  advance(1020 * kMs);
  EXPECT_EQ(at(101).value, sync.getPosition().value);

  sync.setRate(2, 1);  // keeps the second played so far, restarts from now + latency
  EXPECT_EQ(at(101).value, sync.getPosition().value);
  // 550 ms less the latency leaves 500 ms, which at 2/1 is one more second of media.
  advance(550 * kMs);
  EXPECT_EQ(at(102).value, sync.getPosition().value);
  sync.setRate(-1, 2);
  // 2050 ms less the latency leaves 2 s, which at -1/2 moves the position back by 1 s.
  advance(2050 * kMs);
  EXPECT_EQ(at(101).value, sync.getPosition().value);
}

TEST_F(SynchronizerTest, SyncPlaybackSchedulesTheStartAndTimeModeFollowsTheRate) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.seek(JTime(7));
  player.take();
  sync.setSyncPlayback(true);
  // With sync playback on, play becomes play2, which carries the position and the clock time to
  // start at: now plus the 50 ms latency.
  const std::string anchor = std::to_string(fakeNow + 50 * kMs);
  sync.play();
  EXPECT_EQ((std::vector<std::string>{"play2 7 " + anchor + " F 1/1 0"}), player.take());
  sync.pause();
  sync.setSyncPlayback(false);
  player.take();
  // Time mode: playing when 40 × den < 8 × num; seeking when 40 × den <= 20 × num.
  const struct {
    int n;
    const char* seekMode;
    const char* playMode;
  } cases[] = {{1, "F", "F"}, {2, "T", "F"}, {5, "T", "F"}, {6, "T", "T"}, {-1, "T", "T"}};
  // Rates 2 and 5 sit on the two limits. At 2, 20 × 2 = 40 still counts for seeking; at 5, 8 × 5 =
  // 40 is not above 40, so playing stays out of time mode until 6. The backward rate is expected
  // in time mode for both, although a negative numerator would not meet either formula.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    sync.setRate(c.n, 1);
    const std::string rate = std::to_string(c.n) + "/1";
    const std::string seekAnchor = std::to_string(fakeNow + 50 * kMs);
    sync.seek(JTime(0));
    sync.play();
    EXPECT_EQ((std::vector<std::string>{"seek 0 " + seekAnchor + " " + c.seekMode + " " + rate + " 0",
                                        std::string("play ") + c.playMode + " " + rate + " 0"}),
              player.take());
    // The next round needs a paused synchronizer, since a seek during playback is ignored. The
    // pause command itself is then dropped from the record.
    sync.pause();
    player.take();
  }
}

TEST_F(SynchronizerTest, PauseStopsPlayersOneLatencyAheadWhateverTheRate) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.setRate(4, 1);
  sync.seek(at(10));
  sync.play();
  advance(1050 * kMs);  // 4 s of media
  player.take();
  sync.pause();
  EXPECT_TRUE(sync.isPaused());
  // The stop lies 50 ms of media ahead, not the 200 ms that would be played in 50 ms at 4/1. The
  // synchronizer's own position and the time sent to the players must agree.
  EXPECT_EQ(at(14).value + 50 * kMs, sync.getPosition().value);
  EXPECT_EQ((std::vector<std::string>{"pause2 " + std::to_string(at(14).value + 50 * kMs) + " 0"}), player.take());
  sync.pause();  // already paused: nothing
  EXPECT_TRUE(player.take().empty());
}

TEST_F(SynchronizerTest, SeekWhilePlayingChangesNothing) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.play();
  player.take();
  sync.seek(at(50));
  EXPECT_TRUE(player.take().empty());
  // The clock has not moved since play, so any change of position could come only from the seek.
  EXPECT_EQ(0u, sync.getPosition().value);
  sync.step();
  EXPECT_TRUE(player.take().empty());
}

TEST_F(SynchronizerTest, ArmStopAtReportsAPassedTargetAndTimesOneAhead) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  EXPECT_FALSE(sync.armStopAt(at(1)));  // paused: nothing armed
  EXPECT_FALSE(kvtest::SynchronizerHooks::timerThreadRunning(sync));

  sync.seek(at(10));
  sync.setRate(2, 1);
  sync.play();
  // Uses up exactly the latency, so playback stands at at(10) when the targets below are judged.
  advance(50 * kMs);
  player.take();
  // Playing forward from at(10), at(9) is already behind. That is reported by the return value
  // alone, with no timer and no command.
  EXPECT_TRUE(sync.armStopAt(at(9)));
  EXPECT_FALSE(kvtest::SynchronizerHooks::timerThreadRunning(sync));
  EXPECT_TRUE(player.take().empty());

  EXPECT_FALSE(sync.armStopAt(at(20)));  // 10 s of media at 2/1: 5 s of wall clock
  EXPECT_EQ(5000 * static_cast<int64_t>(kMs), kvtest::SynchronizerHooks::armedWait(sync));
  EXPECT_TRUE(kvtest::SynchronizerHooks::timerThreadRunning(sync));
  // The players receive the target as soon as it is armed, not when the timer runs out.
  EXPECT_EQ((std::vector<std::string>{"pause2 " + std::to_string(at(20).value) + " 0"}), player.take());

  sync.setRate(-1, 4);  // backward at a quarter: 10 s of media take 40 s
  advance(50 * kMs);
  // Whether a target has passed depends on the direction: going backward from at(10), at(11) is
  // the one behind.
  EXPECT_TRUE(sync.armStopAt(at(11)));
  EXPECT_FALSE(sync.armStopAt(at(0)));
  EXPECT_EQ(40000 * static_cast<int64_t>(kMs), kvtest::SynchronizerHooks::armedWait(sync));
}

TEST_F(SynchronizerTest, AFiredTimerPausesAtTheTargetAndTellsTheNotifierOnItsThread) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.setRate(-1, 1);
  sync.seek(at(10));
  sync.play();
  advance(50 * kMs);
  ASSERT_FALSE(sync.armStopAt(at(5)));
  // Takes the place of the real wait, which would be 5 s at this rate.
  kvtest::SynchronizerHooks::fireMarkerTimer(sync);
  // The report comes from the timer thread, so it may arrive a little after the timer is fired.
  ASSERT_TRUE(eventually([&] { return notifier.all().size() == 1; }));
  const auto reached = notifier.all()[0];
  EXPECT_EQ(1, reached.kind);
  EXPECT_EQ(at(5).value, reached.time);
  EXPECT_NE(std::this_thread::get_id(), reached.thread);
  EXPECT_TRUE(sync.isPaused());
  // The fake clock never reached the target; the position is set to the target itself and not
  // worked out from the time elapsed.
  EXPECT_EQ(at(5).value, sync.getPosition().value);
}

TEST_F(SynchronizerTest, PlayCancelsAnArmedTarget) {
  RecordingPlayer player(40, 1);
  MultiMFPSynchronizer sync({&player}, &notifier);
  sync.play();
  advance(50 * kMs);
  ASSERT_FALSE(sync.armStopAt(JTime(20 * kMs)));  // due in 20 ms of real time
  sync.play();
  // The armed wait runs in real time, so advancing the fake clock would prove nothing. 100 ms is
  // five times the wait, long enough for a target that was still armed to fire.
  JTime::sleep(JTime(100 * kMs));
  EXPECT_TRUE(notifier.all().empty());
  EXPECT_FALSE(sync.isPaused());
}

TEST_F(SynchronizerTest, DegenerateRatesAndDurationsNeverDivideByZero) {
  RecordingPlayer failed(0, 0);  // a player whose duration could not be read
  MultiMFPSynchronizer sync({&failed}, &notifier);
  sync.seek(at(10));
  sync.step();  // a zero step length
  EXPECT_EQ(at(10).value, sync.getPosition().value);
  // A rate of zero leaves the position where it is, and a wait found by dividing by the rate would
  // have no value.
  sync.setRate(0, 1);
  sync.play();
  advance(1000 * kMs);
  EXPECT_EQ(at(10).value, sync.getPosition().value);
  EXPECT_FALSE(sync.armStopAt(at(20)));  // never reached: nothing armed
  EXPECT_FALSE(kvtest::SynchronizerHooks::timerThreadRunning(sync));
  sync.setRate(-1, 2000000000);
  advance(100 * kMs);
  EXPECT_FALSE(sync.armStopAt(JTime()));  // years of media at a crawl: the wait is bounded
  // The position is about 1.34e16 microseconds; multiplied by the denominator of 2e9 it is far
  // beyond a signed 64-bit value. The expected wait is therefore a fixed limit of 9e17, which
  // fits.
  EXPECT_EQ(900000000000000000, kvtest::SynchronizerHooks::armedWait(sync));
}
