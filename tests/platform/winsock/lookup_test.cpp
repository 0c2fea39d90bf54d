// lookup_test.cpp - the name service: addresses by name in the offset-form host entry, names by address.
#include <cstring>
#include <string>

#include "tests/platform/winsock/WinsockTest.h"

namespace {

using Lookup = WinsockTest;

// A lookup begun for `instance` in the class `service`; 0 when it could not begin.
HANDLE begin(const std::u16string& instance, GUID service, DWORD flags) {
  // The query points at this mutable copy and at the by-value `service`. Both are gone once
  // begin() returns, so the later Next calls rely on the lookup not pointing back into them.
  std::u16string name = instance;
  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.lpszServiceInstanceName = name.data();
  query.lpServiceClassId = &service;
  query.dwNameSpace = NS_ALL;
  HANDLE lookup = 0;
  // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
  // here and the test runs on with whatever the handle holds.
  EXPECT_EQ(0, WSALookupServiceBeginW(&query, flags, &lookup)) << WSAGetLastError();
  return lookup;
}

struct ResultBuffer {
  // The bytes are read in place as a WSAQUERYSETW, which holds pointers, hence the alignment. The
  // pointers in a result lead back into this array, so they last only until the next fetch into
  // it.
  alignas(8) BYTE bytes[1024];
  const WSAQUERYSETW* result() const { return reinterpret_cast<const WSAQUERYSETW*>(bytes); }
};

// Fetches `lookup` into the first `size` bytes of `buffer` (the system passes 596 bytes by name,
// 572 by address). Returns 0 or the last error; `*length` becomes what the call reports.
int fetch(HANDLE lookup, ResultBuffer& buffer, DWORD size, DWORD* length = nullptr) {
  // In and out: the capacity goes in, and the size the call reports comes out.
  DWORD reported = size;
  const int rc = WSALookupServiceNextW(lookup, 0, &reported, reinterpret_cast<LPWSAQUERYSETW>(buffer.bytes));
  if (length) *length = reported;
  return rc == 0 ? 0 : WSAGetLastError();
}

uint32_t read32(const BYTE* at) {
  uint32_t v;
  // Copied rather than dereferenced, since an offset into the blob need not be aligned for a
  // 32-bit read.
  std::memcpy(&v, at, sizeof v);
  return v;
}

TEST_F(Lookup, AddressByNameComesAsAnOffsetFormHostEntry) {
  const HANDLE lookup = begin(u"localhost", SVCID_INET_HOSTADDRBYNAME, LUP_RETURN_BLOB);
  ResultBuffer buffer;
  ASSERT_EQ(0, fetch(lookup, buffer, 596));
  const WSAQUERYSETW* result = buffer.result();
  ASSERT_NE(nullptr, result->lpBlob);
  const BYTE* blob = result->lpBlob->pBlobData;
  // The bound is the 596 bytes announced to the call, not the 1024 really there, so a write past
  // the stated size is caught.
  ASSERT_TRUE(blob > buffer.bytes && blob + result->lpBlob->cbSize <= buffer.bytes + 596);
  HostentBlob host;
  std::memcpy(&host, blob, sizeof host);
  EXPECT_EQ(AF_INET, host.h_addrtype);
  EXPECT_EQ(4, host.h_length);
  // Two hops, both counted from the start of the blob: byte 12 holds the offset of the address
  // list, and the list's first entry holds the offset of the address. With 32 at byte 12 and 40 at
  // byte 32, the address is read at byte 40.
  const uint32_t firstEntry = read32(blob + read32(blob + 12));
  EXPECT_EQ(htonl(INADDR_LOOPBACK), read32(blob + firstEntry));
  EXPECT_STREQ("localhost", reinterpret_cast<const char*>(blob + host.h_name));

  EXPECT_EQ(WSA_E_NO_MORE, fetch(lookup, buffer, 596));
  EXPECT_EQ(0, WSALookupServiceEnd(lookup));
  EXPECT_EQ(SOCKET_ERROR, WSALookupServiceEnd(lookup));
  EXPECT_EQ(WSA_INVALID_HANDLE, WSAGetLastError());
}

TEST_F(Lookup, UnknownHostFailsInNextWithHostNotFound) {
  // begin() expects success for both names, so the failure must surface in Next, for the non-ASCII
  // name too.
  for (const std::u16string host : {u"no-such-host.invalid", u"h\u00f6st.invalid"}) {
    const HANDLE lookup = begin(host, SVCID_INET_HOSTADDRBYNAME, LUP_RETURN_BLOB);
    ResultBuffer buffer;
    EXPECT_EQ(WSAHOST_NOT_FOUND, fetch(lookup, buffer, 596));
    EXPECT_EQ(0, WSALookupServiceEnd(lookup));
  }
}

TEST_F(Lookup, NameByAddress) {
  const HANDLE lookup = begin(u"127.0.0.1", SVCID_INET_HOSTADDRBYINETSTRING, LUP_RETURN_NAME);
  ResultBuffer buffer;
  ASSERT_EQ(0, fetch(lookup, buffer, 572));
  const WSAQUERYSETW* result = buffer.result();
  ASSERT_NE(nullptr, result->lpszServiceInstanceName);
  const std::u16string name = result->lpszServiceInstanceName;
  EXPECT_FALSE(name.empty());
  EXPECT_NE(u"127.0.0.1", name) << "a name, not the numeric form";
  EXPECT_EQ(nullptr, result->lpBlob) << "no blob was asked for";
  EXPECT_EQ(0, WSALookupServiceEnd(lookup));
}

TEST_F(Lookup, TooSmallABufferReportsTheSizeAndKeepsTheResult) {
  const HANDLE lookup = begin(u"localhost", SVCID_INET_HOSTADDRBYNAME, LUP_RETURN_BLOB | LUP_RETURN_NAME);
  ResultBuffer buffer;
  DWORD needed = 0;
  // Room for the fixed structure but none for the name and blob behind it.
  ASSERT_EQ(WSAEFAULT, fetch(lookup, buffer, sizeof(WSAQUERYSETW), &needed));
  ASSERT_GT(needed, sizeof(WSAQUERYSETW));
  ASSERT_LE(needed, sizeof buffer.bytes);
  // One byte less than reported must still fail, which proves the size exact. The fetch after it
  // succeeds only if neither failure used up the result.
  EXPECT_EQ(WSAEFAULT, fetch(lookup, buffer, needed - 1));
  ASSERT_EQ(0, fetch(lookup, buffer, needed));
  EXPECT_EQ(u"localhost", std::u16string(buffer.result()->lpszServiceInstanceName));
  EXPECT_EQ(0, WSALookupServiceEnd(lookup));
}

TEST_F(Lookup, BeginNeedsAKnownServiceClass) {
  WSAQUERYSETW query{};
  GUID other = SVCID_INET_HOSTADDRBYNAME;
  other.Data1 = 0x0002A802;
  HANDLE lookup = 0;
  for (GUID* service : {static_cast<GUID*>(nullptr), &other}) {
    query.lpServiceClassId = service;
    EXPECT_EQ(SOCKET_ERROR, WSALookupServiceBeginW(&query, LUP_RETURN_BLOB, &lookup));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  }
}

}  // namespace
