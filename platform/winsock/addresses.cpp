// addresses.cpp - dotted text both ways, and the host name.
#include <cerrno>
#include <cstdio>

#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

// Converts IPv4 addresses to and from dotted text and fetches the host name; only the host name
// call requires the library to be started.
ULONG inet_addr(const char* cp) { return cp ? winsock::native::parseDotted(cp) : INADDR_NONE; }

char* inet_ntoa(in_addr in) {
  thread_local char text[16];
  const auto* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

int gethostname(char* name, int namelen) {
  if (!winsock::requireStarted()) return SOCKET_ERROR;
  if (!name || namelen <= 0) return winsock::fail(WSAEFAULT);
  const int rc = winsock::native::hostName(name, namelen);
  if (rc == -ENAMETOOLONG) return winsock::fail(WSAEFAULT);
  return rc < 0 ? winsock::failNative(rc) : 0;
}
