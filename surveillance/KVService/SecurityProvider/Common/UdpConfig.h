// UdpConfig.h - how a provider's UDP data channels set up their sockets.
//
// The channel's socket binds to the address of local interface `interfaceNumber` at
// `sourcePort` (0: any free port); a non-zero `precedence` becomes its IP type of service; `mtu`
// is the datagram size, the 12-byte media header included.
//
// Thread safety: a plain value; copies are independent.
#pragma once

#include <cstdint>

class UdpConfig {
 public:
  int32_t getInterfaceNumber() const { return interfaceNumber; }
  int32_t getPrecedence() const { return precedence; }
  int32_t getSourcePort() const { return sourcePort; }
  int32_t getMtu() const { return mtu; }

  void setInterfaceNumber(int32_t value) { interfaceNumber = value; }
  void setPrecedence(int32_t value) { precedence = value; }
  void setSourcePort(int32_t value) { sourcePort = value; }
  void setMtu(int32_t value) { mtu = value; }

 private:
  int32_t interfaceNumber = 0;
  int32_t precedence = 0;
  int32_t sourcePort = 0;
  int32_t mtu = 1468;
};
