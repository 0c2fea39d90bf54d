// WinsockStartup.cpp - WSAStartup and WSACleanup.
#include "kvapi/kvutils/base/WinsockStartup.h"

#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

constexpr WORD kVersion20 = 0x0002;  // major version in the low byte

}  // namespace

void initWinsock() {
  WSADATA data;
  const int result = WSAStartup(kVersion20, &data);
  if (result != 0) throw newSocketError(static_cast<uint32_t>(result), "WSAStartup", __FILE__, __LINE__);
}

void cleanupWinsock() { WSACleanup(); }
