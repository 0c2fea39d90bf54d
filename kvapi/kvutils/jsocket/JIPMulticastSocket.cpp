// JIPMulticastSocket.cpp - joining an IP multicast group.
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

constexpr int32_t kBufferSize = 65535;
// WSAJoinLeaf needs a socket created with multipoint flags; both the control and the data plane
// are opened as leaf.
constexpr DWORD kLeafFlags = WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF;

}  // namespace

// The order matters: create the socket, set its options, bind it, then join the group. Any failing
// step throws, so a constructed object has joined its group.
JIPMulticastSocket::JIPMulticastSocket(const JSockAddr& group, bool sender, bool receiver, const JSockAddr& local,
                                       uint32_t* traceMask, const char* traceName)
    : JUDPSocket(traceMask, traceName), sender(sender), receiver(receiver) {
  create();
  if (receiver) {
    const int32_t on = 1;
    // Address reuse takes effect only when set before bind; it lets several receivers on one
    // machine share the group's port.
    setOption(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  bind(local);
  if (!sender && !receiver)
    throw new JTextError("specify sender or receiver or both for ip multicast socket", __FILE__, __LINE__);
  // The case of neither role was refused above, so the last choice can only mean a pure receiver.
  const DWORD joinFlags = sender && receiver ? JL_BOTH : sender ? JL_SENDER_ONLY : JL_RECEIVER_ONLY;
  const int socketId = static_cast<int>(getHandle());
  char groupText[256];
  group.print(groupText, sizeof groupText);
  // For a leaf socket the call returns the same socket, so the result is only tested and there is
  // no second handle to close.
  if (WSAJoinLeaf(getHandle(), systemAddress(group), systemLength(group), nullptr, nullptr, nullptr, nullptr,
                  joinFlags) == INVALID_SOCKET) {
    // The error is created before logging, so the log line and the exception carry the same
    // failure.
    JSysError* error = KV_SOCKET_ERROR("WSAJoinLeaf");
    KV_SOCKET_LOG(kLevelError, "Could not join IP multicast group '%s' on socket '%d': %s", groupText, socketId,
                  ErrorText(*error).text);
    throw error;
  }
  KV_SOCKET_LOG(kLevelTraceNetwork, "Joined IP multicast group '%s' on socket '%d', leaf socket '%d'", groupText,
                socketId, 0);
  // Only a pure sender turns multicast loopback off; a socket that also receives keeps the
  // system's setting.
  if (!receiver) {
    BOOL loopback = FALSE;
    DWORD returned = 0;
    if (WSAIoctl(getHandle(), SIO_MULTIPOINT_LOOPBACK, &loopback, sizeof loopback, nullptr, 0, &returned, nullptr,
                 nullptr) == SOCKET_ERROR)
      throw KV_SOCKET_ERROR("WSAIoctl(SIO_MULTIPOINT_LOOPBACK)");
  }
}

// Reads the sender and receiver members, which must be set before the call. A socket held so far
// is closed first, since setHandle replaces its handle.
void JIPMulticastSocket::create() {
  close();
  const SOCKET created = WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, kLeafFlags);
  if (created == INVALID_SOCKET) throw KV_SOCKET_ERROR("WSASocket");
  // The handle is stored before the buffer sizes are set, because those calls work on the stored
  // handle.
  setHandle(created);
  KV_SOCKET_LOG(kLevelTraceNetwork, "Created IP Multicast socket '%d'", static_cast<int>(created));
  if (sender) setSendBufferSize(kBufferSize);
  if (receiver) setReceiveBufferSize(kBufferSize);
}

// Tries the Winsock control code first and the plain socket option only if that fails. When both
// fail, the errors go to the debug log alone, so the caller is not told and the time-to-live stays
// as it was.
void JIPMulticastSocket::setMulticastOptions(int timeToLive) {
  int32_t ttl = timeToLive;
  DWORD returned = 0;
  if (WSAIoctl(getHandle(), SIO_MULTICAST_SCOPE, &ttl, sizeof ttl, nullptr, 0, &returned, nullptr, nullptr) !=
      SOCKET_ERROR)
    return;
  // The error code is read before setsockopt, which could overwrite it.
  logDebugf("WSAIoctl() failed, Err %d\n", WSAGetLastError());
  if (setsockopt(getHandle(), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) ==
      SOCKET_ERROR)
    logDebugf("setsockopt() failed, Err %d\n", WSAGetLastError());
}
