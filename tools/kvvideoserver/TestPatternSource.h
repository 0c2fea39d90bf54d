// TestPatternSource.h - the bundled server's default stream: the moving test picture, both
// fields, coded by our own codec ahead of the sender.
//
// An encoder thread keeps up to kAhead coded fields ready (PatternCoder.h), each drawn with the
// wall-clock time (UTC, hundredths of a second) at which it is due: the time the sender last
// took a field plus one period per field after it. A field whose due time has passed by more
// than kStale (after a pause without subscribers) is thrown away with the others ready, and
// coding starts again from the field asked for. Field n is the first field of its picture for odd n; its time stamp is
// n periods in microseconds and its chunk number n.
//
// Thread safety: next is called by one thread (the server's sender); the encoder thread is the
// object's own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/kvvideoserver/FrameSource.h"
#include "tools/kvvideoserver/TestPattern.h"

struct StreamInfo;

namespace kvvideoserver {

class PatternCoder;

class TestPatternSource : public FrameSource {
 public:
  static constexpr size_t kAhead = 8;
  static constexpr std::chrono::milliseconds kStale{500};
  // How long next waits for a field before it lets a tick pass.
  static constexpr std::chrono::milliseconds kWaitBound{200};

  // Pictures of `width` x `frameHeight` (two fields each), one field every `period`, coded at
  // `quality`. Throws the codec's JError* for a size it cannot code.
  TestPatternSource(int32_t width, int32_t frameHeight, std::chrono::nanoseconds period, int32_t quality);
  ~TestPatternSource() override;

  bool next(uint32_t number, MediaFrame& frame) override;

  // The time text drawn for `time`: "HH:MM:SS.cc UTC".
  static std::string timeText(std::chrono::system_clock::time_point time);

 private:
  struct Coded {
    uint32_t number;
    std::chrono::system_clock::time_point due;
    std::vector<uint8_t> frame;
  };

  void encodeLoop();

  TestPattern pattern;
  std::chrono::nanoseconds period;
  std::unique_ptr<PatternCoder> coder;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Coded> ready;
  uint32_t nextToCode = 1;
  uint32_t firstPending = 1;  // the oldest field not handed over, ready or being coded
  uint64_t generation = 0;    // raised whenever the fields ready are thrown away
  std::chrono::system_clock::time_point nextDue;
  bool stopping = false;
  std::thread worker;
};

}  // namespace kvvideoserver
