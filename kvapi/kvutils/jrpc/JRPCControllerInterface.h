// JRPCControllerInterface.h - what a control calls on its RPC controller.
//
// A product interface derives from this one virtually and adds its server's calls; the product
// controller derives from JRPCController and that interface, and both share one base.
//
// Thread safety: as the implementation (JRPCController.h).
#pragma once

#include <cstdint>
#include <string>

class JRPCControllerInterface {
 public:
  // Link states of getLinkState.
  static constexpr int32_t kDisconnected = 0;
  static constexpr int32_t kConnecting = 1;
  static constexpr int32_t kConnected = 2;

  // Sends the parameter text to the server ("setParams"); 0, or -1 on any failure.
  virtual int32_t setParams(const char* parameters) = 0;
  // Asks the server for its parameters ("getParams"); 0 with a new text in `out` (freed with
  // delete[]), or -1 on any failure with `out` untouched.
  virtual int32_t getParams(char*& out) = 0;
  // The time-out of every call and of the connection, in milliseconds.
  virtual int32_t getTimeOut() = 0;
  virtual void setTimeOut(int32_t milliseconds) = 0;
  virtual std::string getHost() = 0;
  virtual void setHost(const char* host) = 0;
  virtual int32_t getPort() = 0;
  virtual void setPort(int32_t port) = 0;
  virtual int32_t getLinkState() = 0;
  // Whether connect connects before it returns.
  virtual bool getBlocking() = 0;
  virtual void setBlocking(bool blocking) = 0;
  // connect once more; its result.
  virtual int32_t rehash() = 0;
  virtual void disconnect() = 0;
  // Makes the link; 0, or -1 when a blocking connection failed.
  virtual int32_t connect() = 0;
  virtual ~JRPCControllerInterface() = default;
};
