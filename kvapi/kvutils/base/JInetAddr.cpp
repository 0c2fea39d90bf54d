// JInetAddr.cpp - IPv4 addresses: dotted text, the name service both ways, local interfaces.
#include "kvapi/kvutils/base/JInetAddr.h"

#include <cstring>
#include <optional>

#include "kvapi/kvutils/base/JInetAddr_internal.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket_internal.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "platform/kernel/text/crtformat.h"

namespace {

// The result buffers of the design (596 bytes for an address, 572 for a name) hold a 60-byte
// query set and, for an address, an 8-byte blob record; here those records hold 64-bit
// pointers, so the buffers grow by what the records grew and keep the room for the answer.
constexpr DWORD kDesignQuerySetSize = 60;
constexpr DWORD kDesignBlobSize = 8;
// With 8-byte pointers the query set takes 120 bytes and the blob record 16, which gives 596 + 60
// + 8 = 664.
constexpr DWORD kAddressResultSize =
    596 + (sizeof(WSAQUERYSETW) - kDesignQuerySetSize) + (sizeof(BLOB) - kDesignBlobSize);
constexpr DWORD kNameResultSize = 572 + (sizeof(WSAQUERYSETW) - kDesignQuerySetSize);
constexpr DWORD kAddressListSize = 1024;

// The name of the lookup call that failed, and its error.
struct LookupFailure {
  // Points to a string literal, so nobody has to free it.
  const char* function;
  uint32_t code;
};

// One name-service lookup of `instance` in `serviceClass`, its one result written to `results`.
// A failed fetch still ends the lookup.
std::optional<LookupFailure> lookupOnce(const GUID& serviceClass, std::u16string instance, DWORD flags,
                                        WSAQUERYSETW* results, DWORD resultSize) {
  // The query takes a pointer to a non-const GUID, hence the local copy; `instance` is passed by
  // value for the same reason.
  GUID classId = serviceClass;
  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.lpszServiceInstanceName = instance.data();
  query.lpServiceClassId = &classId;
  query.dwNameSpace = NS_ALL;
  HANDLE lookup = 0;
  if (WSALookupServiceBeginW(&query, flags, &lookup) == SOCKET_ERROR)
    return LookupFailure{"WSALookupServiceBeginW", static_cast<uint32_t>(WSAGetLastError())};
  // Goes in as the room available. The strings and blob that the result points to lie in the same
  // buffer, so callers must finish reading before it goes away.
  DWORD length = resultSize;
  if (WSALookupServiceNextW(lookup, flags, &length, results) == SOCKET_ERROR) {
    // Fetched before the lookup is ended, since that call may replace the error.
    const uint32_t code = static_cast<uint32_t>(WSAGetLastError());
    WSALookupServiceEnd(lookup);
    return LookupFailure{"WSALookupServiceNextW", code};
  }
  if (WSALookupServiceEnd(lookup) == SOCKET_ERROR)
    return LookupFailure{"WSALookupServiceEnd", static_cast<uint32_t>(WSAGetLastError())};
  return std::nullopt;
}

uint32_t read32(const uint8_t* at) {
  uint32_t value;
  // Copied bytewise because `at` need not be aligned for a 32-bit read.
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t portOf(const uint8_t* address) {
  uint16_t port;
  std::memcpy(&port, address + 2, sizeof port);
  return ntohs(port);
}

// The first address of the host entry in offset form that `blob` holds (network byte order).
uint32_t firstHostAddress(const uint8_t* blob) {
  // The entry holds offsets from the start of the blob instead of pointers, so two hops are
  // needed. If the list field holds 24, the word at 24 is the offset of the first address, and the
  // word there is the address itself.
  const uint32_t addressList = read32(blob + offsetof(HostentBlob, h_addr_list));
  return read32(blob + read32(blob + addressList));
}

}  // namespace

int printInetAddress(const uint8_t* address, char* buffer, int size) {
  // Skips the two bytes of family and the two of port. A negative `size` is turned into 0 below,
  // as the cast to size_t would make it huge.
  const uint8_t* ip = address + 4;
  return kvSnprintf(buffer, static_cast<size_t>(size > 0 ? size : 0), "%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3],
                    portOf(address));
}

int printInetAddressResolved(const uint8_t* address, char* buffer, int size) {
  const uint8_t* ip = address + 4;
  std::u16string dotted;
  formatToWString(dotted, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
  alignas(WSAQUERYSETW) uint8_t results[kNameResultSize];
  auto* result = reinterpret_cast<WSAQUERYSETW*>(results);
  // A value here means the lookup failed, and the numeric form is printed instead. The call blocks
  // for as long as the name service takes.
  if (lookupOnce(SVCID_INET_HOSTADDRBYINETSTRING, dotted, LUP_RETURN_NAME, result, sizeof results))
    return printInetAddress(address, buffer, size);
  const std::string host = JUTF8Codec::toUTF8String(result->lpszServiceInstanceName);
  return kvSnprintf(buffer, static_cast<size_t>(size > 0 ? size : 0), "%s:%d", host.c_str(), portOf(address));
}

JInetAddr::JInetAddr(const char* host, uint16_t port) {
  try {
    setHost(host, port);
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    log(kLevelException, text, __FILE__, __LINE__, "Exception CATCH", nullptr);
    bytes.clear();
    // The same pointer travels on, so it must not be deleted here; that is left to the outer
    // catcher.
    throw error;
  }
}

JInetAddr::JInetAddr(int interfaceNumber, uint16_t port) {
  setFromInterface(interfaceNumber);
  // Has to come second, because setFromInterface replaces all the bytes, port included.
  setPort(port);
}

void JInetAddr::setInet(uint32_t networkAddress, uint16_t port) {
  // Value-initialising clears the eight padding bytes. Only the port is swapped below, as
  // `networkAddress` is already in network order.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = networkAddress;
  bytes.assign(reinterpret_cast<const uint8_t*>(&address), reinterpret_cast<const uint8_t*>(&address + 1));
}

void JInetAddr::setHost(const char* host, uint16_t port) {
  const uint32_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    setInet(dotted, port);
    return;
  }
  // UTF-8 text has at least as many bytes as its UTF-16 form has units, so strlen + 1 is room
  // enough. The resize then cuts the unused tail: a two-byte "é" leaves one unit.
  std::u16string name(host ? std::strlen(host) + 1 : 1, u'\0');
  JUTF8Codec::widen(host ? host : "", name.data());
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  alignas(WSAQUERYSETW) uint8_t results[kAddressResultSize];
  auto* result = reinterpret_cast<WSAQUERYSETW*>(results);
  if (const auto failure = lookupOnce(SVCID_INET_HOSTADDRBYNAME, name, LUP_RETURN_BLOB, result, sizeof results))
    throw newSocketError(failure->code, failure->function, __FILE__, __LINE__);
  setInet(firstHostAddress(result->lpBlob->pBlobData), port);
}

void JInetAddr::setDotted(const char* dotted, uint16_t port) { setInet(inet_addr(dotted), port); }

void JInetAddr::setFromInterface(int interfaceNumber) {
  if (interfaceNumber < 1) {
    setInet(INADDR_ANY, 0);
    return;
  }
  // The system places the socket addresses in this buffer too, and the entries point into it, so
  // it must live until the bytes are copied at the end. If the list does not fit, the query fails.
  alignas(SOCKET_ADDRESS_LIST) uint8_t list[kAddressListSize];
  {
    const ProbeSocket probe("socket(AF_INET,SOCK_DGRAM,IPPROTO_UDP)");
    DWORD returned = 0;
    if (WSAIoctl(probe.handle, SIO_ADDRESS_LIST_QUERY, nullptr, 0, list, sizeof list, &returned, nullptr, nullptr) ==
        SOCKET_ERROR)
      throw KV_SOCKET_ERROR("WSAIoctl(SIO_ADDRESS_LIST_QUERY)");
  }
  INT count;
  std::memcpy(&count, list + offsetof(SOCKET_ADDRESS_LIST, iAddressCount), sizeof count);
  if (count < interfaceNumber)
    throw new JTextError(__FILE__, __LINE__, "invalid interface number : %d/%d", interfaceNumber, count);
  SOCKET_ADDRESS entry;
  // Subtracting 1 turns the 1-based number into an index: interface 2 is read one entry past the
  // start of the array.
  std::memcpy(&entry, list + offsetof(SOCKET_ADDRESS_LIST, Address) + sizeof entry * (interfaceNumber - 1),
              sizeof entry);
  const auto* entryBytes = reinterpret_cast<const uint8_t*>(entry.lpSockaddr);
  bytes.assign(entryBytes, entryBytes + entry.iSockaddrLength);
}

uint16_t JInetAddr::getPort() const { return portOf(bytes.data()); }

void JInetAddr::setPort(uint16_t port) {
  const uint16_t network = htons(port);
  // Overwrites bytes 2 and 3 in place without creating an address, so the object must already hold
  // one. Port 80 is stored as 0x00, 0x50.
  std::memcpy(bytes.data() + 2, &network, sizeof network);
}

uint32_t JInetAddr::getAddress() const { return read32(bytes.data() + 4); }

std::string JInetAddr::getDottedAddress() const {
  in_addr address;
  address.s_addr = getAddress();
  // inet_ntoa returns a buffer that later calls reuse; the returned std::string is a copy of its
  // own.
  return inet_ntoa(address);
}
