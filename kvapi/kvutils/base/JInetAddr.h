// JInetAddr.h - an IPv4 socket address: host and port, with name resolution and interfaces.
//
// The bytes are the 16-byte Windows Sockets sockaddr_in: family 2, port and address in network
// byte order, 8 bytes of zeros. A default address holds no bytes. Printed, an address reads
// "a.b.c.d:port"; printResolved gives "hostname:port" where the name service knows the address.
// Host names are resolved afresh on every call (no cache), for as long as the resolver takes.
//
// Thread safety: none; an address is a value used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/base/JSockAddr.h"

class JInetAddr : public JSockAddr {
 public:
  JInetAddr() = default;
  // setHost; a JError it raises is logged with "Exception CATCH" and raised again.
  JInetAddr(const char* host, uint16_t port);
  // setFromInterface, then setPort.
  JInetAddr(int interfaceNumber, uint16_t port);
  // Copies the bytes of any address.
  JInetAddr(const JSockAddr& other) : JSockAddr(other) {}
  JInetAddr& operator=(const JSockAddr& other) {
    JSockAddr::operator=(other);
    return *this;
  }

  // The address of `host` (UTF-8; null = the empty name): a dotted text other than
  // "255.255.255.255" is taken as it is, any other text is asked of the name service, which
  // gives the first address of the host. Raises JSysError "WSALookupServiceBeginW",
  // "WSALookupServiceNextW" (unknown host: WSAHOST_NOT_FOUND) or "WSALookupServiceEnd".
  void setHost(const char* host, uint16_t port);
  // The address inet_addr gives for `dotted`, unchecked and unresolved: a text that is not a
  // dotted address gives 255.255.255.255.
  void setDotted(const char* dotted, uint16_t port);
  // Interface number n < 1: 0.0.0.0 port 0, nothing queried. Otherwise the n-th (1-based) of
  // the local addresses, as the system lists it (port normally 0). Raises JSysError
  // "socket(AF_INET,SOCK_DGRAM,IPPROTO_UDP)" or "WSAIoctl(SIO_ADDRESS_LIST_QUERY)", or
  // JTextError "invalid interface number : n/count" when there are fewer addresses.
  void setFromInterface(int interfaceNumber);

  // The port in host byte order. REQUIRES: the address holds IPv4 bytes.
  uint16_t getPort() const;
  void setPort(uint16_t port);
  // The IPv4 address in network byte order. REQUIRES: the address holds IPv4 bytes.
  uint32_t getAddress() const;
  // "a.b.c.d". REQUIRES: the address holds IPv4 bytes.
  std::string getDottedAddress() const;

 private:
  void setInet(uint32_t networkAddress, uint16_t port);
};
