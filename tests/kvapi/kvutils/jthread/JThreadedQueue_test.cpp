// Tests of JThreadedQueue: order across posters on one worker, the limit, stop with and without
// drain, posts after stop and a restart, a throwing handler.
#include "kvapi/kvutils/jthread/JThreadedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jthread/JThreadedQueue_test_hooks.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr auto kBound = std::chrono::seconds(10);

// The pair identifies a message: sequence counts up within one poster, so order can be checked
// poster by poster.
struct Message {
  int poster;
  int sequence;
};

// Records every message it handles; `onProcess` runs first on the worker for each.
class RecordingQueue : public JThreadedQueue<Message> {
 public:
  RecordingQueue() : JThreadedQueue<Message>("RecordingQueue") {}
  // Stops the worker while the override of process() and the members it uses still exist. After a
  // test's own stop() this is a second call, which has to be harmless.
  ~RecordingQueue() override { stop(false); }

  // Returns a copy made under the lock, so the caller can walk it while the worker goes on adding
  // messages.
  std::vector<Message> handled() {
    std::lock_guard guard(mutex);
    return messages;
  }
  // Waits (bounded) until `count` messages have been handled.
  bool waitForHandled(size_t count) {
    std::unique_lock lock(mutex);
    // Uses at least, not exactly, since the worker may pass the count before this thread wakes.
    // After 10 seconds without success it returns false.
    return changed.wait_for(lock, kBound, [&] { return messages.size() >= count; });
  }

  // Must be set before start(), because the worker reads it without a lock.
  std::function<void(const Message&)> onProcess = [](const Message&) {};
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  std::atomic<DWORD> workerId{0};

 protected:
  void process(const Message& message, const JTime&) override {
    // Overlapping calls would raise running to 2, which mostRunning is there to catch.
    mostRunning = std::max(mostRunning.load(), ++running);
    workerId = GetCurrentThreadId();
    // Called without the mutex, so handled() can be used while a test holds the worker here. If it
    // throws, the message is not recorded.
    onProcess(message);
    --running;
    std::lock_guard guard(mutex);
    messages.push_back(message);
    changed.notify_all();
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Message> messages;
};

// A gate that the worker waits at (bounded) until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard guard(mutex);
    opened = true;
    changed.notify_all();
  }
  // Announces the arrival first and then waits, so waitEntered() can be used to learn that the
  // worker is held. Once opened the gate stays open, and a later pass returns at once.
  void passOnce() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, kBound, [&] { return opened; });
  }
  bool waitEntered() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kBound, [&] { return entered; });
  }

 private:
  std::mutex mutex;
  // Serves both conditions, hence notify_all and a predicate on each wait.
  std::condition_variable changed;
  bool entered = false;
  bool opened = false;
};

TEST(JThreadedQueue, HandlesEachPostersMessagesInOrderOneAtATimeOnItsWorker) {
  constexpr int kPosters = 4;
  constexpr int kEach = 250;
  RecordingQueue queue;
  // The limit equals the total of 4 * 250 = 1000 messages, so no post can be refused even if the
  // worker has handled nothing yet.
  queue.start(0, kPosters * kEach);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&queue, p] {
      for (int s = 0; s < kEach; ++s) queue.post({p, s});
    });
  for (auto& t : posters) t.join();
  ASSERT_TRUE(queue.waitForHandled(kPosters * kEach));

  // Holds the sequence number expected next from each poster. The posters may interleave freely:
  // (0,0), (1,0), (0,1) passes, while (0,1) before (0,0) does not.
  std::vector<int> next(kPosters, 0);
  for (const Message& m : queue.handled()) EXPECT_EQ(next[m.poster]++, m.sequence) << "poster " << m.poster;
  EXPECT_EQ(1, queue.mostRunning.load());
  EXPECT_EQ(queue.threadId, queue.workerId.load());
  queue.stop(false);
}

TEST(JThreadedQueue, APostBeyondTheLimitThrowsAndIsNotQueued) {
  RecordingQueue queue;
  Gate gate;
  queue.onProcess = [&](const Message& m) {
    if (m.sequence == 0) gate.passOnce();
  };
  queue.start(0, 3);
  queue.post({0, 0});
  // Message 0 must have left the queue before the next posts. Messages 1 to 3 then fill the three
  // places exactly, and number 4 is refused.
  ASSERT_TRUE(gate.waitEntered());
  for (int s = 1; s <= 3; ++s) queue.post({0, s});
  const auto refused = thrown<JSysError>([&] { queue.post({0, 4}); });
  ASSERT_NE(nullptr, refused);
  EXPECT_STREQ("ReleaseSemaphore", refused->function);

  gate.open();
  ASSERT_TRUE(queue.waitForHandled(4));
  queue.stop(true);
  const auto handled = queue.handled();
  ASSERT_EQ(4u, handled.size());
  // The last message handled is number 3, so the refused one left nothing behind.
  EXPECT_EQ(3, handled.back().sequence);
}

TEST(JThreadedQueue, StopHandlesOrDropsTheWaitingMessages) {
  for (const bool drain : {true, false}) {
    SCOPED_TRACE(drain ? "drain" : "no drain");
    RecordingQueue queue;
    Gate gate;
    // The first message keeps the worker busy until stop has been asked for, so that three
    // messages are still waiting when the worker looks at its stop event.
    queue.onProcess = [&](const Message& m) {
      if (m.sequence != 0) return;
      gate.passOnce();
      const auto deadline = std::chrono::steady_clock::now() + kBound;
      // Holds message 0 until the stop request is visible; the deadline keeps a missing request
      // from hanging the test.
      while (!kvtest::ThreadedQueueHooks<Message>::stopRequested(queue) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    };
    queue.start(0, 10);
    queue.post({0, 0});
    ASSERT_TRUE(gate.waitEntered());
    for (int s = 1; s <= 3; ++s) queue.post({0, s});
    // Opened before stop(), which waits for the worker: a closed gate would hold both up until its
    // bound.
    gate.open();
    queue.stop(drain);
    // Message 0 is handled either way. Draining adds the three that wait, which gives 4; otherwise
    // they are dropped and 1 remains.
    EXPECT_EQ(drain ? 4u : 1u, queue.handled().size());
  }
}

TEST(JThreadedQueue, PostsAfterStopAreDroppedAndARestartStartsEmpty) {
  RecordingQueue queue;
  queue.post({0, 0});  // never started
  queue.start(0, 1);
  queue.post({0, 1});
  queue.stop(true);
  queue.post({0, 2});  // stopped

  queue.start(0, 1);
  queue.post({0, 3});  // a fresh semaphore: room for one again
  // Two, because the list of handled messages belongs to the test class and survives the restart:
  // number 1 from the first run and 3 from the second. Numbers 0 and 2 were dropped without an
  // error.
  ASSERT_TRUE(queue.waitForHandled(2));
  queue.stop(true);
  const auto handled = queue.handled();
  ASSERT_EQ(2u, handled.size());
  EXPECT_EQ(1, handled[0].sequence);
  EXPECT_EQ(3, handled[1].sequence);
}

TEST(JThreadedQueue, AHandlerErrorIsLoggedAndTheWorkerGoesOn) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  RecordingQueue queue;
  queue.onProcess = [](const Message& m) {
    if (m.sequence == 0) throw new JTextError("handler failed");
  };
  queue.start(0, 10);
  queue.post({0, 0});
  queue.post({0, 1});
  // Message 0 throws before it is recorded, so the one handled message is number 1, which proves
  // that the worker survived.
  ASSERT_TRUE(queue.waitForHandled(1));
  queue.stop(true);
  const auto handled = queue.handled();
  ASSERT_EQ(1u, handled.size());
  EXPECT_EQ(1, handled[0].sequence);
  const auto caught = capture->linesContaining("Exception CATCH|handler failed");
  ASSERT_EQ(1u, caught.size());
  EXPECT_EQ(10, caught[0].level);
}

}  // namespace
