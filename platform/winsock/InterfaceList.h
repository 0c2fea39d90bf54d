// InterfaceList.h - the local IPv4 addresses in the layer's order, and the two WSAIoctl answers.
#pragma once

#include <vector>

#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

namespace winsock {

// The addresses of interfaces that are up: non-loopback before loopback, then by interface name,
// then by address, so that the order never depends on the order the system lists them in.
std::vector<native::Interface> orderInterfaces(std::vector<native::Interface> all);

// SIO_GET_INTERFACE_LIST: one INTERFACE_INFO per address. SIO_ADDRESS_LIST_QUERY: a
// SOCKET_ADDRESS_LIST followed by the sockaddr_in records its entries point to. `*returned`
// (may be null) is the size written or, when `outLength` is too small (WSAEFAULT), the size
// needed. Return 0 or SOCKET_ERROR with the last error set.
int writeInterfaceList(void* out, DWORD outLength, LPDWORD returned);
int writeAddressList(void* out, DWORD outLength, LPDWORD returned);

}  // namespace winsock
