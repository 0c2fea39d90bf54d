// JSocket_internal.cpp - the socket family's log call and socket errors.
#include "kvapi/kvutils/base/JSocket_internal.h"

#include <cstdarg>
#include <memory>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"

// Gives the socket classes their common log call, their error construction and two helpers, a
// probe socket and a port lookup. A failed system call passes through newLastSocketError to
// newSocketError, which marks the code; a log line is formatted into a stack buffer first and then
// logged under the object's type name.
void logSocketLine(const JTraceableObject& object, int level, const char* file, int line, const char* format, ...) {
  char message[2048];
  va_list args;
  va_start(args, format);
  safeVsnprintf(message, sizeof message, format, args);
  va_end(args);
  log(level, message, file, line, typeNameOf(object).c_str(), &object);
}

// The mark is combined by OR, so 10060 (0x274C) becomes 0x4000274C and a code that is marked
// already stays the same.
JSysError* newSocketError(uint32_t code, const char* function, const char* file, int line) {
  return new JSysError(code | kSocketErrorMark, function, file, line);
}

// Call it directly after the failed call, since another socket call may replace the thread's last
// error.
JSysError* newLastSocketError(const char* function, const char* file, int line) {
  return newSocketError(static_cast<uint32_t>(WSAGetLastError()), function, file, line);
}

namespace {

SOCKET openProbe(const char* failureName) {
  const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (probe == INVALID_SOCKET) throw newLastSocketError(failureName, __FILE__, __LINE__);
  return probe;
}

}  // namespace

// When openProbe throws, the destructor does not run, so no invalid handle is closed.
ProbeSocket::ProbeSocket(const char* failureName) : handle(openProbe(failureName)) {}

uint16_t localPortOf(const JSocket& socket) {
  const std::unique_ptr<JSockAddr> local(socket.getLocalAddress());
  return JInetAddr(*local).getPort();
}
