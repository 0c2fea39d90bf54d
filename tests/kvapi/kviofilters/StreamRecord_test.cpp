// StreamRecord_test.cpp - seeks by frame and by time through position and timed indexes, their
// errors with texts and lines, and the interpolating time search against a plain scan.
#include "kvapi/kviofilters/StreamRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::errorText;

// The bit is OR-ed into a stored position to mark a key frame. Seeks hand positions back without
// it, so the expected values below are plain numbers: kKey | 200 is found as 200.
constexpr uint64_t kKey = StreamRecord::kKeyFrameBit;

// Fills `record` with a malloc'd index of `kind` from positions (key bit included) and times.
void fill(StreamRecord& record, uint32_t kind, const std::vector<uint64_t>& positions,
          const std::vector<uint64_t>& times = {}) {
  // For a timed index `times` needs at least as many entries as `positions`, since times[i] is
  // read unchecked. For a position index it is ignored and may stay empty.
  record.indexKind = kind;
  record.frameCount = static_cast<uint32_t>(positions.size());
  if (kind == StreamRecord::kIndexTimed) {
    // The extra byte keeps the request above zero for an empty list, where malloc could otherwise
    // return null and look like a missing index.
    auto* entries = static_cast<TimedIndexEntry*>(std::malloc(positions.size() * sizeof(TimedIndexEntry) + 1));
    for (size_t i = 0; i < positions.size(); ++i) entries[i] = {positions[i], times[i]};
    record.index = entries;
  } else {
    auto* entries = static_cast<uint64_t*>(std::malloc(positions.size() * sizeof(uint64_t) + 1));
    for (size_t i = 0; i < positions.size(); ++i) entries[i] = positions[i];
    record.index = entries;
  }
}

// The result of one seek, with an empty `error` meaning success. When the seek throws, its
// assignment never happens and `position` stays 0.
struct Outcome {
  std::string error;
  int line = 0;
  uint64_t position = 0;
  uint32_t frame = 0;
};

Outcome byFrame(const StreamRecord& record, uint32_t frame, bool key) {
  Outcome out;
  std::string file;
  out.error = errorText([&] { out.position = record.seekByFrame(frame, key); }, &out.line, &file);
  if (!out.error.empty()) {
    EXPECT_EQ("kvapi/kviofilters/FileInfo", file);
  }
  // Copied after the call, because seekByFrame moves its frame argument back to the key frame it
  // lands on. On an error the copy shows whether the argument was left alone.
  out.frame = frame;
  return out;
}

Outcome byTime(const StreamRecord& record, uint64_t time, bool key) {
  Outcome out;
  std::string file;
  // A marker no test expects, so a successful seek that forgets to report its frame fails the
  // comparison.
  out.frame = 0xDEAD;
  out.error = errorText([&] { out.position = record.seekByTime(time, &out.frame, key); }, &out.line, &file);
  if (!out.error.empty()) {
    EXPECT_EQ("kvapi/kviofilters/FileInfo", file);
  }
  return out;
}

// Frame 0 is not a key frame; key frames at 1 and 4.
const std::vector<uint64_t> kPositions = {100, kKey | 200, 300, 400, kKey | 500, 600};
// Steps of 40 match the frame duration set in the time tests, so the last frame spans 1200 to 1239
// and 1240 is the first time past the end.
const std::vector<uint64_t> kTimes = {1000, 1040, 1080, 1120, 1160, 1200};

TEST(StreamRecord, SeekByFrameThroughBothIndexKinds) {
  const struct {
    uint32_t frame;
    bool key;
    const char* error;
    int positionLine;  // line for kind 1
    int timedLine;     // line for kind 2
    uint64_t position;
    uint32_t landed;
  } cases[] = {
      {0, false, "", 0, 0, 100, 0},
      {3, false, "", 0, 0, 400, 3},
      {3, true, "", 0, 0, 200, 1},
      {4, true, "", 0, 0, 500, 4},  // a key frame itself, bit 63 cleared
      {5, true, "", 0, 0, 500, 4},
      {0, true, "seek before start", 269, 280, 0, 0},
      {6, false, "seek past end", 256, 256, 0, 0},
      {0xFFFFFFFF, true, "seek past end", 256, 256, 0, 0},
  };
  for (uint32_t kind : {StreamRecord::kIndexPosition, StreamRecord::kIndexTimed}) {
    StreamRecord record;
    fill(record, kind, kPositions, kTimes);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind=" << kind << " frame=" << c.frame << " key=" << c.key);
      const Outcome out = byFrame(record, c.frame, c.key);
      EXPECT_EQ(c.error, out.error);
      if (*c.error) {
        EXPECT_EQ(kind == StreamRecord::kIndexPosition ? c.positionLine : c.timedLine, out.line);
        EXPECT_EQ(c.frame, out.frame);  // untouched on failure
      } else {
        EXPECT_EQ(c.position, out.position);
        EXPECT_EQ(c.landed, out.frame);
      }
    }
  }
}

TEST(StreamRecord, SeekByFrameWithoutIndexOrOfAnotherKind) {
  StreamRecord none;
  // Frame 1 has to be below this count, or the seek would stop at the range check and never reach
  // the missing index.
  none.frameCount = 3;  // frames known, index lost
  none.indexKind = StreamRecord::kIndexPosition;
  Outcome out = byFrame(none, 1, false);
  EXPECT_EQ("time index not available", out.error);
  EXPECT_EQ(259, out.line);

  StreamRecord other;
  fill(other, StreamRecord::kIndexPosition, kPositions);
  // Changed only after the fill, so the index is present but of an unknown kind. The seek then
  // gives position 0, leaves the frame as it was and raises no error, even with a key frame asked
  // for.
  other.indexKind = 7;
  out = byFrame(other, 3, true);
  EXPECT_EQ("", out.error);
  EXPECT_EQ(0u, out.position);
  EXPECT_EQ(3u, out.frame);
}

// Unlike seekByFrame, a key seek by time with no key frame before it settles for entry 0: time
// 1039 gives position 100. Time 1239 finds entry 5 and steps back to the key frame at 4, position
// 500.
TEST(StreamRecord, SeekByTimeFindsTheFrameAtOrBeforeTheTime) {
  StreamRecord record;
  fill(record, StreamRecord::kIndexTimed, kPositions, kTimes);
  record.durationNumerator = 40;  // 0.04 ms per frame: 40 us
  record.durationDenominator = 1000;
  const struct {
    uint64_t time;
    bool key;
    const char* error;
    int line;
    uint64_t position;
    uint32_t frame;
  } cases[] = {
      {1000, false, "", 0, 100, 0},
      {1039, false, "", 0, 100, 0},
      {1040, false, "", 0, 200, 1},
      {1119, false, "", 0, 300, 2},
      {1200, false, "", 0, 600, 5},  // exactly the last entry
      {1239, false, "", 0, 600, 5},  // within one frame after it
      {1240, false, "seek past end", 324, 0, 0},
      {999, false, "seek before start", 320, 0, 0},
      {1039, true, "", 0, 100, 0},  // no key frame before: entry 0, no error
      {1119, true, "", 0, 200, 1},
      {1239, true, "", 0, 500, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "time=" << c.time << " key=" << c.key);
    const Outcome out = byTime(record, c.time, c.key);
    EXPECT_EQ(c.error, out.error);
    if (*c.error) {
      EXPECT_EQ(c.line, out.line);
    } else {
      EXPECT_EQ(c.position, out.position);
      EXPECT_EQ(c.frame, out.frame);
    }
  }
  EXPECT_EQ(600u, record.seekByTime(1200, nullptr, false));  // the frame output is optional
}

// Two ways to lack times: an index holding positions only, and a timed kind whose index pointer is
// null. Both must end at the same check, before the time is compared with anything.
TEST(StreamRecord, SeekByTimeNeedsATimedIndex) {
  StreamRecord positions;
  fill(positions, StreamRecord::kIndexPosition, kPositions);
  StreamRecord empty;
  empty.indexKind = StreamRecord::kIndexTimed;
  for (const StreamRecord* record : {&positions, &empty}) {
    const Outcome out = byTime(*record, 1000, false);
    EXPECT_EQ("time index not available", out.error);
    EXPECT_EQ(317, out.line);
  }
}

TEST(StreamRecord, SeeksReadIndexesAtAnyAlignment) {
  // A file kind may map its index from the file, where entries sit at any offset.
  std::vector<uint8_t> file(1 + kPositions.size() * sizeof(TimedIndexEntry));
  for (size_t i = 0; i < kPositions.size(); ++i) {
    const TimedIndexEntry entry{kPositions[i], kTimes[i]};
    // Copied bytewise because the target address is odd; writing through a TimedIndexEntry pointer
    // there would be undefined behaviour.
    std::memcpy(file.data() + 1 + i * sizeof entry, &entry, sizeof entry);
  }
  StreamRecord record;
  record.indexKind = StreamRecord::kIndexTimed;
  record.frameCount = static_cast<uint32_t>(kPositions.size());
  record.durationNumerator = 40;
  record.durationDenominator = 1000;
  // The record only borrows the vector's memory, so the pointer has to be cleared before the
  // record is destroyed. EXPECT, unlike ASSERT, lets a failed check still run on to that reset.
  record.index = file.data() + 1;
  uint32_t frame = 5;
  EXPECT_EQ(500u, record.seekByFrame(frame, true));
  EXPECT_EQ(4u, frame);
  EXPECT_EQ(200u, record.seekByTime(1119, &frame, true));
  EXPECT_EQ(1u, frame);
  EXPECT_EQ(1u, record.searchTime(1040));
  record.index = nullptr;  // not the record's to free
}

// The shortest index that leaves a choice: 40 equals the last time and must give entry 1, while 39
// must stay at entry 0.
TEST(StreamRecord, TwoEntriesAtTheLastTimeGiveTheLastEntry) {
  StreamRecord record;
  fill(record, StreamRecord::kIndexTimed, {kKey | 1, 2}, {0, 40});
  EXPECT_EQ(1u, record.searchTime(40));
  EXPECT_EQ(0u, record.searchTime(39));
}

// The last entry whose time is at or before `time`: what searchTime must give.
uint32_t scan(const std::vector<uint64_t>& times, uint64_t time) {
  // The loop does not stop at the first match, so the highest index wins among equal times: for
  // {5, 5, 9} and time 6 the answer is 1.
  uint32_t answer = 0;
  for (uint32_t i = 0; i < times.size(); ++i)
    if (times[i] <= time) answer = i;
  return answer;
}

TEST(StreamRecord, SearchTimeMatchesAScanOverIrregularTimes) {
  // The fixed seed makes each run probe the same times, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (uint32_t count : {1u, 2u, 3u, 9u, 10u, 17u, 100u, 1023u, 3001u}) {
    for (int shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE(testing::Message() << "count=" << count << " shape=" << shape);
      // shape 0: steady steps, 1: bursts and long gaps, 2: repeated times
      std::vector<uint64_t> times(count);
      // Large enough that a raw time multiplied by a count of 3001 would overflow 64 bits;
      // interpolation has to work on differences.
      uint64_t t = 13'000'000'000'000'000ull;  // a 1601-based time of these years
      for (uint32_t i = 0; i < count; ++i) {
        times[i] = t;
        const uint64_t step = shape == 0   ? 40000
                              : shape == 1 ? (random() % 10 == 0 ? 5'000'000'000ull : random() % 50)
                                           : (random() % 3 == 0 ? 0 : 1 + random() % 100000);
        t += step;
      }
      StreamRecord record;
      fill(record, StreamRecord::kIndexTimed, std::vector<uint64_t>(count, 0), times);
      for (int probe = 0; probe < 300; ++probe) {
        // The + 1 makes the last time reachable and keeps the divisor from being zero when there
        // is a single entry.
        const uint64_t time = times.front() + random() % (times.back() - times.front() + 1);
        ASSERT_EQ(scan(times, time), record.searchTime(time)) << "time=" << time;
      }
      // Exact hits are where repeated times matter: each must give the last entry of its run.
      for (uint64_t time : times) ASSERT_EQ(scan(times, time), record.searchTime(time)) << "time=" << time;
    }
  }
}

}  // namespace
