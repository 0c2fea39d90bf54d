// JFileLimitedSocket_test.cpp - paced writes and reads.
#include "kvapi/kvutils/jfastio/JFileLimitedSocket.h"

#include <string>

#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using JFileLimitedSocketTest = FileSystemTest;

// Times paced transfers with the clock, whose values are in microseconds, hence the division by
// 1000. A write is held to a rate in bytes per second, while a read pauses for a fixed time, and
// calls that move no data must return quickly.
uint64_t elapsedMs(const JTime& start) { return (JTime::now().value - start.value) / 1000; }

TEST_F(JFileLimitedSocketTest, WritesTakeAsLongAsTheRateAllows) {
  JFileLimitedSocket socket(path("paced").c_str(), 2, 1000000);  // 1,000,000 bytes per second
  const std::string data(200000, 'p');
  const JTime start = JTime::now();
  EXPECT_EQ(200000, socket.write(data.data(), 200000));
  // 200000 bytes at 1000000 per second take 200 ms; the bound leaves 1 ms for rounding.
  EXPECT_GE(elapsedMs(start), 199u);
  const JTime empty = JTime::now();
  EXPECT_EQ(0, socket.write(data.data(), 0));
  EXPECT_LT(elapsedMs(empty), 150u);
}

TEST_F(JFileLimitedSocketTest, ReadsThatReturnDataPause) {
  writeFile(path("paced"), "abc");
  JFileLimitedSocket socket(path("paced").c_str(), 0, 150000);  // 150 ms after each read with data
  char buffer[8];
  JTime start = JTime::now();
  EXPECT_EQ(3, socket.read(buffer, sizeof buffer));
  // The pause does not depend on the amount: three bytes cost the full 150 ms.
  EXPECT_GE(elapsedMs(start), 149u);
  start = JTime::now();
  // At the end of the file the read returns 0 and skips the pause.
  EXPECT_EQ(0, socket.read(buffer, sizeof buffer));
  EXPECT_LT(elapsedMs(start), 100u);
}

}  // namespace
