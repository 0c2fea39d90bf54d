// TempFiles.cpp - the scratch-name counter and scratch files.
#include "kvapi/kvutils/jfile/TempFiles.h"

#include "kvapi/kvutils/core/JMutex.h"
#include "platform/kernel/systime.h"

namespace {

struct NameCounter {
  JMutex mutex;
  uint32_t next = GetTickCount();
};

uint32_t takeCounter() {
  static NameCounter counter;
  JAutoLock lock(counter.mutex);
  return counter.next++;
}

}  // namespace

void makeTempFileName(char* buffer, size_t size) {
  const uint32_t value = takeCounter();
  if (size > 0) std::snprintf(buffer, size, "%08X.tmp", value);
}

std::FILE* openTempFile() {
  char name[16];
  makeTempFileName(name, sizeof name);
  // 'x': never open (and then delete) a file that was there before.
  std::FILE* stream = std::fopen(name, "wb+x");
  if (stream == nullptr) return nullptr;
  // Removing the name of an open file deletes the file when the stream is closed.
  std::remove(name);
  return stream;
}
