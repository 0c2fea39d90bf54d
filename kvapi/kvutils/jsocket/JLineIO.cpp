// JLineIO.cpp - lines cut out in place from one growing receive buffer.
#include "kvapi/kvutils/jsocket/JLineIO.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket.h"

namespace {

constexpr int32_t kInitialCapacity = 256;
constexpr int32_t kLargestCapacity = int32_t{1} << 30;

// `bytes` of storage that nothing has touched yet. Raises std::bad_alloc.
char* untouchedBytes(size_t bytes) {
  auto* storage = static_cast<char*>(std::malloc(bytes));
  if (!storage) throw std::bad_alloc();
  return storage;
}

// Whether a line ends at `at`: an LF, or a CR directly followed by an LF within `filled`.
bool endsLine(const char* bytes, int32_t at, int32_t filled) {
  return bytes[at] == '\n' || (bytes[at] == '\r' && at + 1 < filled && bytes[at + 1] == '\n');
}

}  // namespace

JLineIO::JLineIO()
    : readBuffer(untouchedBytes(kInitialCapacity)),
      readCapacity(kInitialCapacity),
      writeBuffer(untouchedBytes(kInitialCapacity)),
      writeCapacity(kInitialCapacity) {}

JLineIO::JLineIO(JSocket* socket) : JLineIO() { attach(socket); }

JLineIO::~JLineIO() { delete socket; }

void JLineIO::attach(JSocket* newSocket) {
  delete socket;
  socket = newSocket;
  position = 0;
  filled = 0;
}

void JLineIO::growReadBuffer() {
  if (readCapacity >= kLargestCapacity)
    throw new JTextError(__FILE__, __LINE__, "line longer than %d bytes", readCapacity);
  // A large block is moved by remapping its pages, and the new part is left untouched until
  // bytes arrive in it.
  char* grown = static_cast<char*>(std::realloc(readBuffer.get(), static_cast<size_t>(readCapacity) * 2));
  if (!grown) throw new JTextError(__FILE__, __LINE__, "no memory for a line longer than %d bytes", readCapacity);
  static_cast<void>(readBuffer.release());
  readBuffer.reset(grown);
  readCapacity *= 2;
}

char* JLineIO::readLine() {
  if (position > 0) {
    std::memmove(readBuffer.get(), readBuffer.get() + position, static_cast<size_t>(filled - position));
    filled -= position;
    position = 0;
  }
  // `position` stays 0 until a line is found, so that a time-out, an error or the end of the
  // stream below keeps every byte received for the next call.
  int32_t scan = 0;
  for (;;) {
    if (scan > 0) --scan;  // a CR that ended the last piece is looked at again with what follows
    while (scan < filled && !endsLine(readBuffer.get(), scan, filled)) ++scan;
    if (scan < filled) break;
    if (filled > readCapacity / 2) growReadBuffer();
    const int32_t received = socket->read(readBuffer.get() + filled, readCapacity - filled);
    if (received <= 0) return nullptr;
    filled += received;
  }
  const int32_t endLength = readBuffer[scan] == '\n' ? 1 : 2;
  std::memset(readBuffer.get() + scan, 0, static_cast<size_t>(endLength));
  position = scan + endLength;
  return readBuffer.get();
}

int32_t JLineIO::writeLine(const char* text) {
  const size_t length = std::strlen(text);
  if (length + 3 > writeCapacity) {
    writeBuffer.reset();
    writeBuffer.reset(untouchedBytes((length + 3) * 2));
    writeCapacity = (length + 3) * 2;
  }
  std::memcpy(writeBuffer.get(), text, length);
  writeBuffer[length] = '\r';
  writeBuffer[length + 1] = '\n';
  return socket->write(writeBuffer.get(), static_cast<int32_t>(length + 2));
}

int32_t JLineIO::read(void* buffer, int32_t count) {
  char* out = static_cast<char*>(buffer);
  int32_t total = 0;
  const int32_t buffered = filled - position;
  if (buffered >= 1) {
    if (count <= buffered) {
      std::memcpy(out, readBuffer.get() + position, static_cast<size_t>(count));
      position += count;
      return count;
    }
    std::memcpy(out, readBuffer.get() + position, static_cast<size_t>(buffered));
    position = 0;
    filled = 0;
    total = buffered;
  }
  while (total < count) {
    const int32_t received = socket->read(out + total, count - total);
    if (received < 1) break;
    total += received;
  }
  return total;
}
