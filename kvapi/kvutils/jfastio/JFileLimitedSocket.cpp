// JFileLimitedSocket.cpp - pauses after reads, rate-limited writes.
#include "kvapi/kvutils/jfastio/JFileLimitedSocket.h"

#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Sleeps `microseconds` truncated to whole milliseconds.
void pause(uint64_t microseconds) { JTime::sleep(JTime::fromMilliseconds(microseconds / 1000)); }

}  // namespace

JFileLimitedSocket::JFileLimitedSocket(const char* path, int mode, int32_t limit)
    : JFileSocket(path, mode, true), limit(limit) {}

// A count of zero or less skips the pause. The limit is taken as microseconds here, so 2500 sleeps
// 2 ms and anything below 1000 sleeps 0 ms.
int32_t JFileLimitedSocket::read(void* buffer, int32_t length) {
  const int32_t count = JFileSocket::read(buffer, length);
  if (count > 0) pause(static_cast<uint64_t>(limit));
  return count;
}

int32_t JFileLimitedSocket::write(const void* buffer, int32_t length) {
  const JTime start = JTime::now();
  const int32_t count = JFileSocket::write(buffer, length);
  if (count > 0) {
    const uint64_t elapsed = JTime::now().value - start.value;
    // Microseconds the written bytes should take: 50000 bytes at limit 100000 give 500000, so a
    // write that took 120000 is followed by 380 ms. The count is widened first because the product
    // passes 32 bits from 2148 bytes on.
    const uint64_t target = static_cast<uint64_t>(count) * 1000000 / static_cast<uint64_t>(limit);
    if (target > elapsed) pause(target - elapsed);
  }
  return count;
}
