// JLineIO.cpp - lines cut out in place from one growing receive buffer.
#include "kvapi/kvutils/JLineIO.h"

#include <cstring>
#include <new>

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JSocket.h"

namespace {

constexpr size_t kInitialCapacity = 256;
constexpr int32_t kLargestCapacity = int32_t{1} << 30;

// Whether a line ends at `at`: an LF, or a CR directly followed by an LF within `filled`.
bool endsLine(const char* bytes, int32_t at, int32_t filled) {
  return bytes[at] == '\n' || (bytes[at] == '\r' && at + 1 < filled && bytes[at + 1] == '\n');
}

}  // namespace

JLineIO::JLineIO() : readBuffer(kInitialCapacity), writeBuffer(kInitialCapacity) {}

JLineIO::JLineIO(JSocket* socket) : JLineIO() { attach(socket); }

JLineIO::~JLineIO() { delete socket; }

void JLineIO::attach(JSocket* newSocket) {
  delete socket;
  socket = newSocket;
  position = 0;
  filled = 0;
}

char* JLineIO::readLine() {
  if (position > 0) {
    std::memmove(readBuffer.data(), readBuffer.data() + position, static_cast<size_t>(filled - position));
    filled -= position;
    position = 0;
  }
  // `position` stays 0 until a line is found, so that a time-out, an error or the end of the
  // stream below keeps every byte received for the next call.
  int32_t scan = 0;
  for (;;) {
    if (scan > 0) --scan;  // a CR that ended the last piece is looked at again with what follows
    while (scan < filled && !endsLine(readBuffer.data(), scan, filled)) ++scan;
    if (scan < filled) break;
    if (filled > readCapacity() / 2) {
      if (readCapacity() >= kLargestCapacity)
        throw new JTextError(__FILE__, __LINE__, "line longer than %d bytes", readCapacity());
      try {
        readBuffer.resize(readBuffer.size() * 2);
      } catch (const std::bad_alloc&) {
        throw new JTextError(__FILE__, __LINE__, "no memory for a line longer than %d bytes", readCapacity());
      }
    }
    const int32_t received = socket->read(readBuffer.data() + filled, readCapacity() - filled);
    if (received <= 0) return nullptr;
    filled += received;
  }
  const int32_t endLength = readBuffer[scan] == '\n' ? 1 : 2;
  std::memset(readBuffer.data() + scan, 0, static_cast<size_t>(endLength));
  position = scan + endLength;
  return readBuffer.data();
}

int32_t JLineIO::writeLine(const char* text) {
  const size_t length = std::strlen(text);
  if (length + 3 > writeBuffer.size()) writeBuffer = std::vector<char>((length + 3) * 2);
  std::memcpy(writeBuffer.data(), text, length);
  writeBuffer[length] = '\r';
  writeBuffer[length + 1] = '\n';
  return socket->write(writeBuffer.data(), static_cast<int32_t>(length + 2));
}

int32_t JLineIO::read(void* buffer, int32_t count) {
  char* out = static_cast<char*>(buffer);
  int32_t total = 0;
  const int32_t buffered = filled - position;
  if (buffered >= 1) {
    if (count <= buffered) {
      std::memcpy(out, readBuffer.data() + position, static_cast<size_t>(count));
      position += count;
      return count;
    }
    std::memcpy(out, readBuffer.data() + position, static_cast<size_t>(buffered));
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
