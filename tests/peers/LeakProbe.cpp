// LeakProbe.cpp - running threads and open sockets since a mark.
#include "tests/peers/LeakProbe.h"

#include <chrono>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/winsock/test_hooks.h"

namespace {

// The key of a socket opened and closed at once: above every key handed out before.
SOCKET nextKey() {
  // The socket is opened only to learn its key and is closed before the key is used, so it is
  // never reported as a leak itself.
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  closesocket(s);
  return s;
}

std::vector<RunningThreadRecord> threadsBesides(const std::set<JThread*>& known) {
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  std::erase_if(running, [&](const RunningThreadRecord& r) { return known.count(r.thread) != 0; });
  return running;
}

}  // namespace

LeakProbe::LeakProbe() : mark(nextKey()) {
  std::vector<RunningThreadRecord> running;
  listRunningThreads(running);
  for (const auto& r : running) threadsBefore.insert(r.thread);
}

std::string LeakProbe::leaks(int boundMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  std::vector<RunningThreadRecord> threads = threadsBesides(threadsBefore);
  // The list is taken once before the loop, so a bound of 0 still checks, without waiting.
  while (!threads.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads = threadsBesides(threadsBefore);
  }
  std::string found;
  for (const auto& r : threads) found += "thread '" + r.name + "'; ";
  // Sockets are looked at after the wait for threads, so one that a thread closes while ending is
  // not reported.
  const SOCKET end = nextKey();
  // Both marks are excluded, being the probe's own closed sockets: with marks 40 and 43, keys 41
  // and 42 are tried.
  for (SOCKET key = mark + 1; key < end; ++key) {
    DWORD on = 0, idle = 0, interval = 0;
    // Only the return value matters here; the three settings are discarded.
    if (kvtest::socketKeepAlive(key, &on, &idle, &interval)) found += "socket " + std::to_string(key) + "; ";
  }
  return found;
}
