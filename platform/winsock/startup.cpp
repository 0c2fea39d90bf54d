// startup.cpp - WSAStartup and WSACleanup: a process-wide count of starts.
#include <atomic>
#include <cstring>

#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

namespace {

// Counts successful starts and cleanups for the whole process in one atomic, which the start check
// reads before socket calls proceed. Each WSAStartup that succeeds needs its own WSACleanup, and
// the layer counts as started while the count is above 0.
std::atomic<int> g_starts{0};
constexpr WORD kHighestVersion = MAKEWORD(2, 2);

}  // namespace

namespace winsock {

bool started() { return g_starts.load(std::memory_order_acquire) > 0; }

bool requireStarted() {
  if (started()) return true;
  WSASetLastError(WSANOTINITIALISED);
  return false;
}

}  // namespace winsock

int WSAStartup(WORD version, LPWSADATA data) {
  const BYTE major = LOBYTE(version);
  const BYTE minor = HIBYTE(version);
  if (major == 0) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  // The low byte is the major version: a request for 2.3 (0x0302) is answered with 2.2, while 1.1
  // is kept.
  const bool aboveHighest = major > 2 || (major == 2 && minor > 2);
  *data = {};
  data->wVersion = aboveHighest ? kHighestVersion : version;
  data->wHighVersion = kHighestVersion;
  std::strcpy(data->szDescription, "Windows Sockets 2 over BSD sockets");
  std::strcpy(data->szSystemStatus, "Running");
  g_starts.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

int WSACleanup() {
  int starts = g_starts.load(std::memory_order_acquire);
  // A failed exchange reloads `starts`, so the test against 0 is repeated and concurrent cleanups
  // cannot take the count below zero.
  while (starts > 0 && !g_starts.compare_exchange_weak(starts, starts - 1, std::memory_order_acq_rel)) {
  }
  if (starts > 0) return 0;
  WSASetLastError(WSANOTINITIALISED);
  return SOCKET_ERROR;
}
