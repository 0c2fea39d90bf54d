// IpmConfig.h - how a provider's IP multicast data channel sets up its socket.
//
// The one sending socket binds to local interface `interfaceNumber` at `port` and sends to
// `groupAddress` (dotted form) at the same port with multicast scope `ttl`; a non-zero
// `precedence` becomes its IP type of service; `mtu` is the datagram size, header included.
//
// Thread safety: a plain value; copies are independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class IpmConfig {
 public:
  const std::string& getGroupAddress() const { return groupAddress; }
  int32_t getInterfaceNumber() const { return interfaceNumber; }
  int32_t getPrecedence() const { return precedence; }
  int32_t getPort() const { return port; }
  int32_t getTtl() const { return ttl; }
  int32_t getMtu() const { return mtu; }

  void setGroupAddress(std::string_view value) { groupAddress = value; }
  void setInterfaceNumber(int32_t value) { interfaceNumber = value; }
  void setPrecedence(int32_t value) { precedence = value; }
  void setPort(int32_t value) { port = value; }
  void setTtl(int32_t value) { ttl = value; }
  void setMtu(int32_t value) { mtu = value; }

 private:
  std::string groupAddress = "234.1.2.3";
  int32_t interfaceNumber = 0;
  int32_t precedence = 0;
  int32_t port = 6666;
  int32_t ttl = 1;
  int32_t mtu = 1468;
};
