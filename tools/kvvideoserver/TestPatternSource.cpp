// TestPatternSource.cpp - the encoder thread and the hand-over of coded fields.
#include "tools/kvvideoserver/TestPatternSource.h"

#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "tools/kvvideoserver/MediaDatagrams.h"
#include "tools/kvvideoserver/PatternCoder.h"

namespace kvvideoserver {

// A worker thread codes fields in advance into a bounded queue, and next takes them out in order.
// One mutex guards the queue, the numbering and the due times, and one condition variable signals
// every change in both directions. When next cannot continue the sequence it empties the queue and
// raises the generation, by which the worker recognises a field begun before that. The thread
// starts in the constructor's body, once all the members it uses exist.
TestPatternSource::TestPatternSource(int32_t width, int32_t frameHeight, std::chrono::nanoseconds period,
                                     int32_t quality)
    : pattern(width, frameHeight / 2),
      period(period),
      coder(std::make_unique<PatternCoder>(pattern, frameHeight, quality)),
      nextDue(std::chrono::system_clock::now()) {
  worker = std::thread([this] { encodeLoop(); });
}

TestPatternSource::~TestPatternSource() {
  {
    // Setting the flag under the mutex prevents the worker from missing the wake-up between its
    // test and its wait. The join must finish before the members go away.
    std::lock_guard hold(mutex);
    stopping = true;
  }
  changed.notify_all();
  worker.join();
}

std::string TestPatternSource::timeText(std::chrono::system_clock::time_point time) {
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() / 10;
  // For 13:05:09.47 this is 4710947: divided by 360000 it gives 13, by 6000 gives 785 and so
  // minute 5, by 100 gives 47109 and so second 9.
  const long long ofDay = hundredths % (24LL * 3600 * 100);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld UTC", ofDay / 360000, ofDay / 6000 % 60,
                ofDay / 100 % 60, ofDay % 100);
  return text;
}

void TestPatternSource::encodeLoop() {
  std::unique_lock hold(mutex);
  while (true) {
    changed.wait(hold, [&] { return stopping || ready.size() < kAhead; });
    if (stopping) return;
    // Number, generation and due time are copied under the lock, because next may reset them while
    // coding runs unlocked.
    const uint32_t number = nextToCode++;
    const uint64_t started = generation;
    const auto due = nextDue;
    nextDue += std::chrono::duration_cast<std::chrono::system_clock::duration>(period);
    hold.unlock();
    std::vector<uint8_t> coded;
    try {
      coded = coder->encode(number, timeText(due));
    } catch (JError* error) {
      // The empty result is still queued, so next learns at once that this field failed instead of
      // waiting for its time limit.
      logCatch(error, __FILE__, __LINE__);
    }
    hold.lock();
    if (started != generation) continue;  // coded for a sequence that next has given up
    ready.push_back({number, due, std::move(coded)});
    changed.notify_all();
  }
}

bool TestPatternSource::next(uint32_t number, MediaFrame& frame) {
  std::unique_lock hold(mutex);
  const auto now = std::chrono::system_clock::now();
  const bool stale = !ready.empty() && ready.front().due + kStale < now;
  if (stale || number != firstPending) {
    ready.clear();
    ++generation;
    firstPending = nextToCode = number;
    nextDue = now;
    // Wakes a worker that was waiting on a full queue.
    changed.notify_all();
  }
  // After a timeout firstPending keeps this number: asking for it again goes on waiting for the
  // same field, while asking for another restarts coding there.
  if (!changed.wait_for(hold, kWaitBound, [&] { return !ready.empty() && ready.front().number == number; }))
    return false;
  Coded coded = std::move(ready.front());
  ready.pop_front();
  firstPending = number + 1;
  changed.notify_all();
  hold.unlock();
  // Tested after the field has left the queue, so a failed one costs a single tick and the
  // sequence goes on.
  if (coded.frame.empty()) return false;
  const auto periodUs = std::chrono::duration_cast<std::chrono::microseconds>(period).count();
  frame.header = videoHeader({number, 0, static_cast<uint64_t>(periodUs) * number, number});
  frame.data = std::move(coded.frame);
  return true;
}

}  // namespace kvvideoserver
