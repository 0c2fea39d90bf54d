// JSocket.cpp - the socket base: waits, transfers, options, QoS, connect and close.
#include "kvapi/kvutils/base/JSocket.h"

#include <array>
#include <vector>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket_internal.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Wraps a system socket whose transfers first wait in select for their timeout and then make the
// system call. A negative timeout skips the wait and leaves any blocking to the call itself.
// System failures are thrown as error pointers, which the try functions at the end turn into -1.
// Connecting with a timeout switches the socket to non-blocking mode for the attempt and back
// afterwards. The flow specifications are collected in a block created on demand, which takes
// effect through connect or applyQoS.
constexpr int kAddressBufferSize = 128;

// Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000. The value must not
// be negative, because the seconds are cast to unsigned; the wait methods return before calling it
// in that case.
JTime waitTime(int32_t timeoutMs) { return JTime(static_cast<uint64_t>(timeoutMs / 1000), (timeoutMs % 1000) * 1000); }

// A new address that getsockname or getpeername fills into a zeroed 128-byte buffer.
JSockAddr* queryAddress(SOCKET handle, int (*query)(SOCKET, sockaddr*, int*), const char* function) {
  uint8_t buffer[kAddressBufferSize] = {};
  int length = sizeof buffer;
  if (query(handle, reinterpret_cast<sockaddr*>(buffer), &length) == SOCKET_ERROR) throw KV_SOCKET_ERROR(function);
  // Copies only as many bytes as the system reported, not the whole buffer. The caller owns the
  // new object.
  return new JSockAddr(buffer, static_cast<uint32_t>(length));
}

// The system's records of `count` pieces: on the stack for the usual few, on the heap beyond.
class SystemBuffers {
 public:
  // Copies only pointers and lengths, so the pieces must stay valid until the transfer returns. A
  // negative count is treated as 0. Up to 16 pieces use the array; 17 move to the vector.
  SystemBuffers(const JSocket::Buffer* buffers, int32_t count) : count(count > 0 ? static_cast<DWORD>(count) : 0) {
    if (this->count > onStack.size()) onHeap.resize(this->count);
    records = onHeap.empty() ? onStack.data() : onHeap.data();
    for (DWORD i = 0; i < this->count; ++i) records[i] = {buffers[i].length, static_cast<CHAR*>(buffers[i].data)};
  }
  WSABUF* data() { return records; }
  DWORD size() const { return count; }

 private:
  DWORD count;
  std::array<WSABUF, 16> onStack;
  std::vector<WSABUF> onHeap;
  // May point into this same object, so a copied SystemBuffers would refer to the original's
  // storage; use it only as a local.
  WSABUF* records;
};

}  // namespace

JSocket::JSocket(uint32_t* traceMask, const char* traceName) : JSocket(INVALID_SOCKET, traceMask, traceName) {}

// Takes over the handle: the destructor closes it.
JSocket::JSocket(SOCKET handle, uint32_t* traceMask, const char* traceName)
    : JTraceableObject(traceMask, traceName), handle(handle) {}

JSocket::~JSocket() {
  closeHandle();
  releaseQoS();
}

void JSocket::waitReadable(int32_t timeoutMs) {
  // A timeout of 0 is not skipped: it goes through select with a zero wait.
  if (timeoutMs < 0) return;
  // The set is refilled for each wait: a handle replaced since the last wait must not stay in it.
  readSet.clear();
  readSet.add(*this);
  selectSockets(readSet, noSocketSet, noSocketSet, waitTime(timeoutMs));
}

void JSocket::waitWritable(int32_t timeoutMs) {
  if (timeoutMs < 0) return;
  writeSet.clear();
  writeSet.add(*this);
  selectSockets(noSocketSet, writeSet, noSocketSet, waitTime(timeoutMs));
}

int32_t JSocket::read(void* buffer, int32_t length) {
  waitReadable(readTimeout);
  // On a stream, 0 means that the peer has ended its sending side, and it is returned as a normal
  // result. Fewer bytes than asked for are normal too.
  const int received = recv(getHandle(), static_cast<char*>(buffer), length, 0);
  if (received == SOCKET_ERROR) throw KV_SOCKET_ERROR("recv");
  return received;
}

int32_t JSocket::write(const void* buffer, int32_t length) {
  waitWritable(writeTimeout);
  // The system may take only part of the data, so the caller has to compare the result with
  // `length` and send the rest itself.
  const int sent = send(getHandle(), static_cast<const char*>(buffer), length, 0);
  if (sent == SOCKET_ERROR) throw KV_SOCKET_ERROR("send");
  return sent;
}

int32_t JSocket::readv(const Buffer* buffers, int32_t count) {
  waitReadable(readTimeout);
  SystemBuffers records(buffers, count);
  DWORD received = 0;
  // WSARecv both reads and writes the flags, so they need a variable. With no overlapped structure
  // the call completes before it returns, which lets the records and the count live on the stack.
  DWORD flags = 0;
  if (WSARecv(getHandle(), records.data(), records.size(), &received, &flags, nullptr, nullptr) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSARecv");
  return static_cast<int32_t>(received);
}

int32_t JSocket::writev(const Buffer* buffers, int32_t count) {
  waitWritable(writeTimeout);
  SystemBuffers records(buffers, count);
  DWORD sent = 0;
  if (WSASend(getHandle(), records.data(), records.size(), &sent, 0, nullptr, nullptr) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSASend");
  return static_cast<int32_t>(sent);
}

// A socket's data cannot be repositioned, so this and rewind report -1 without touching the
// handle.
int32_t JSocket::skip(int32_t) { return -1; }

int32_t JSocket::rewind() { return -1; }

// Nothing is held back here: write and writev hand their data straight to the system.
void JSocket::flush() {}

// `length` goes in as the room at `value` and comes back as the size stored. Failure is reported
// by throwing, so the result is 0 whenever the call returns.
int32_t JSocket::getOption(int level, int name, void* value, int* length) {
  if (getsockopt(getHandle(), level, name, static_cast<char*>(value), length) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("getsockopt");
  return 0;
}

int32_t JSocket::setOption(int level, int name, const void* value, int length) {
  if (setsockopt(getHandle(), level, name, static_cast<const char*>(value), length) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("setsockopt");
  return 0;
}

void JSocket::bind(const JSockAddr& address) {
  if (::bind(getHandle(), systemAddress(address), systemLength(address)) == SOCKET_ERROR) throw KV_SOCKET_ERROR("bind");
}

void JSocket::closeHandle() {
  // exchange: a close racing with the destructor or another close closes the handle once.
  const SOCKET closing = handle.exchange(INVALID_SOCKET);
  if (closing == INVALID_SOCKET) return;
  // The member is already INVALID_SOCKET at this point, so the log line and closesocket both work
  // from the local copy.
  KV_SOCKET_LOG(kLevelTraceNetwork, "Closed socket '%d'", static_cast<int>(closing));
  closesocket(closing);
}

void JSocket::close() { closeHandle(); }

QOS& JSocket::qosBlock() {
  // The new block is zeroed, so a direction that is never set stays zero and the provider buffer
  // is null until someone fills it.
  if (!qos) qos = std::make_unique<QOS>();
  return *qos;
}

void JSocket::setSendingFlowSpec(uint32_t tokenRate, uint32_t tokenBucketSize, uint32_t peakBandwidth, uint32_t latency,
                                 uint32_t delayVariation, uint32_t serviceType, uint32_t maxSduSize,
                                 uint32_t minimumPolicedSize) {
  // Only stored here. The system sees it when connect passes the block along or applyQoS sends it
  // for an existing socket.
  qosBlock().SendingFlowspec = {tokenRate,      tokenBucketSize, peakBandwidth, latency,
                                delayVariation, serviceType,     maxSduSize,    minimumPolicedSize};
}

void JSocket::setReceivingFlowSpec(uint32_t tokenRate, uint32_t tokenBucketSize, uint32_t peakBandwidth,
                                   uint32_t latency, uint32_t delayVariation, uint32_t serviceType, uint32_t maxSduSize,
                                   uint32_t minimumPolicedSize) {
  qosBlock().ReceivingFlowspec = {tokenRate,      tokenBucketSize, peakBandwidth, latency,
                                  delayVariation, serviceType,     maxSduSize,    minimumPolicedSize};
}

void JSocket::releaseQoS() {
  // The block owns its provider buffer, which must therefore come from new[]. A null buffer is
  // fine, as delete[] ignores it.
  if (qos) delete[] qos->ProviderSpecific.buf;
  qos.reset();
}

void JSocket::applyQoS() {
  if (!qos) return;
  DWORD returned = 0;
  if (WSAIoctl(getHandle(), SIO_SET_QOS, qos.get(), sizeof(QOS), nullptr, 0, &returned, nullptr, nullptr) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAIoctl(SIO_SET_QOS)");
  logDebugf("applied\n");
}

void JSocket::setReadTimeout(int32_t milliseconds) { readTimeout = milliseconds; }

int32_t JSocket::getReadTimeout() const { return readTimeout; }

// Zero is logged at error level but stored all the same, so later writes check for room without
// waiting.
void JSocket::setWriteTimeout(int32_t milliseconds) {
  if (milliseconds != 0)
    KV_SOCKET_LOG(kLevelTraceNetwork, "Write timeout set to '%d' on socket '%d'", milliseconds,
                  static_cast<int>(getHandle()));
  else
    KV_SOCKET_LOG(kLevelError, "Write timeout of socket '%d' set to 0: this is usually nonsense",
                  static_cast<int>(getHandle()));
  writeTimeout = milliseconds;
}

int32_t JSocket::getWriteTimeout() const { return writeTimeout; }

void JSocket::setConnectTimeout(int32_t milliseconds) {
  KV_SOCKET_LOG(kLevelTraceNetwork, "Connect timeout set to '%d' on socket '%d'", milliseconds,
                static_cast<int>(getHandle()));
  connectTimeout = milliseconds;
}

int32_t JSocket::getConnectTimeout() const { return connectTimeout; }

void JSocket::setAcceptTimeout(int32_t milliseconds) {
  KV_SOCKET_LOG(kLevelTraceNetwork, "Accept timeout set to '%d' on socket '%d'", milliseconds,
                static_cast<int>(getHandle()));
  acceptTimeout = milliseconds;
}

int32_t JSocket::getAcceptTimeout() const { return acceptTimeout; }

// Ends traffic in both directions but keeps the handle, which still has to be closed. The system
// refuses it on a stream that is not connected, and that is thrown.
void JSocket::shutdown() {
  if (::shutdown(getHandle(), SD_BOTH) == SOCKET_ERROR) throw KV_SOCKET_ERROR("shutdown");
  KV_SOCKET_LOG(kLevelTraceNetwork, "Shut down socket '%d'", static_cast<int>(getHandle()));
}

// With a negative timeout this is one blocking WSAConnect. With 5000, for example, the socket goes
// non-blocking, WSAConnect normally answers WSAEWOULDBLOCK, waitWritable gets 5000 milliseconds,
// and after the return to blocking mode SO_ERROR is read for the outcome.
void JSocket::connect(const JSockAddr& address) {
  const int socketId = static_cast<int>(getHandle());
  const std::string peer = address.toString();
  KV_SOCKET_LOG(kLevelTraceNetwork, "Connecting socket '%d' to '%s' with timeout '%d'", socketId, peer.c_str(),
                connectTimeout);
  // Logs and throws, so it does not return to its caller. The code is a parameter because it may
  // come from WSAGetLastError or from SO_ERROR.
  const auto fail = [&](uint32_t code) {
    JSysError* error = newSocketError(code, "WSAConnect", __FILE__, __LINE__);
    KV_SOCKET_LOG(kLevelError, "Failed to connect socket '%d' to '%s': %s", socketId, peer.c_str(),
                  ErrorText(*error).text);
    throw error;
  };
  const auto setBlocking = [&](bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    if (ioctlsocket(getHandle(), FIONBIO, &nonBlocking) == SOCKET_ERROR) {
      // The error is built before anything is logged, as logging may make system calls that change
      // the last error code.
      JSysError* error = KV_SOCKET_ERROR("ioctlsocket(FIONBIO)");
      if (!blocking)
        KV_SOCKET_LOG(kLevelError, "Failed to put socket '%d' into non-blocking mode: %s", socketId,
                      ErrorText(*error).text);
      throw error;
    }
  };
  if (connectTimeout >= 0) setBlocking(false);
  if (WSAConnect(getHandle(), systemAddress(address), systemLength(address), nullptr, nullptr, qos.get(), nullptr) ==
      SOCKET_ERROR) {
    // Saved at once, because the setBlocking call below may overwrite the thread's last error.
    const uint32_t code = static_cast<uint32_t>(WSAGetLastError());
    if (connectTimeout < 0) fail(code);
    if (code != WSAEWOULDBLOCK) {
      // Puts the socket back into blocking mode before throwing, so that the caller does not keep
      // one in the temporary mode.
      setBlocking(true);
      fail(code);
    }
    waitWritable(connectTimeout);
  }
  if (connectTimeout >= 0) {
    // Also reached when the non-blocking connect succeeded at once; SO_ERROR is then 0 and fail is
    // not called.
    setBlocking(true);
    int32_t pending = 0;
    int length = sizeof pending;
    // A connect that fails in the background has no return value of its own, so its code, such as
    // WSAECONNREFUSED, is fetched here.
    getOption(SOL_SOCKET, SO_ERROR, &pending, &length);
    if (pending != 0) fail(static_cast<uint32_t>(pending));
  }
  KV_SOCKET_LOG(kLevelTraceNetwork, "Connected socket '%d' to '%s'", socketId, peer.c_str());
}

JSockAddr* JSocket::getLocalAddress() const { return queryAddress(getHandle(), getsockname, "getsockname"); }

JSockAddr* JSocket::getPeerAddress() const { return queryAddress(getHandle(), getpeername, "getpeername"); }

void JSocket::setSendBufferSize(int32_t bytes) { setOption(SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes); }

void JSocket::setReceiveBufferSize(int32_t bytes) { setOption(SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

int32_t JSocket::getMaxMessageSize() {
  int32_t size = 0;
  int length = sizeof size;
  getOption(SOL_SOCKET, SO_MAX_MSG_SIZE, &size, &length);
  return size;
}

// For callers that want a result instead of an exception. The caught error belongs to the catcher
// and is deleted, so its details are lost; 0 still passes through as read returned it.
int32_t tryRead(JSocket& socket, void* buffer, int32_t length) {
  try {
    return socket.read(buffer, length);
  } catch (JError* error) {
    delete error;
    return -1;
  }
}

// Works like tryRead: -1 stands for any JError, while a partial count is returned unchanged.
int32_t tryWrite(JSocket& socket, const void* buffer, int32_t length) {
  try {
    return socket.write(buffer, length);
  } catch (JError* error) {
    delete error;
    return -1;
  }
}
