// makeSockAddr.cpp - source URLs to addresses.
#include "kvapi/kvutils/jsocket/makeSockAddr.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/jsocket/JRTSPAddr.h"

namespace {

// Turns a source URL into a new address owned by the caller, choosing by its case-sensitive
// prefix. Host, port and file name are cut apart in a local copy, so the caller's text is never
// changed.
constexpr size_t kWorkTextSize = 256;
constexpr uint16_t kRtspDefaultPort = 554;

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// At most 255 characters of `rest`.
void copyRest(const char* rest, char (&work)[kWorkTextSize]) {
  // strncpy adds no zero byte when the text fills its limit, so the next line does.
  std::strncpy(work, rest, kWorkTextSize - 1);
  work[kWorkTextSize - 1] = '\0';
}

// Cuts `host` at its first ':' and reads the decimal port after it.
uint16_t cutPort(char* host) {
  char* colon = std::strchr(host, ':');
  int port = 0;
  // "host:80" gives "host" and 80. Text after the digits is ignored; a missing colon or number
  // raises.
  if (!colon || std::sscanf(colon + 1, "%d", &port) != 1) throw new JTextError("bad ip url format", __FILE__, __LINE__);
  *colon = '\0';
  return static_cast<uint16_t>(port);
}

}  // namespace

JSockAddr* makeSockAddr(const char* url) {
  char work[kWorkTextSize];
  if (startsWith(url, "udp://") || startsWith(url, "tcp://")) {
    copyRest(url + 6, work);
    const uint16_t port = cutPort(work);
    return new JInetAddr(work, port);
  }
  if (startsWith(url, "ipmq://")) return new JInetAddr(url + 7, 0);
  if (startsWith(url, "svc://")) return nullptr;
  if (startsWith(url, "rtsp://")) {
    copyRest(url + 7, work);
    // Cut before the port is looked for, so a colon in the file name is not taken for one.
    char* slash = std::strchr(work, '/');
    if (!slash) throw new JTextError("bad rtsp url format, missing mediafile", __FILE__, __LINE__);
    *slash = '\0';
    const char* mediaFile = slash + 1;
    const uint16_t port = std::strchr(work, ':') ? cutPort(work) : kRtspDefaultPort;
    return new JRTSPAddr(work, port, mediaFile);
  }
  throw new JTextError("unknown url type", __FILE__, __LINE__);
}
