// Tests of the ATM stand-in: address texts, SVC calls point to point and point to multipoint,
// PVCs, network events, the circuits' QoS and the shared address book.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/winsock/atm_test_hooks.h"
#include "tests/platform/winsock/WinsockTest.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Nsap = std::array<uint8_t, 20>;

// Drives the simulated ATM network through the Winsock calls: parsing addresses, setting up
// switched and permanent circuits, sending frames and watching for closes. The fixture gives each
// test a directory of its own, where the network keeps its address book, and closes the tracked
// sockets before it resets the network. A blocking call returns only once the far end accepts, so
// callPair and the multipoint test accept on a second thread. Test hooks set the adapters and the
// call limit and read back a circuit's QoS.
constexpr Nsap kAdapter = {0x47, 0x00, 0x05, 0x80, 0xFF, 0xE1, 0x00, 0x00, 0x00, 0xF2,
                           0x1A, 0x2B, 0x3C, 0x00, 0x20, 0x48, 0x1A, 0x2B, 0x3C, 0x00};

sockaddr_atm atmAddress(Nsap nsap, uint8_t selector) {
  // The last of the 20 bytes is the selector, which tells endpoints on one adapter apart. The
  // array is passed by value, so kAdapter itself keeps its 0.
  nsap[19] = selector;
  sockaddr_atm a{};
  a.satm_family = AF_ATM;
  a.satm_number = {ATM_NSAP, ATM_ADDR_SIZE, {}};
  std::memcpy(a.satm_number.Addr, nsap.data(), nsap.size());
  // ParsesAddressTexts compares whole structures, so the address parser must fill in these same
  // SAP values.
  a.satm_blli.Layer2Protocol = SAP_FIELD_ANY;
  a.satm_blli.Layer3Protocol = SAP_FIELD_ABSENT;
  a.satm_bhli.HighLayerInfoType = SAP_FIELD_ABSENT;
  return a;
}

const sockaddr* asSockaddr(const sockaddr_atm& a) { return reinterpret_cast<const sockaddr*>(&a); }

// A small element block: AAL5 parameters only, SDU sizes 8192.
std::vector<uint8_t> aalElement() {
  std::vector<uint8_t> bytes(24, 0);
  // Five 32-bit words fill bytes 0 to 19, the second being the length of the whole block, 24. The
  // mode follows at byte 20 and the last three bytes stay 0.
  const uint32_t words[] = {IE_AALParameters, 24, AALTYPE_5, 8192, 8192};
  std::memcpy(bytes.data(), words, sizeof words);
  bytes[20] = AAL_MODE_MESSAGE;
  return bytes;
}

// Adds ATM sockets and a private address book to the started socket layer. These sockets have a
// list and lock of their own because accepting threads add to it too.
class AtmTest : public WinsockTest {
 protected:
  void SetUp() override {
    WinsockTest::SetUp();
    // Counts up across the tests of one process. With the random seed and the process id it makes
    // the directory name unique among parallel runs.
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() /
          ("kv-atm-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    // Set before a test opens its first socket, so the bookings land in this test's directory.
    store.emplace("KV_REGISTRY_DIR", dir.string().c_str());
  }
  void TearDown() override {
    // The order matters. Closing a socket removes its booking from the file, so the directory must
    // still exist and the variable must still point to it. The base class ends the socket layer
    // last.
    for (SOCKET s : atmSockets) closesocket(s);
    kvtest::resetAtmNetwork();
    store.reset();
    std::filesystem::remove_all(dir);
    WinsockTest::TearDown();
  }

  SOCKET openAtm(DWORD flags = 0) {
    const SOCKET s = WSASocketW(AF_ATM, SOCK_RAW, ATMPROTO_AAL5, nullptr, 0, flags);
    EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
    track(s);
    return s;
  }
  // Closes `s` at the end of the test; callable from the accepting threads too.
  void track(SOCKET s) {
    // Accepting threads and the test's own thread may add sockets at the same time.
    const std::lock_guard<std::mutex> lock(socketsLock);
    atmSockets.push_back(s);
  }
  // A socket bound to `selector` of adapter 0 and listening.
  SOCKET listening(uint8_t selector) {
    const SOCKET s = openAtm();
    const sockaddr_atm local = atmAddress(kAdapter, selector);
    EXPECT_EQ(0, bind(s, asSockaddr(local), sizeof local)) << WSAGetLastError();
    EXPECT_EQ(0, listen(s, 5)) << WSAGetLastError();
    return s;
  }
  // Waits until a call is pending, takes it and tracks the new socket. The caller's address must
  // come back as a full sockaddr_atm; it is copied to `peer` only when one is given.
  SOCKET acceptCall(SOCKET listener, sockaddr_atm* peer = nullptr) {
    sockaddr_atm caller{};
    int length = sizeof caller;
    EXPECT_TRUE(readableWithin(listener, kBoundMs));
    const SOCKET s = WSAAccept(listener, reinterpret_cast<sockaddr*>(&caller), &length, nullptr, 0);
    EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
    EXPECT_EQ(static_cast<int>(sizeof caller), length);
    if (peer) *peer = caller;
    track(s);
    return s;
  }
  // Calls `selector` from a new socket (accepted on another thread) and returns both ends.
  void callPair(uint8_t selector, SOCKET* caller, SOCKET* callee, const QOS* qos = nullptr) {
    // Must be listening before the call is made, since a call to an address where nothing listens
    // is refused at once.
    const SOCKET listener = listening(selector);
    *caller = openAtm();
    // WSAConnect below blocks until the call is accepted, so accepting on this same thread would
    // never get its turn. The socket travels through the future as an int.
    std::future<int> accepted = startCall([&] { return static_cast<int>(acceptCall(listener)); });
    const sockaddr_atm called = atmAddress(kAdapter, selector);
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(0,
              WSAConnect(*caller, asSockaddr(called), sizeof called, nullptr, nullptr, const_cast<QOS*>(qos), nullptr))
        << WSAGetLastError();
    // Waiting with a limit first keeps get() from blocking without end.
    ASSERT_EQ(std::future_status::ready, accepted.wait_for(std::chrono::milliseconds(kBoundMs)));
    *callee = static_cast<SOCKET>(accepted.get());
  }
  std::string book() const {
    // A file that cannot be opened gives empty text, so a search in it simply finds nothing.
    std::ifstream in(dir / "atm-switch.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir;
  std::optional<ScopedEnv> store;
  std::mutex socketsLock;
  std::vector<SOCKET> atmSockets;
};

TEST_F(AtmTest, ParsesAddressTexts) {
  const char* dotted = "47.00.05.80.ff.e1.00.00.00.f2.1a.2b.3c.00.20.48.1a.2b.3c.2a";
  const char* plain = "47000580FFE1000000F21A2B3C0020481A2B3C2A";
  // Both spellings stand for the same 20 bytes, with and without dots and in either letter case.
  // The last pair, 2a, is the selector.
  for (const char* text : {dotted, plain}) {
    SCOPED_TRACE(text);
    sockaddr_atm parsed{};
    int length = sizeof parsed;
    ASSERT_EQ(0, WSAStringToAddressA(const_cast<char*>(text), AF_ATM, nullptr, reinterpret_cast<sockaddr*>(&parsed),
                                     &length));
    EXPECT_EQ(76, length);
    const sockaddr_atm expected = atmAddress(kAdapter, 0x2A);
    EXPECT_EQ(0, std::memcmp(&expected, &parsed, sizeof parsed));
  }
  const struct {
    const char* text;
    int family;
    int length;
    int error;
  } bad[] = {
      {"47.00.05.80.ff.e1.00.00.00.f2.1a.2b.3c.00.20.48.1a.2b.3c", AF_ATM, 76, WSAEINVAL},  // 19 bytes
      {"47000580FFE1000000F21A2B3C0020481A2B3C2A00", AF_ATM, 76, WSAEINVAL},                // 21 bytes
      {"47000580FFE1000000F21A2B3C0020481A2B3CZZ", AF_ATM, 76, WSAEINVAL},
      {plain, AF_INET, 76, WSAEINVAL},
      {plain, AF_ATM, 75, WSAEFAULT},
  };
  // Bad text or a wrong family gives WSAEINVAL. The last case has good text but room for only 75
  // of the 76 bytes, which gives WSAEFAULT.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    sockaddr_atm parsed{};
    // Set afresh for each case, because the call receives a pointer to it and may change it.
    int length = c.length;
    EXPECT_EQ(SOCKET_ERROR, WSAStringToAddressA(const_cast<char*>(c.text), c.family, nullptr,
                                                reinterpret_cast<sockaddr*>(&parsed), &length));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
}

TEST_F(AtmTest, PointToPointCallCarriesWholeFramesBothWaysAndReportsTheClose) {
  std::vector<uint8_t> elements = aalElement();
  QOS qos{};
  qos.SendingFlowspec.ServiceType = 2;
  qos.SendingFlowspec.PeakBandwidth = 123456;
  // Only points into `elements`, so the vector has to outlive the call setup.
  qos.ProviderSpecific = {static_cast<ULONG>(elements.size()), reinterpret_cast<char*>(elements.data())};
  SOCKET caller = INVALID_SOCKET, callee = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(callPair(40, &caller, &callee, &qos));

  for (int size : {1, 999, 60000}) {
    SCOPED_TRACE(size);
    // Filled with the low byte of the size, 0xE7 for 999 (0x3E7), so a frame left over from
    // another round would not match.
    std::vector<char> frame(size, static_cast<char>(size));
    ASSERT_EQ(size, send(caller, frame.data(), size, 0)) << WSAGetLastError();
    ASSERT_EQ(size, send(callee, frame.data(), size, 0)) << WSAGetLastError();
    // Larger than any frame sent, so a count equal to `size` shows that frames are neither joined
    // nor split.
    std::vector<char> got(65536);
    ASSERT_TRUE(readableWithin(callee, kBoundMs));
    EXPECT_EQ(size, recv(callee, got.data(), static_cast<int>(got.size()), 0));
    EXPECT_EQ(0, std::memcmp(frame.data(), got.data(), size));
    ASSERT_TRUE(readableWithin(caller, kBoundMs));
    EXPECT_EQ(size, recv(caller, got.data(), static_cast<int>(got.size()), 0));
  }

  // Only the caller passed a QoS, yet both ends must report its bandwidth and the same element
  // bytes, with 8192 decoded from aalElement.
  for (SOCKET end : {caller, callee}) {
    kvtest::AtmCircuitQos kept{};
    ASSERT_TRUE(kvtest::atmCircuitQos(end, &kept));
    EXPECT_EQ(123456u, kept.sending.PeakBandwidth);
    EXPECT_EQ(elements, kept.elements);
    ASSERT_TRUE(kept.decoded);
    EXPECT_TRUE(kept.traffic.hasAal);
    EXPECT_EQ(AALTYPE_5, kept.traffic.aalType);
    EXPECT_EQ(8192u, kept.traffic.forwardMaxSdu);
    ATM_CONNECTION_ID id{};
    DWORD returned = 0;
    EXPECT_EQ(0, WSAIoctl(end, SIO_GET_ATM_CONNECTION_ID, nullptr, 0, &id, sizeof id, &returned, nullptr, nullptr));
    EXPECT_EQ(sizeof id, returned);
    // A switched circuit is given its numbers by the network: path 0 and some nonzero channel.
    EXPECT_EQ(0u, id.VPI);
    EXPECT_NE(0u, id.VCI);
  }

  const WSAEVENT event = WSACreateEvent();
  ASSERT_NE(WSA_INVALID_EVENT, event);
  ASSERT_EQ(0, WSAEventSelect(callee, event, FD_CLOSE));
  // Nothing has closed yet, so the event must stay unset; otherwise the wait after closesocket
  // would prove nothing.
  EXPECT_EQ(WSA_WAIT_TIMEOUT, WSAWaitForMultipleEvents(1, &event, FALSE, 50, FALSE));
  closesocket(caller);
  EXPECT_EQ(WSA_WAIT_EVENT_0, WSAWaitForMultipleEvents(1, &event, FALSE, kBoundMs, FALSE));
  WSANETWORKEVENTS events{};
  EXPECT_EQ(0, WSAEnumNetworkEvents(callee, event, &events));
  EXPECT_EQ(FD_CLOSE, events.lNetworkEvents);
  EXPECT_EQ(0, events.iErrorCode[FD_CLOSE_BIT]);
  // WSAEnumNetworkEvents was given the event and so resets it along with the recorded close.
  EXPECT_EQ(WSA_WAIT_TIMEOUT, WSAWaitForMultipleEvents(1, &event, FALSE, 0, FALSE)) << "reset by the query";
  char byte;
  EXPECT_EQ(0, recv(callee, &byte, 1, 0)) << "the far end's close reads as 0";
  // Reading ends quietly with 0, but sending to the closed far end is an error.
  EXPECT_EQ(SOCKET_ERROR, send(callee, "x", 1, 0));
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
  EXPECT_TRUE(WSACloseEvent(event));
}

TEST_F(AtmTest, CallsThatCannotBeMadeFail) {
  const sockaddr_atm unbooked = atmAddress(kAdapter, 50);
  const SOCKET caller = openAtm();
  // Nothing has booked selector 50. The same `caller` is used for the later attempts, so a refused
  // call must leave the socket fit for another.
  EXPECT_EQ(SOCKET_ERROR, connect(caller, asSockaddr(unbooked), sizeof unbooked));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());

  // Binding books the address but does not take calls, so the result is the same refusal. The
  // booking does keep a second socket from binding there.
  const SOCKET boundOnly = openAtm();
  const sockaddr_atm notListening = atmAddress(kAdapter, 51);
  ASSERT_EQ(0, bind(boundOnly, asSockaddr(notListening), sizeof notListening));
  EXPECT_EQ(SOCKET_ERROR, connect(caller, asSockaddr(notListening), sizeof notListening));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, bind(openAtm(), asSockaddr(notListening), sizeof notListening));
  EXPECT_EQ(WSAEADDRINUSE, WSAGetLastError());

  Nsap foreign = kAdapter;
  // Changing the first byte gives an address that belongs to no adapter here, so it cannot be
  // bound locally.
  foreign[0] = 0x39;
  const sockaddr_atm elsewhere = atmAddress(foreign, 1);
  EXPECT_EQ(SOCKET_ERROR, bind(openAtm(), asSockaddr(elsewhere), sizeof elsewhere));
  EXPECT_EQ(WSAEADDRNOTAVAIL, WSAGetLastError());

  // Shortens the time a call may stay unanswered to 200 ms, so the test need not wait out the
  // usual limit.
  kvtest::setAtmCallSetupLimit(200);
  listening(52);  // never accepts
  const sockaddr_atm silent = atmAddress(kAdapter, 52);
  const DWORD start = GetTickCount();
  EXPECT_EQ(SOCKET_ERROR, connect(caller, asSockaddr(silent), sizeof silent));
  EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
  // Shows that the call really waited and was not refused at once; 50 ms are left for timer slack.
  EXPECT_GE(GetTickCount() - start, 150u);

  EXPECT_EQ(INVALID_SOCKET, socket(AF_ATM, SOCK_DGRAM, ATMPROTO_AAL5));
  EXPECT_EQ(WSAESOCKTNOSUPPORT, WSAGetLastError());
  // Comes last because no ATM socket can be opened once the adapters are gone.
  kvtest::setAtmAdapters({});
  EXPECT_EQ(INVALID_SOCKET, socket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5));
  EXPECT_EQ(WSAENETDOWN, WSAGetLastError());
}

TEST_F(AtmTest, ReportsTheAdapterAddresses) {
  Nsap second = kAdapter;
  // The two addresses differ in this byte alone, so a mixed-up device index is noticed.
  second[12] = 0x77;
  kvtest::setAtmAdapters({kAdapter, second});
  const SOCKET s = openAtm();
  for (DWORD device : {0u, 1u}) {
    ATM_ADDRESS address{};
    DWORD returned = 0;
    ASSERT_EQ(0, WSAIoctl(s, SIO_GET_ATM_ADDRESS, &device, sizeof device, &address, sizeof address, &returned, nullptr,
                          nullptr));
    // 20 address bytes after two 4-byte fields, the type and the number of digits.
    EXPECT_EQ(28u, returned);
    EXPECT_EQ(ATM_NSAP, address.AddressType);
    EXPECT_EQ(0, std::memcmp(address.Addr, device ? second.data() : kAdapter.data(), 20));
  }
  // The adapters are numbered 0 and 1, so 2 is the first index without one.
  DWORD missing = 2;
  ATM_ADDRESS address{};
  EXPECT_EQ(SOCKET_ERROR, WSAIoctl(s, SIO_GET_ATM_ADDRESS, &missing, sizeof missing, &address, sizeof address, nullptr,
                                   nullptr, nullptr));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(AtmTest, RootFramesReachEveryLeafUntilItLeaves) {
  const SOCKET root = openAtm(WSA_FLAG_MULTIPOINT_C_ROOT | WSA_FLAG_MULTIPOINT_D_ROOT);
  EXPECT_EQ(SOCKET_ERROR, send(root, "x", 1, 0)) << "no leaf yet";
  EXPECT_EQ(WSAENOTCONN, WSAGetLastError());

  // Kept in step: members[n] is the end that the leaf accepted, leafHandles[n] the handle the root
  // got for the same leaf.
  std::vector<SOCKET> members, leafHandles;
  for (uint8_t selector : {60, 61, 62}) {
    const SOCKET listener = listening(selector);
    // `listener` is captured by value because it belongs to a single round of the loop, while the
    // thread runs on its own.
    std::future<int> accepted = startCall([&, listener] { return static_cast<int>(acceptCall(listener)); });
    const sockaddr_atm leaf = atmAddress(kAdapter, selector);
    // The root is in blocking mode, so the join returns only after the thread above has accepted.
    const SOCKET handle =
        WSAJoinLeaf(root, asSockaddr(leaf), sizeof leaf, nullptr, nullptr, nullptr, nullptr, JL_SENDER_ONLY);
    ASSERT_NE(INVALID_SOCKET, handle) << WSAGetLastError();
    track(handle);
    leafHandles.push_back(handle);
    ASSERT_EQ(std::future_status::ready, accepted.wait_for(std::chrono::milliseconds(kBoundMs)));
    members.push_back(static_cast<SOCKET>(accepted.get()));
  }
  // Sends one frame from the root and counts the members that receive exactly that text. A member
  // that gets nothing within the bound is skipped, so the result falls short instead of the test
  // hanging.
  const auto sendAndCount = [&](const char* frame) {
    EXPECT_EQ(static_cast<int>(std::strlen(frame)), send(root, frame, static_cast<int>(std::strlen(frame)), 0));
    int reached = 0;
    for (SOCKET member : members) {
      if (!readableWithin(member, kBoundMs)) continue;
      char got[64] = {};
      if (recv(member, got, sizeof got, 0) > 0 && std::string(got) == frame) ++reached;
    }
    return reached;
  };
  EXPECT_EQ(3, sendAndCount("to all"));

  const WSAEVENT event = WSACreateEvent();
  // The root's handle for a leaf is where that leaf's departure is reported, so the middle handle
  // is watched.
  ASSERT_EQ(0, WSAEventSelect(leafHandles[1], event, FD_CLOSE));
  closesocket(members[1]);
  // Removed from the list so that sendAndCount does not try to read from the closed socket.
  members.erase(members.begin() + 1);
  // Waiting here makes sure the departure is known before the next frame is sent.
  EXPECT_EQ(WSA_WAIT_EVENT_0, WSAWaitForMultipleEvents(1, &event, FALSE, kBoundMs, FALSE));
  EXPECT_EQ(2, sendAndCount("to the rest"));
  WSACloseEvent(event);
}

TEST_F(AtmTest, NonBlockingRootJoinsReportFdConnect) {
  const SOCKET root = openAtm(WSA_FLAG_MULTIPOINT_C_ROOT | WSA_FLAG_MULTIPOINT_D_ROOT);
  const WSAEVENT event = WSACreateEvent();
  // WSAEventSelect also makes the root non-blocking. The join below therefore returns a handle
  // before the leaf has answered, and one thread can both join and accept.
  ASSERT_EQ(0, WSAEventSelect(root, event, FD_CONNECT));
  const SOCKET listener = listening(70);
  const sockaddr_atm leaf = atmAddress(kAdapter, 70);
  const SOCKET handle =
      WSAJoinLeaf(root, asSockaddr(leaf), sizeof leaf, nullptr, nullptr, nullptr, nullptr, JL_SENDER_ONLY);
  ASSERT_NE(INVALID_SOCKET, handle) << WSAGetLastError();
  track(handle);
  EXPECT_EQ(WSA_WAIT_TIMEOUT, WSAWaitForMultipleEvents(1, &event, FALSE, 50, FALSE)) << "not answered yet";
  // Accepting is what completes the join and sets the event.
  const SOCKET member = acceptCall(listener);
  EXPECT_EQ(WSA_WAIT_EVENT_0, WSAWaitForMultipleEvents(1, &event, FALSE, kBoundMs, FALSE));
  WSANETWORKEVENTS events{};
  // The result of the join is recorded on the root, not on the handle that WSAJoinLeaf returned.
  ASSERT_EQ(0, WSAEnumNetworkEvents(root, event, &events));
  EXPECT_EQ(FD_CONNECT, events.lNetworkEvents);
  EXPECT_EQ(0, events.iErrorCode[FD_CONNECT_BIT]);
  EXPECT_EQ(4, send(root, "leaf", 4, 0));
  char got[8] = {};
  ASSERT_TRUE(readableWithin(member, kBoundMs));
  EXPECT_EQ(4, recv(member, got, sizeof got, 0));
  EXPECT_EQ(SOCKET_ERROR, WSAEventSelect(open(SOCK_DGRAM), event, FD_CLOSE)) << "IP sockets record no events";
  EXPECT_EQ(WSAEOPNOTSUPP, WSAGetLastError());
  WSACloseEvent(event);
}

TEST_F(AtmTest, PvcEndsMeetOnTheSameCircuit) {
  std::vector<uint8_t> elements = aalElement();
  ATM_PVC_PARAMS params{};
  // Adapter 0, path 1, channel 100; the query further down must return the same path and channel.
  params.PvcConnectionId = {0, 1, 100};
  params.PvcQos.ProviderSpecific = {static_cast<ULONG>(elements.size()), reinterpret_cast<char*>(elements.data())};
  const SOCKET a = openAtm();
  const SOCKET b = openAtm();
  // Both sockets name the same circuit, and that alone joins them: no listening, calling or
  // accepting is needed.
  for (SOCKET s : {a, b})
    ASSERT_EQ(0, WSAIoctl(s, SIO_ASSOCIATE_PVC, &params, sizeof params, nullptr, 0, nullptr, nullptr, nullptr))
        << WSAGetLastError();
  EXPECT_EQ(SOCKET_ERROR,
            WSAIoctl(openAtm(), SIO_ASSOCIATE_PVC, &params, sizeof params, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(WSAEADDRINUSE, WSAGetLastError()) << "a circuit has two ends";

  // Both ends send before either reads, so each direction has to hold its own frame.
  ASSERT_EQ(5, send(a, "hello", 5, 0));
  ASSERT_EQ(3, send(b, "bye", 3, 0));
  char got[8] = {};
  ASSERT_TRUE(readableWithin(b, kBoundMs));
  EXPECT_EQ(5, recv(b, got, sizeof got, 0));
  ASSERT_TRUE(readableWithin(a, kBoundMs));
  EXPECT_EQ(3, recv(a, got, sizeof got, 0));

  ATM_CONNECTION_ID id{};
  ASSERT_EQ(0, WSAIoctl(b, SIO_GET_ATM_CONNECTION_ID, nullptr, 0, &id, sizeof id, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, id.VPI);
  EXPECT_EQ(100u, id.VCI);
  kvtest::AtmCircuitQos kept{};
  ASSERT_TRUE(kvtest::atmCircuitQos(a, &kept));
  EXPECT_EQ(elements, kept.elements);
}

TEST_F(AtmTest, TheAddressBookIsAFileThatOutlivesNoProcess) {
  const SOCKET s = listening(80);
  // Selector 80 is 0x50, hence the final 50. The trailing space makes sure the address ends there.
  EXPECT_NE(std::string::npos, book().find("svc 47000580ffe1000000f21a2b3c0020481a2b3c50 ")) << book();
  closesocket(s);
  EXPECT_EQ(std::string::npos, book().find("svc ")) << "the entry goes with its socket";

  // A booking left by a process that has ended does not hold the address.
  std::ofstream(dir / "atm-switch.txt") << "svc 47000580ffe1000000f21a2b3c0020481a2b3c51 4000 999999999 1\n"
                                        << "garbage line\n";
  // The file written above is already closed, as the temporary stream ends with its statement. It
  // books selector 81 (0x51) for a process that is not running, so binding that address must
  // succeed, and the unreadable line must be gone from the book afterwards.
  const SOCKET again = openAtm();
  const sockaddr_atm address = atmAddress(kAdapter, 81);
  EXPECT_EQ(0, bind(again, asSockaddr(address), sizeof address)) << WSAGetLastError();
  EXPECT_EQ(std::string::npos, book().find("garbage")) << book();
}

}  // namespace
