// ThreadHandOff.h - the pieces the hand-over benchmarks share: a backoff for waiting threads, reader
// threads that count and acknowledge what they take, and one core-to-core cache-line round trip as
// the unit of a hand-over's latency.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

// Spins a while, then lets other threads run: with many readers the waiting threads outnumber the cores.
class Backoff {
 public:
  void wait() {
    if (++spins < kSpins)
      __builtin_ia32_pause();
    else
      std::this_thread::yield();
  }
  void reset() { spins = 0; }

 private:
  static constexpr int kSpins = 1000;
  int spins = 0;
};

// A reader on its own thread: `Reader::take()` gives the sequence of the frame it took, or < 0 when
// nothing is new; the thread counts the frames and acknowledges each sequence taken.
template <class Reader>
class ReaderThread {
 public:
  template <class... Args>
  explicit ReaderThread(Args&&... args) : reader(std::forward<Args>(args)...), thread([this] { run(); }) {}
  ~ReaderThread() {
    stop.store(true, std::memory_order_release);
    thread.join();
  }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  int64_t framesRead() const { return frames.load(std::memory_order_acquire); }
  int32_t acknowledged() const { return ack.load(std::memory_order_acquire); }

 private:
  void run() {
    Backoff backoff;
    while (!stop.load(std::memory_order_acquire)) {
      const int32_t sequence = reader.take();
      if (sequence < 0) {
        backoff.wait();
        continue;
      }
      backoff.reset();
      frames.fetch_add(1, std::memory_order_relaxed);
      ack.store(sequence, std::memory_order_release);
    }
  }

  Reader reader;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> frames{0};
  alignas(64) std::atomic<int32_t> ack{-1};
  std::thread thread;
};

// Waits until each of `readers` (pointers to ReaderThreads) has acknowledged `sequence`.
template <class Readers>
void awaitAcknowledged(const Readers& readers, int32_t sequence) {
  for (const auto& reader : readers) {
    Backoff backoff;
    while (reader->acknowledged() < sequence) backoff.wait();
  }
}

// A partner thread answers every odd value with the next even one.
class PingPong {
 public:
  PingPong()
      : partner([this] {
          for (uint32_t seen; (seen = word.load(std::memory_order_acquire)) != kStop;)
            if (seen & 1) word.store(seen + 1, std::memory_order_release);
        }) {}
  ~PingPong() {
    word.store(kStop, std::memory_order_release);
    partner.join();
  }
  PingPong(const PingPong&) = delete;
  PingPong& operator=(const PingPong&) = delete;

  void roundTrip() {
    const uint32_t sent = next;
    word.store(sent, std::memory_order_release);
    while (word.load(std::memory_order_acquire) != sent + 1) {
    }
    next += 2;
  }

 private:
  static constexpr uint32_t kStop = 0xFFFFFFFFu;  // odd values below it are pings
  alignas(64) std::atomic<uint32_t> word{0};
  uint32_t next = 1;
  std::thread partner;
};

// Runs `step` in batches of 1000 for at least `minimum`; nanoseconds per step.
template <class Step>
double nsPerStep(Step step, std::chrono::microseconds minimum) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int64_t steps = 0;
  Clock::duration elapsed;
  do {
    for (int i = 0; i < 1000; ++i) step();
    steps += 1000;
  } while ((elapsed = Clock::now() - start) < minimum);
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         static_cast<double>(steps);
}

// One round trip in ns. Where the scheduler puts the two threads moves it: the median of five pairs.
inline double medianRoundTripNs() {
  std::vector<double> roundTrips;
  for (int i = 0; i < 5; ++i) {
    PingPong pingPong;
    roundTrips.push_back(nsPerStep([&] { pingPong.roundTrip(); }, std::chrono::microseconds(300000)));
  }
  std::sort(roundTrips.begin(), roundTrips.end());
  return roundTrips[2];
}
