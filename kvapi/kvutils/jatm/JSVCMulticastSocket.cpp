// JSVCMulticastSocket.cpp - roots adding leaves, at once or within the connect time-out.
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"

#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

constexpr DWORD kRootFlags = WSA_FLAG_MULTIPOINT_C_ROOT | WSA_FLAG_MULTIPOINT_D_ROOT;
constexpr DWORD kLeafFlags = WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF;
constexpr int kAddressTextSize = 256;
constexpr uint32_t kAal5OnlySduSize = 8192;
constexpr uint32_t kAalElementSize = 24;

// A QoS block with both FLOWSPECs unspecified (best effort) and only the AAL5
// parameters element, for a leaf joined without the socket's own settings.
struct Aal5OnlyQos {
  // Fills the 24-byte element: five words take bytes 0 to 19, the mode and SSCS type bytes 20 and
  // 21, and the last two stay zero from the member initializer.
  Aal5OnlyQos() {
    const FLOWSPEC unspecified = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 1,           0xFFFFFFFFu, 0xFFFFFFFFu};
    qos.SendingFlowspec = unspecified;
    qos.ReceivingFlowspec = unspecified;
    const uint32_t words[] = {IE_AALParameters, kAalElementSize, AALTYPE_5, kAal5OnlySduSize, kAal5OnlySduSize};
    std::memcpy(element, words, sizeof words);
    element[20] = AAL_MODE_MESSAGE;
    element[21] = AAL_SSCS_NULL;
    // Points into this same object, so it must not be copied or moved, and it must outlive the
    // call that uses `qos`. The buffer is a member and must never be given to code that releases
    // it with delete[].
    qos.ProviderSpecific = {kAalElementSize, reinterpret_cast<char*>(element)};
  }
  QOS qos{};
  uint8_t element[kAalElementSize] = {};
};

}  // namespace

JSVCMulticastSocket::JSVCMulticastSocket(bool root, uint32_t* traceMask, const char* traceName)
    : JSVCSocket(root ? kRootFlags : kLeafFlags, traceMask, traceName) {}

JSVCSocket* JSVCMulticastSocket::addLeaf(const JSockAddr& address, bool aal5Only) {
  // Held for the whole join, including the wait in joinWithin. The event selection there belongs
  // to the root's handle, and a second join at the same time would replace it. Another caller may
  // thus wait for a full time-out before its own join starts.
  JAutoLock hold(leafLock);
  char addressText[kAddressTextSize];
  address.print(addressText, sizeof addressText);
  const int32_t timeoutMs = getConnectTimeout();
  // Only a negative time-out means none; 0 goes to joinWithin and checks for the answer without
  // waiting. `aal5Only` has no effect on that path.
  const SOCKET leaf =
      timeoutMs < 0 ? joinNow(address, aal5Only, addressText) : joinWithin(address, timeoutMs, addressText);
  // The new object takes over the leaf handle; no further socket is created.
  return new JSVCSocket(AdoptHandle{}, leaf, getTraceMask(), getName().c_str());
}

SOCKET JSVCMulticastSocket::joinNow(const JSockAddr& address, bool aal5Only, const char* addressText) {
  // Stays null unless `aal5Only` is set. Otherwise it keeps the temporary block alive until
  // WSAJoinLeaf has returned.
  const std::unique_ptr<Aal5OnlyQos> fresh(aal5Only ? new Aal5OnlyQos : nullptr);
  QOS* qos = fresh ? &fresh->qos : getQoS();
  const SOCKET leaf = WSAJoinLeaf(getHandle(), systemAddress(address), systemLength(address), nullptr, nullptr, qos,
                                  nullptr, JL_SENDER_ONLY);
  const int socketId = static_cast<int>(getHandle());
  if (leaf == INVALID_SOCKET) {
    // Built before the logging, which could change the thread's last error code.
    JSysError* error = KV_SOCKET_ERROR("WSAJoinLeaf");
    KV_SOCKET_LOG(kLevelError, "Could not add multicast leaf '%s' on socket '%d' (%s qos settings): %s", addressText,
                  socketId, aal5Only ? "using" : "not using", ErrorText(*error).text);
    throw error;
  }
  KV_SOCKET_LOG(kLevelTraceNetwork, "Added leaf '%s' to multicast tree on socket '%d'", addressText, socketId);
  return leaf;
}

SOCKET JSVCMulticastSocket::joinWithin(const JSockAddr& address, int32_t timeoutMs, const char* addressText) {
  const SOCKET leaf = WSAJoinLeaf(getHandle(), systemAddress(address), systemLength(address), nullptr, nullptr,
                                  getQoS(), nullptr, JL_SENDER_ONLY);
  if (leaf == INVALID_SOCKET) {
    JSysError* error = KV_SOCKET_ERROR("WSAJoinLeaf");
    KV_SOCKET_LOG(kLevelError, "Could not add multicast leaf '%s': %s", addressText, ErrorText(*error).text);
    throw error;
  }
  WSAEVENT event = WSA_INVALID_EVENT;
  // Closes what this join holds and raises `error`.
  const auto abandon = [&](JError* error) {
    // The lambda always throws, so the code after each call to it runs only on success. Its
    // argument is evaluated before the body, so the error is already built when closesocket and
    // WSACloseEvent run.
    closesocket(leaf);
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    throw error;
  };
  event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT) abandon(KV_SOCKET_ERROR("WSACreateEvent"));
  // The outcome of the join is awaited on the root's handle, not on the leaf's.
  if (WSAEventSelect(getHandle(), event, FD_CONNECT) == SOCKET_ERROR)
    abandon(KV_SOCKET_ERROR("WSAEventSelect(FD_CONNECT)"));
  // The time-out is 0 or more here because addLeaf sends negative ones to joinNow, so the cast
  // cannot yield WSA_INFINITE.
  const DWORD waited = WSAWaitForMultipleEvents(1, &event, FALSE, static_cast<DWORD>(timeoutMs), FALSE);
  if (waited == WSA_WAIT_TIMEOUT) abandon(new JTextError("Connect Timeout", __FILE__, __LINE__));
  if (waited == WSA_WAIT_FAILED) abandon(KV_SOCKET_ERROR("WSAEventSelect(FD_CONNECT)"));
  WSANETWORKEVENTS events{};
  if (WSAEnumNetworkEvents(getHandle(), event, &events) == SOCKET_ERROR)
    abandon(KV_SOCKET_ERROR("WSAEnumNetworkEvents"));
  WSACloseEvent(event);
  // Marks the event as closed, so that the abandon below does not close it a second time.
  event = WSA_INVALID_EVENT;
  // The event being signalled only says that an answer came; whether the leaf accepted is in this
  // code. It is passed on explicitly because a refusal reported this way is not the last error of
  // a failed call.
  if (const int code = events.iErrorCode[FD_CONNECT_BIT]; code != 0)
    abandon(newSocketError(static_cast<uint32_t>(code), "WSAJoinLeaf", __FILE__, __LINE__));
  return leaf;
}
