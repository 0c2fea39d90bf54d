// startup_test.cpp - WSAStartup/WSACleanup counting, versions, and calls before any start.
#include <gtest/gtest.h>

#include <functional>

#include "platform/winsock/winsock2.h"

namespace {

// Runs while no other test holds a start: every fixture of this binary pairs its own.
TEST(WinsockStartup, EveryCallFailsWithNotInitialisedBeforeStartup) {
  fd_set set;
  FD_ZERO(&set);
  // Handle 1 belongs to no socket here. The calls must check for a start before they look at the
  // handle, or the error would be WSAENOTSOCK.
  FD_SET(1, &set);
  char name[64];
  WSAQUERYSETW query{};
  GUID byName = SVCID_INET_HOSTADDRBYNAME;
  // A known service class, so that a missing start is the only reason for Begin to fail.
  query.lpServiceClassId = &byName;
  HANDLE lookup = 0;
  const struct {
    const char* call;
    // std::function gives capturing and non-capturing lambdas one type, so they fit in one table.
    std::function<bool()> failed;
  } cases[] = {
      {"socket", [] { return socket(AF_INET, SOCK_STREAM, 0) == INVALID_SOCKET; }},
      {"WSASocketW", [] { return WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, 0) == INVALID_SOCKET; }},
      {"closesocket", [] { return closesocket(1) == SOCKET_ERROR; }},
      {"recv", [] { return recv(1, nullptr, 0, 0) == SOCKET_ERROR; }},
      {"select", [&] { return select(0, &set, nullptr, nullptr, nullptr) == SOCKET_ERROR; }},
      {"gethostname", [&] { return gethostname(name, sizeof name) == SOCKET_ERROR; }},
      {"WSALookupServiceBeginW", [&] { return WSALookupServiceBeginW(&query, 0, &lookup) == SOCKET_ERROR; }},
      {"WSACleanup", [] { return WSACleanup() == SOCKET_ERROR; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Clears the code left by the previous row, which would otherwise satisfy the check below even
    // if this call set none.
    WSASetLastError(0);
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  }
}

TEST(WinsockStartup, CountsPairs) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(0x0002, &data));
  ASSERT_EQ(0, WSAStartup(0x0002, &data));
  EXPECT_EQ(0, WSACleanup());
  // Two starts less one cleanup leave a count of one, so sockets still open; the second cleanup
  // brings it to zero.
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_NE(INVALID_SOCKET, s) << "one start is still counted";
  EXPECT_EQ(0, closesocket(s));
  EXPECT_EQ(0, WSACleanup());
  EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_DGRAM, 0));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

TEST(WinsockStartup, NegotiatesTheVersion) {
  const struct {
    // The low byte is the major version and the high byte the minor: 0x0002 asks for 2.0. Requests
    // above 2.2 are cut down, so 0x0303 is granted 0x0202, while lower ones are granted as asked.
    WORD requested;
    int result;
    WORD granted;
  } cases[] = {{0x0002, 0, 0x0002},
               {0x0202, 0, 0x0202},
               {0x0303, 0, 0x0202},
               {0x0101, 0, 0x0101},
               {0x0000, WSAVERNOTSUPPORTED, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    WSADATA data{};
    ASSERT_EQ(c.result, WSAStartup(c.requested, &data));
    // A refused start holds no count, so it must not be paired with a cleanup.
    if (c.result != 0) continue;
    EXPECT_EQ(c.granted, data.wVersion);
    EXPECT_EQ(0x0202, data.wHighVersion);
    EXPECT_EQ(0, WSACleanup());
  }
  EXPECT_EQ(WSAEFAULT, WSAStartup(0x0002, nullptr));
  // Each successful start was paired in the loop, so the count is zero here unless a failed start
  // raised it.
  EXPECT_EQ(SOCKET_ERROR, WSACleanup()) << "failed starts are not counted";
}

}  // namespace
