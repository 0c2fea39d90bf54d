// select_test.cpp - the Windows set operations and select over them.
#include <vector>

#include "tests/platform/winsock/WinsockTest.h"

namespace {

// Copies the first `fd_count` entries in array order; slots beyond the count are stale and stay
// unread.
std::vector<SOCKET> handles(const fd_set& set) { return {set.fd_array, set.fd_array + set.fd_count}; }

TEST(FdSet, KeepsTheWindowsSemantics) {
  const struct {
    const char* what;
    std::vector<SOCKET> added;
    std::vector<SOCKET> removed;
    std::vector<SOCKET> expected;
  } cases[] = {
      {"in order", {5, 3, 9}, {}, {5, 3, 9}},
      {"adding twice keeps one", {5, 3, 5, 3}, {}, {5, 3}},
      {"removing shifts the later ones down", {5, 3, 9, 7}, {3}, {5, 9, 7}},
      {"removing an absent one changes nothing", {5, 3}, {8}, {5, 3}},
      {"removing the last", {5, 3}, {3}, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fd_set set;
    FD_ZERO(&set);
    for (SOCKET s : c.added) FD_SET(s, &set);
    for (SOCKET s : c.removed) FD_CLR(s, &set);
    // Compares order as well as membership: filling the gap with the last handle would turn {5, 3,
    // 9, 7} without 3 into {5, 7, 9} and fail.
    EXPECT_EQ(c.expected, handles(set));
    for (SOCKET s : c.expected) EXPECT_TRUE(FD_ISSET(s, &set));
    for (SOCKET s : c.removed) EXPECT_FALSE(FD_ISSET(s, &set));
  }
}

TEST(FdSet, HoldsSixtyFourHandlesAndIgnoresTheSixtyFifth) {
  fd_set set;
  FD_ZERO(&set);
  for (SOCKET s = 1; s <= 65; ++s) FD_SET(s, &set);
  EXPECT_EQ(64u, set.fd_count);
  EXPECT_FALSE(FD_ISSET(65, &set));
  // Taking out 1 moves the other 63 handles down a slot, so 65 now fits and lands at index 63.
  FD_CLR(1, &set);
  FD_SET(65, &set);
  EXPECT_EQ(64u, set.fd_count);
  EXPECT_EQ(65u, set.fd_array[63]);
}

using Select = WinsockTest;

TEST_F(Select, KeepsOnlyTheReadyHandlesInTheirOrder) {
  SOCKET client, server;
  connectedPair(&client, &server);
  SOCKET quietClient, quietServer;
  connectedPair(&quietClient, &quietServer);
  ASSERT_EQ(1, send(client, "x", 1, 0));

  fd_set readable, writable;
  FD_ZERO(&readable);
  // The quiet socket goes in first, so select has to drop it and move `server` to the front.
  FD_SET(quietServer, &readable);
  FD_SET(server, &readable);
  FD_ZERO(&writable);
  FD_SET(client, &writable);
  const timeval limit{kBoundMs / 1000, 0};
  // The result counts ready handles over both sets: `server` readable plus `client` writable makes
  // 2.
  ASSERT_EQ(2, select(0, &readable, &writable, nullptr, &limit)) << WSAGetLastError();
  EXPECT_EQ(std::vector<SOCKET>{server}, handles(readable));
  EXPECT_EQ(std::vector<SOCKET>{client}, handles(writable));
}

TEST_F(Select, ATimeOutEmptiesTheSets) {
  const SOCKET s = open(SOCK_DGRAM);
  const sockaddr_in local = loopbackAddress(0);
  ASSERT_EQ(0, bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local));
  // A zero limit polls and returns at once; the other really waits, for 20 ms. Nothing is ever
  // sent to the socket, so both run out.
  for (const timeval limit : {timeval{0, 0}, timeval{0, 20000}}) {
    SCOPED_TRACE(limit.tv_usec);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    EXPECT_EQ(0, select(0, &readable, nullptr, nullptr, &limit));
    EXPECT_EQ(0u, readable.fd_count);
  }
}

TEST_F(Select, RejectsEmptySetsNegativeTimesAndHandlesThatAreNotSockets) {
  const SOCKET s = open(SOCK_DGRAM);
  fd_set empty, bogus, fine;
  FD_ZERO(&empty);
  FD_ZERO(&bogus);
  // Not the INVALID_SOCKET marker itself, so a check for the marker alone would not reject it.
  FD_SET(INVALID_SOCKET - 1, &bogus);
  FD_ZERO(&fine);
  // Holds a real socket, which leaves the negative time as the only fault in its row.
  FD_SET(s, &fine);
  const timeval zero{0, 0}, negative{-1, 0};
  const struct {
    const char* what;
    fd_set* set;
    const timeval* limit;
    int error;
  } cases[] = {{"no sets", nullptr, &zero, WSAEINVAL},
               {"empty set", &empty, &zero, WSAEINVAL},
               {"negative time", &fine, &negative, WSAEINVAL},
               {"not a socket", &bogus, &zero, WSAENOTSOCK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row carries a time limit, so a set accepted by mistake would not block the test for
    // good.
    EXPECT_EQ(SOCKET_ERROR, select(0, c.set, nullptr, nullptr, c.limit));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
}

}  // namespace
