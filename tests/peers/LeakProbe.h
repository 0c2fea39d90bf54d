// LeakProbe.h - finds the threads and sockets that a piece of code left behind.
//
// Threads: the JThreads running when the probe was made are ignored; any other still running
// at the check is a leak once the bound has passed (auto-delete threads may take a moment to
// end after their owner has let them go). Sockets: the socket layer hands out keys in increasing
// order, so every socket opened since the probe was made has a key between the probe's two
// marks; one of those still open is a leak.
//
// Thread safety: one thread uses a probe. REQUIRES: Windows Sockets started for its lifetime.
#pragma once

#include <set>
#include <string>

#include "platform/winsock/winsock2.h"

class JThread;

class LeakProbe {
 public:
  LeakProbe();

  // The leaked threads (by name) and sockets (by key), waiting at most `boundMs` for threads to
  // end; empty when nothing leaked.
  std::string leaks(int boundMs) const;

 private:
  std::set<JThread*> threadsBefore;
  SOCKET mark;
};
