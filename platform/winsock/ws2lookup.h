// ws2lookup.h - the name service: host addresses by name and host names by dotted address.
//
// A lookup is begun with a query set naming the host and the service class, fetched once, and
// ended. Resolution runs on the first fetch (getaddrinfo for IPv4 by name, getnameinfo with a
// required name by address); names are ASCII, as DNS names are.
//
// Thread safety: every function may be called from any thread; one lookup handle is used by one
// thread at a time.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/winsock/guiddef.h"

// The host's IPv4 addresses by name: instance name = host name; the blob is a HostentBlob.
inline constexpr GUID SVCID_INET_HOSTADDRBYNAME = {
    0x0002A803, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The host's name by address: instance name = dotted IPv4 text; the returned instance name is
// the host name.
inline constexpr GUID SVCID_INET_HOSTADDRBYINETSTRING = {
    0x0002A801, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr DWORD NS_ALL = 0;
inline constexpr int WSA_INVALID_HANDLE = 6;
inline constexpr DWORD LUP_RETURN_NAME = 0x10;
inline constexpr DWORD LUP_RETURN_BLOB = 0x200;

struct BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
};
using LPBLOB = BLOB*;

struct WSAVERSION;
struct AFPROTOCOLS;
struct CSADDR_INFO;

// The query and result record. It holds pointers, so it has the natural layout here (120 bytes;
// 60 in the 32-bit design); the fields keep their order. A result's pointers point into the
// caller's result buffer.
struct WSAQUERYSETW {
  DWORD dwSize;
  LPWSTR lpszServiceInstanceName;
  LPGUID lpServiceClassId;
  WSAVERSION* lpVersion;
  LPWSTR lpszComment;
  DWORD dwNameSpace;
  LPGUID lpNSProviderId;
  LPWSTR lpszContext;
  DWORD dwNumberOfProtocols;
  AFPROTOCOLS* lpafpProtocols;
  LPWSTR lpszQueryString;
  DWORD dwNumberOfCsAddrs;
  CSADDR_INFO* lpcsaBuffer;
  DWORD dwOutputFlags;
  LPBLOB lpBlob;
};
using LPWSAQUERYSETW = WSAQUERYSETW*;

// The host entry of a HOSTADDRBYNAME result in offset form, as the 32-bit design reads it: every
// "pointer" is a 32-bit offset from the start of the blob. h_aliases and h_addr_list lead to
// zero-terminated arrays of offsets; each address entry is 4 bytes in network byte order.
struct HostentBlob {
  uint32_t h_name;
  uint32_t h_aliases;
  int16_t h_addrtype;
  int16_t h_length;
  uint32_t h_addr_list;
};
static_assert(sizeof(HostentBlob) == 16 && offsetof(HostentBlob, h_addr_list) == 12);

// Starts a lookup of `restrictions->lpszServiceInstanceName` (null = the empty name) in the
// class `*restrictions->lpServiceClassId`; `controlFlags` holds the LUP_RETURN_* wanted.
// Returns 0 and the lookup in `*lookup`, or SOCKET_ERROR with WSANOTINITIALISED, WSAEFAULT
// (null argument) or WSAEINVAL (no or another service class).
INT WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, LPHANDLE lookup);

// Writes the one result into `results` (`*bufferLength` bytes): a WSAQUERYSETW whose instance
// name (LUP_RETURN_NAME) and blob (LUP_RETURN_BLOB; flags of begin and next combined) point
// behind it. Returns 0, or SOCKET_ERROR with WSAHOST_NOT_FOUND (unknown host or address),
// WSATRY_AGAIN/WSANO_RECOVERY (resolver), WSAEFAULT (buffer too small: `*bufferLength` is set to
// the size needed and the result stays for the next call), WSA_E_NO_MORE (already fetched) or
// WSA_INVALID_HANDLE.
INT WSALookupServiceNextW(HANDLE lookup, DWORD controlFlags, LPDWORD bufferLength, LPWSAQUERYSETW results);

// Ends the lookup. Returns 0, or SOCKET_ERROR with WSA_INVALID_HANDLE.
INT WSALookupServiceEnd(HANDLE lookup);
