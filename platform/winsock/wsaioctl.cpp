// wsaioctl.cpp - WSAIoctl: keep-alive values, QoS, multicast loop-back and scope, interface lists.
#include <algorithm>
#include <cstring>

#include "platform/winsock/InterfaceList.h"
#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// Copies the bytes instead of casting the pointer, so the caller's buffer needs no alignment. A
// longer buffer is accepted and its rest ignored; on false `record` is left unset and must not be
// read.
template <class Record>
bool readInput(const void* in, DWORD inLength, Record* record) {
  if (!in || inLength < sizeof(Record)) return false;
  std::memcpy(record, in, sizeof(Record));
  return true;
}

// Milliseconds rounded up to whole seconds, the system's unit.
int32_t secondsFromMs(u_long ms) { return static_cast<int32_t>((uint64_t{ms} + 999) / 1000); }

int setKeepAlive(const SocketRef& socket, const void* in, DWORD inLength) {
  tcp_keepalive values;
  if (!readInput(in, inLength, &values)) return fail(WSAEFAULT);
  const int32_t on = values.onoff != 0;
  // Rounding up keeps a short time from becoming 0: 1 ms gives 1 second and 1500 ms gives 2, while
  // 0 stays 0.
  const int32_t idle = secondsFromMs(values.keepalivetime);
  const int32_t interval = secondsFromMs(values.keepaliveinterval);
  // The switch is set first and the times only when it is on. The first failure skips the rest,
  // and options already set stay set.
  int rc = native::setOption(socket.fd(), native::Option::KeepAlive, &on, sizeof on);
  if (rc == 0 && on) rc = native::setOption(socket.fd(), native::Option::KeepIdle, &idle, sizeof idle);
  if (rc == 0 && on) rc = native::setOption(socket.fd(), native::Option::KeepInterval, &interval, sizeof interval);
  return rc < 0 ? failNative(socket, rc) : 0;
}

}  // namespace

int WSAIoctl(SOCKET s, DWORD code, LPVOID inBuffer, DWORD inLength, LPVOID outBuffer, DWORD outLength, LPDWORD returned,
             LPWSAOVERLAPPED, LPWSAOVERLAPPED_COMPLETION_ROUTINE) {
  // Cleared before anything can fail, so codes without output and early errors report 0 bytes.
  if (returned) *returned = 0;
  // Caps a longer buffer at 4 bytes, while a shorter length is passed on as it is for `setsockopt`
  // to judge.
  const int optionLength = static_cast<int>(std::min<DWORD>(inLength, sizeof(int32_t)));
  switch (code) {
    // These two codes go out before `useSocket` because `setsockopt` takes the handle itself.
    case SIO_MULTIPOINT_LOOPBACK:
      return setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, static_cast<const char*>(inBuffer), optionLength);
    case SIO_MULTICAST_SCOPE:
      return setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<const char*>(inBuffer), optionLength);
  }
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  // An ATM socket takes its own codes here; its other codes fall through to the general ones
  // below.
  if (socket->atm && atm::isAtmControlCode(code))
    return atm::ioctl(socket, code, inBuffer, inLength, outBuffer, outLength, returned);
  switch (code) {
    case SIO_KEEPALIVE_VALS: return setKeepAlive(socket, inBuffer, inLength);
    case SIO_SET_QOS: {
      QOS qos;
      if (!readInput(inBuffer, inLength, &qos)) return fail(WSAEFAULT);
      socket->storeQos(qos);
      return 0;
    }
    case SIO_GET_INTERFACE_LIST: return writeInterfaceList(outBuffer, outLength, returned);
    case SIO_ADDRESS_LIST_QUERY: return writeAddressList(outBuffer, outLength, returned);
  }
  return fail(WSAEINVAL);
}
