// RawSourceStreams.cpp - the table of published in-process streams.
#include "kvactivexctrl/pictor/internal/sources/RawSourceStreams.h"

#include <mutex>
#include <set>

#include "platform/kernel/pointerkeys.h"

namespace {

std::mutex& tableLock() {
  static std::mutex lock;
  return lock;
}

// The numbers handed out for streams; other pointer keys of the process are not streams.
std::set<uint32_t>& published() {
  static std::set<uint32_t> numbers;
  return numbers;
}

}  // namespace

uint32_t publishRawStream(JStream* stream) {
  if (stream == nullptr) return 0;
  const uint32_t number = kvkernel::keyFromPointer(stream);
  if (number == 0) return 0;
  std::lock_guard<std::mutex> guard(tableLock());
  published().insert(number);
  return number;
}

void withdrawRawStream(uint32_t number) {
  std::lock_guard<std::mutex> guard(tableLock());
  if (published().erase(number)) kvkernel::revokePointerKey(number);
}

JStream* findRawStream(uint32_t number) {
  std::lock_guard<std::mutex> guard(tableLock());
  if (published().count(number) == 0) return nullptr;
  return static_cast<JStream*>(kvkernel::pointerFromKey(number));
}
