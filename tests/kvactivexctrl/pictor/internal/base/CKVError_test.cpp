// The error mailbox: errors from several posters arrive one at a time in posting order, a poster
// waits while the slot is full, and stopping wakes everybody and drops later posts.
#include "kvactivexctrl/pictor/internal/base/CKVError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A mailbox whose thread records every error it takes, after `gate` opens.
class RecordingMailbox : public CKVError {
 public:
  ~RecordingMailbox() override { stop(); }

  std::atomic<bool> gate{true};

  std::vector<std::pair<LONG, LONG>> taken() {
    std::lock_guard hold(mutex);
    return errors;
  }
  // Waits (bounded) until `count` errors were taken.
  bool waitTaken(size_t count) {
    for (int i = 0; i < 500 && taken().size() < count; ++i) std::this_thread::sleep_for(2ms);
    return taken().size() >= count;
  }

 private:
  void run() override {
    while (isRunning()) {
      while (!gate.load() && isRunning()) std::this_thread::sleep_for(1ms);
      LONG id = 0, code = 0;
      if (!wait(&id, &code)) break;
      std::lock_guard hold(mutex);
      errors.emplace_back(id, code);
    }
  }

  std::mutex mutex;
  std::vector<std::pair<LONG, LONG>> errors;
};

TEST(CKVError, DeliversInPostingOrderOneAtATime) {
  RecordingMailbox mailbox;
  mailbox.gate = false;
  mailbox.start();
  mailbox.post(1, -3);  // fills the slot
  std::atomic<bool> secondPosted{false};
  std::thread second([&] {
    mailbox.post(2, -4);
    secondPosted = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(secondPosted) << "a second poster must wait until the first error is taken";
  mailbox.gate = true;
  ASSERT_TRUE(mailbox.waitTaken(2));
  second.join();
  EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{1, -3}, {2, -4}}), mailbox.taken());
}

TEST(CKVError, ManyPostersLoseNothing) {
  RecordingMailbox mailbox;
  mailbox.start();
  std::vector<std::thread> posters;
  for (LONG t = 0; t < 4; ++t)
    posters.emplace_back([&mailbox, t] {
      for (LONG i = 0; i < 25; ++i) mailbox.post(t, i);
    });
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(mailbox.waitTaken(100));
  std::vector<LONG> next(4, 0);
  for (const auto& [id, code] : mailbox.taken()) {
    EXPECT_EQ(next[static_cast<size_t>(id)], code) << "poster " << id << " out of order";
    next[static_cast<size_t>(id)] = code + 1;
  }
}

TEST(CKVError, StopWakesWaitersAndDropsLaterPosts) {
  RecordingMailbox mailbox;
  mailbox.gate = false;
  mailbox.start();
  mailbox.post(7, 3);
  std::atomic<bool> blockedPosterDone{false};
  std::thread blocked([&] {
    mailbox.post(8, 4);  // waits for the slot until stop
    blockedPosterDone = true;
  });
  std::this_thread::sleep_for(20ms);
  mailbox.stop();
  blocked.join();
  EXPECT_TRUE(blockedPosterDone);
  EXPECT_FALSE(mailbox.isRunning());
  mailbox.post(9, 5);  // dropped at once
  EXPECT_TRUE(mailbox.taken().size() <= 1u);
  mailbox.stop();  // a second stop is harmless
}

TEST(CKVError, WaitReportsStopWhenEmpty) {
  RecordingMailbox mailbox;  // never started: wait is called here directly
  std::thread stopper([&] {
    std::this_thread::sleep_for(10ms);
    mailbox.stop();
  });
  LONG id = 0, code = 0;
  EXPECT_FALSE(mailbox.wait(&id, &code));
  stopper.join();
}

}  // namespace
