// JSocket_internal.h - the log levels, log call and error construction of the socket family.
//
// Every line of the socket classes is logged on behalf of the object that writes it, with the
// object's run-time type name as context. A failed Windows Sockets call becomes a JSysError whose
// code is the thread's last socket error with the socket-error mark.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "platform/winsock/winsock2.h"

class JTraceableObject;

inline constexpr int kLevelDebug = 3;
inline constexpr int kLevelException = 10;
inline constexpr int kLevelError = 11;
inline constexpr int kLevelTraceNetwork = 18;

// Formats (bounded, 2048 characters) and logs on behalf of `object`.
void logSocketLine(const JTraceableObject& object, int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// A new JSysError for `function` with `code` marked as a socket error; it logs its THROW line.
JSysError* newSocketError(uint32_t code, const char* function, const char* file, int line);
// The same with the calling thread's last socket error (WSAGetLastError).
JSysError* newLastSocketError(const char* function, const char* file, int line);

// An address's bytes and length as the system calls take them.
inline const sockaddr* systemAddress(const JSockAddr& address) {
  return reinterpret_cast<const sockaddr*>(address.getData());
}
inline int systemLength(const JSockAddr& address) { return static_cast<int>(address.getLength()); }

class JSocket;

// The local port of `socket` (getsockname), host order. Raises JSysError "getsockname".
uint16_t localPortOf(const JSocket& socket);

// A UDP socket for one interface query, closed at the end of its scope.
class ProbeSocket {
 public:
  // Raises JSysError `failureName` when the socket cannot be opened.
  explicit ProbeSocket(const char* failureName);
  ~ProbeSocket() { closesocket(handle); }
  ProbeSocket(const ProbeSocket&) = delete;
  ProbeSocket& operator=(const ProbeSocket&) = delete;

  const SOCKET handle;
};

// The description of `error`, for log lines that quote it.
struct ErrorText {
  explicit ErrorText(const JError& error) { error.describe(text, sizeof text); }
  char text[1024];
};

#define KV_SOCKET_LOG(level, ...) logSocketLine(*this, (level), __FILE__, __LINE__, __VA_ARGS__)
#define KV_SOCKET_ERROR(function) newLastSocketError((function), __FILE__, __LINE__)
