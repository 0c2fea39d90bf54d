// JSVCSocket.cpp - SVC sockets: creation, selectors, answering calls, waiting for the close.
#include "kvapi/kvutils/jatm/JSVCSocket.h"

#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket_internal.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

constexpr int32_t kBufferSize = 65535;
constexpr int kPeerTextSize = 255;

}  // namespace

JSVCSocket::JSVCSocket(uint32_t* traceMask, const char* traceName) : JSVCSocket(DWORD{0}, traceMask, traceName) {}

// The flags carry the multipoint role: JSVCMulticastSocket passes root or leaf flags, the public
// constructor 0 for a point-to-point socket.
JSVCSocket::JSVCSocket(DWORD flags, uint32_t* traceMask, const char* traceName) : JATMSocket(traceMask, traceName) {
  create(flags);
}

// Takes over a handle that already exists, from accept or addLeaf. It skips create, so the buffer
// sizes set there are not applied to it.
JSVCSocket::JSVCSocket(AdoptHandle, SOCKET handle, uint32_t* traceMask, const char* traceName)
    : JATMSocket(traceMask, traceName) {
  setHandle(handle);
}

void JSVCSocket::create(DWORD flags) {
  const SOCKET handle = WSASocketW(AF_ATM, SOCK_RAW, ATMPROTO_AAL5, nullptr, 0, flags);
  if (handle == INVALID_SOCKET)
    throw new JSysError(static_cast<uint32_t>(WSAGetLastError()), "WSASocket", __FILE__, __LINE__);
  // Stored before the buffer sizes are set, since those calls take no handle and work on the
  // socket's own.
  setHandle(handle);
  setSendBufferSize(kBufferSize);
  setReceiveBufferSize(kBufferSize);
  KV_SOCKET_LOG(kLevelTraceNetwork, "Created ATM SVC Socket '%d'", static_cast<int>(handle));
}

// Asks the device for its address, replaces the selector byte and binds to the result, so the
// socket answers calls to this adapter and selector.
void JSVCSocket::bindSelector(uint8_t selectorByte, uint32_t deviceNumber) {
  selector = selectorByte;
  sockaddr_atm local{};
  DWORD returned = 0;
  // Writes straight into the number part of the bind address; the lines below then set family,
  // type, digit count and selector on top of it.
  if (WSAIoctl(getHandle(), SIO_GET_ATM_ADDRESS, &deviceNumber, sizeof deviceNumber, &local.satm_number,
               sizeof local.satm_number, &returned, nullptr, nullptr) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("SIO_GET_ATM");
  local.satm_family = AF_ATM;
  local.satm_number.AddressType = ATM_NSAP;
  local.satm_number.NumofDigits = ATM_ADDR_SIZE;
  local.satm_number.Addr[ATM_SELECTOR_INDEX] = selectorByte;
  // Accepts any layer-2 protocol and leaves the other two fields absent, the same values as in
  // JSVCAddr::reset.
  local.satm_blli.Layer2Protocol = SAP_FIELD_ANY;
  local.satm_blli.Layer3Protocol = SAP_FIELD_ABSENT;
  local.satm_bhli.HighLayerInfoType = SAP_FIELD_ABSENT;
  const int socketId = static_cast<int>(getHandle());
  if (::bind(getHandle(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
    // Built before the logging so that the code of the failed bind is kept.
    JSysError* error = KV_SOCKET_ERROR("bind");
    KV_SOCKET_LOG(kLevelError, "Could not bind to selector '%d': %s", selectorByte, ErrorText(*error).text);
    throw error;
  }
  KV_SOCKET_LOG(kLevelTraceNetwork, "Bound socket '%d' to selector '%d'", socketId, selectorByte);
}

JSVCSocket* JSVCSocket::accept(JSockAddr** peer) {
  const int32_t timeoutMs = getAcceptTimeout();
  // A negative time-out skips the select, and WSAAccept itself waits for the call. With 0 the
  // select only checks whether a call is already there.
  if (timeoutMs >= 0) {
    JSocketSet ready;
    ready.add(*this);
    selectSockets(ready, noSocketSet, noSocketSet,
                  JTime(static_cast<uint64_t>(timeoutMs / 1000), static_cast<uint32_t>(timeoutMs % 1000) * 1000));
    if (!ready.contains(*this)) throw new JTextError("Accept Timeout", __FILE__, __LINE__);
  }
  sockaddr_atm caller{};
  int callerLength = sizeof caller;
  const SOCKET accepted = WSAAccept(getHandle(), reinterpret_cast<sockaddr*>(&caller), &callerLength, nullptr, 0);
  if (accepted == INVALID_SOCKET) {
    JSysError* error = KV_SOCKET_ERROR("accept");
    KV_SOCKET_LOG(kLevelError, "Could not accept connection: %s", ErrorText(*error).text);
    throw error;
  }
  // Uses the length that WSAAccept wrote back, not the size of the record.
  const JSockAddr peerAddress(&caller, static_cast<uint32_t>(callerLength));
  char peerText[kPeerTextSize];
  peerAddress.print(peerText, sizeof peerText);
  KV_SOCKET_LOG(kLevelTraceNetwork, "Accepted ATM SVC connection on socket '%d' from '%s'", static_cast<int>(accepted),
                peerText);
  // Written only after a successful accept, so on an exception `*peer` keeps its old value. The
  // caller owns the new address and may pass null when it does not want one.
  if (peer) *peer = new JSockAddr(peerAddress);
  // The accepted socket shares this one's trace mask and takes its name; the caller owns it, while
  // this socket goes on listening.
  return new JSVCSocket(AdoptHandle{}, accepted, getTraceMask(), getName().c_str());
}

// Waits on an event of its own for FD_CLOSE and returns normally once it is signalled. Every way
// out closes the event.
void JSVCSocket::waitForClose(int32_t timeoutMs) {
  const WSAEVENT event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT) throw KV_SOCKET_ERROR("JSVCSocket::waitForClose(WSACreateEvent)");
  // Builds the error first, because WSACloseEvent could replace the last error code, and never
  // returns.
  const auto failWith = [&](const char* function) {
    JSysError* error = KV_SOCKET_ERROR(function);
    WSACloseEvent(event);
    throw error;
  };
  if (WSAEventSelect(getHandle(), event, FD_CLOSE) == SOCKET_ERROR)
    failWith("JSVCSocket::waitForClose(WSAEventSelect(FD_CLOSE))");
  // Negative means wait without limit; 0 checks once and times out at once when the circuit is
  // still open.
  const DWORD waited =
      WSAWaitForMultipleEvents(1, &event, FALSE, timeoutMs < 0 ? WSA_INFINITE : static_cast<DWORD>(timeoutMs), FALSE);
  // Kept apart from the failures: a time-out raises JTimeoutError, which callers can tell from a
  // JSysError, whereas accept reports its time-out as a JTextError.
  if (waited == WSA_WAIT_TIMEOUT) {
    WSACloseEvent(event);
    throw new JTimeoutError(__FILE__, __LINE__);
  }
  if (waited == WSA_WAIT_FAILED) failWith("JSVCSocket::waitForClose(WSAEventSelect(FD_CLOSE))");
  WSANETWORKEVENTS events{};
  // Only the success of this call matters; the close code in `events` is not looked at, so an
  // aborted circuit ends the wait just as an orderly close does.
  if (WSAEnumNetworkEvents(getHandle(), event, &events) == SOCKET_ERROR) failWith("WSAEnumNetworkEvents");
  WSACloseEvent(event);
}
