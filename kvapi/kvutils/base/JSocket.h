// JSocket.h - the root of the socket family: transfers with time-outs, options, QoS, closing.
//
// A socket wraps one Windows Sockets handle (-1 = none). Four time-outs in milliseconds limit
// read (read, readv, recvFrom), write (write, writev), connect and accept: a negative value
// means no limit (the call blocks as long as the system blocks), 0 a poll (the call goes on only
// if the socket is ready at once), and a positive value a wait of that many milliseconds. A wait
// that passes raises JTimeoutError and leaves the socket as it was: the data stay readable and
// the caller may retry. Every failed system call raises JSysError with the socket error code
// marked (code | 0x40000000) and the name of the call; a failure never closes the socket.
// Errors are thrown by pointer; the catcher deletes them.
//
// Life-cycle lines are logged at TRACE_NETWORK (18), failures also raised at ERROR (11), on
// behalf of the socket with its type name as context.
//
// Thread safety: a socket is used by one thread at a time, except that another thread may close
// (or delete) it to end a blocked read or accept, which then returns 0 or raises JSysError.
// Windows Sockets must be started (initWinsock) before a socket is created.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kvapi/kvutils/base/JSocketSet.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "platform/winsock/winsock2.h"

class JSockAddr;

class JSocket : public JTraceableObject {
 public:
  // One piece of a scatter or gather transfer.
  struct Buffer {
    void* data;
    uint32_t length;
  };

  // No handle; the four time-outs -1; no QoS block. The arguments go to JTraceableObject.
  JSocket(uint32_t* traceMask, const char* traceName);
  // Wraps `handle`, which the socket then owns.
  JSocket(SOCKET handle, uint32_t* traceMask, const char* traceName);
  // Closes the handle if there is one ("Closed socket '%d'") and frees the QoS block.
  ~JSocket() override;

  // Waits for readability under the read time-out, then one recv; returns the byte count, 0
  // when the peer has closed in order. Raises JTimeoutError or JSysError "recv".
  virtual int32_t read(void* buffer, int32_t length);
  // Waits for writability under the write time-out, then one send; returns the bytes sent (a
  // short count is not retried). Raises JTimeoutError or JSysError "send".
  virtual int32_t write(const void* buffer, int32_t length);
  // Scatter receive into `count` pieces in one call, after read's wait. Raises JTimeoutError or
  // JSysError "WSARecv".
  virtual int32_t readv(const Buffer* buffers, int32_t count);
  // Gather send of `count` pieces in one call, after write's wait. Raises JTimeoutError or
  // JSysError "WSASend".
  virtual int32_t writev(const Buffer* buffers, int32_t count);
  // Not supported by network sockets: return -1.
  virtual int32_t skip(int32_t count);
  virtual int32_t rewind();
  // Does nothing for network sockets.
  virtual void flush();

  // getsockopt / setsockopt with the Windows (level, option) numbers; return 0. Raise JSysError
  // "getsockopt" / "setsockopt".
  virtual int32_t getOption(int level, int name, void* value, int* length);
  virtual int32_t setOption(int level, int name, const void* value, int length);
  // Binds to the address's bytes. Raises JSysError "bind".
  virtual void bind(const JSockAddr& address);
  // Closes the handle ("Closed socket '%d'") and sets it to -1; nothing when there is none.
  // Setters and getters stay usable; system calls then fail with JSysError.
  virtual void close();

  // Fill the sending / receiving FLOWSPEC, creating a zero-filled QoS block first
  // when there is none.
  virtual void setSendingFlowSpec(uint32_t tokenRate, uint32_t tokenBucketSize, uint32_t peakBandwidth,
                                  uint32_t latency, uint32_t delayVariation, uint32_t serviceType, uint32_t maxSduSize,
                                  uint32_t minimumPolicedSize);
  virtual void setReceivingFlowSpec(uint32_t tokenRate, uint32_t tokenBucketSize, uint32_t peakBandwidth,
                                    uint32_t latency, uint32_t delayVariation, uint32_t serviceType,
                                    uint32_t maxSduSize, uint32_t minimumPolicedSize);
  // Frees the QoS block and the provider-specific buffer it points to (allocated with new[]).
  virtual void releaseQoS();
  // Hands the QoS block to the system (SIO_SET_QOS); nothing when there is none. Raises
  // JSysError "WSAIoctl(SIO_SET_QOS)".
  virtual void applyQoS();

  virtual void setReadTimeout(int32_t milliseconds);
  virtual int32_t getReadTimeout() const;
  // A time-out of 0 is logged at ERROR as usually nonsense, and stored all the same.
  virtual void setWriteTimeout(int32_t milliseconds);
  virtual int32_t getWriteTimeout() const;
  virtual void setConnectTimeout(int32_t milliseconds);
  virtual int32_t getConnectTimeout() const;
  virtual void setAcceptTimeout(int32_t milliseconds);
  virtual int32_t getAcceptTimeout() const;

  // Shuts both directions down ("Shut down socket '%d'"). Raises JSysError "shutdown".
  void shutdown();
  // Connects under the connect time-out, handing the QoS block (if any) to the system. Raises
  // JTimeoutError (the socket is then left non-blocking; discard it), JSysError "WSAConnect"
  // (the connection failed, with its error) or "ioctlsocket(FIONBIO)".
  void connect(const JSockAddr& address);
  // New addresses owned by the caller. Raise JSysError "getsockname" / "getpeername".
  JSockAddr* getLocalAddress() const;
  JSockAddr* getPeerAddress() const;
  // SO_SNDBUF / SO_RCVBUF; raise JSysError "setsockopt".
  void setSendBufferSize(int32_t bytes);
  void setReceiveBufferSize(int32_t bytes);
  // SO_MAX_MSG_SIZE; raises JSysError "getsockopt" (stream sockets have none).
  int32_t getMaxMessageSize();

  SOCKET getHandle() const { return handle.load(std::memory_order_relaxed); }

 protected:
  // Makes `newHandle` the socket's handle; the previous one must have been closed.
  void setHandle(SOCKET newHandle) { handle.store(newHandle, std::memory_order_relaxed); }
  // With a time-out >= 0, wait until the socket is readable / writable. Raise JTimeoutError or
  // JSysError "select".
  void waitReadable(int32_t timeoutMs);
  void waitWritable(int32_t timeoutMs);
  // The QoS block, null when no FLOWSPEC was set.
  QOS* getQoS() const { return qos.get(); }

 private:
  void closeHandle();
  QOS& qosBlock();

  std::atomic<SOCKET> handle;
  int32_t readTimeout = -1;
  int32_t writeTimeout = -1;
  int32_t connectTimeout = -1;
  int32_t acceptTimeout = -1;
  JSocketSet readSet;
  JSocketSet writeSet;
  std::unique_ptr<QOS> qos;
};

// socket.read / socket.write, with -1 in place of a raised JError (which is deleted).
int32_t tryRead(JSocket& socket, void* buffer, int32_t length);
int32_t tryWrite(JSocket& socket, const void* buffer, int32_t length);
