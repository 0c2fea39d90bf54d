// JUDPSocket.cpp - UDP sockets, with the search for a free local port.
#include "kvapi/kvutils/base/JUDPSocket.h"

#include <cstdio>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

constexpr int32_t kBufferSize = 65535;

}  // namespace

JUDPSocket::JUDPSocket(uint32_t* traceMask, const char* traceName) : JDatagramSocket(traceMask, traceName) { create(); }

// The delegated constructor has finished by the time bind runs, so the object counts as built and
// a bind that throws still runs the destructor.
JUDPSocket::JUDPSocket(int port) : JUDPSocket(nullptr, "unnamed") { bind(port); }

JUDPSocket::JUDPSocket(const JSockAddr& peer, int firstPort, int lastPort) : JUDPSocket(nullptr, "unnamed") {
  if (firstPort != 0 && lastPort != 0) {
    uint32_t lastError = 0;
    // The loop has no condition of its own: it ends by the break after a successful bind or by the
    // throw. For 5000..5002 it tries three ports, and at 5003 it raises the error met on 5002.
    for (int port = firstPort;; ++port) {
      if (port > lastPort) throw newSocketError(lastError, "socket", __FILE__, __LINE__);
      std::printf("Trying port %d ... ", port);
      const JInetAddr local(0, static_cast<uint16_t>(port));
      // The system call is used instead of the member bind because a taken port must come back as
      // a result to go on from, not as an exception.
      if (::bind(getHandle(), systemAddress(local), systemLength(local)) == 0) {
        std::printf("OK\n");
        std::fflush(stdout);
        break;
      }
      // The error is read before the next printf, which could change the thread's last error.
      lastError = static_cast<uint32_t>(WSAGetLastError());
      std::printf("FAILED (%d)\n", static_cast<int>(lastError));
      std::fflush(stdout);
    }
  }
  // Connecting comes after the search, since connecting an unbound socket would make the system
  // pick the local port.
  connect(peer);
}

void JUDPSocket::create() {
  const SOCKET created = socket(AF_INET, SOCK_DGRAM, 0);
  if (created == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket");
  // The handle is stored before the sizes are set, because those calls act on the socket this
  // object holds.
  setHandle(created);
  setSendBufferSize(kBufferSize);
  setReceiveBufferSize(kBufferSize);
}

// The port must lie in 0..65535, as the conversion keeps only its low 16 bits.
void JUDPSocket::bind(int port) { JSocket::bind(JInetAddr(0, static_cast<uint16_t>(port))); }

void JUDPSocket::connect(const JSockAddr& peer) {
  if (::connect(getHandle(), systemAddress(peer), systemLength(peer)) == SOCKET_ERROR) throw KV_SOCKET_ERROR("connect");
}

uint16_t JUDPSocket::getLocalPort() const { return localPortOf(*this); }

void JUDPSocket::setTypeOfService(int value) {
  const int32_t typeOfService = value;
  setOption(IPPROTO_IP, IP_TOS, &typeOfService, sizeof typeOfService);
}
