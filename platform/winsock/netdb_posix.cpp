// netdb_posix.cpp - interfaces (getifaddrs), name resolution, the dotted-text parser, the host name.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/winsock/native.h"

namespace winsock::native {
namespace {

// Turns the C library's IPv4 answers into plain integers in network byte order and strings.
// Interface listing and forward lookup both walk a list that the library allocated, read addresses
// through addressOf, append to the caller's vector without clearing it, and free the list at the
// end. addressOf gives 0 for a null pointer or another family, so an absent netmask becomes 0.
// Failures use two numberings: -errno for interfaces and the host name, getaddrinfo codes for the
// two lookups.
uint32_t addressOf(const sockaddr* a) {
  return a && a->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr : 0;
}

}  // namespace

int listInterfaces(std::vector<Interface>* out) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) < 0) return -errno;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const unsigned f = i->ifa_flags;
    // The broadcast field is read only under IFF_BROADCAST, because getifaddrs shares it with the
    // peer address of a point-to-point link.
    out->push_back({i->ifa_name, (f & IFF_UP) != 0, (f & IFF_BROADCAST) != 0, (f & IFF_LOOPBACK) != 0,
                    (f & IFF_POINTOPOINT) != 0, (f & IFF_MULTICAST) != 0, addressOf(i->ifa_addr),
                    addressOf(i->ifa_netmask), f & IFF_BROADCAST ? addressOf(i->ifa_broadaddr) : 0u});
  }
  ::freeifaddrs(list);
  return 0;
}

int resolveName(const std::string& host, std::string* canonicalName, std::vector<uint32_t>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type, getaddrinfo would repeat an address for each type it supports.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0) return rc;
  *canonicalName = found->ai_canonname ? found->ai_canonname : host;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    const uint32_t address = addressOf(a->ai_addr);
    if (std::find(addresses->begin(), addresses->end(), address) == addresses->end()) addresses->push_back(address);
  }
  ::freeaddrinfo(found);
  return 0;
}

int reverseName(uint32_t address, std::string* name) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail; otherwise the call would succeed with the
  // dotted text as the name.
  const int rc =
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (rc == 0) *name = host;
  return rc;
}

uint32_t parseDotted(const char* text) { return ::inet_addr(text); }

int hostName(char* buffer, int length) { return ::gethostname(buffer, static_cast<size_t>(length)) < 0 ? -errno : 0; }

}  // namespace winsock::native
