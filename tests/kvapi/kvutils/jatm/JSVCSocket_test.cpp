// Tests of the SVC and PVC sockets: selectors, calls and their time-outs, the far end's close,
// multipoint trees, and frames between two processes.
#include "kvapi/kvutils/jatm/JSVCSocket.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jatm/JPVCSocket.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "tests/support/AtmSocketTest.h"
#include "tests/support/ChildProcess.h"

namespace {

class JSVCSocketTest : public AtmSocketTest {
 protected:
  // A socket listening on `selector` of device 0.
  static std::unique_ptr<JSVCSocket> listening(uint8_t selector, bool leaf = false) {
    // Both arms end as a base pointer, so callers treat a leaf listener and a plain one alike. The
    // false makes the multicast socket a leaf instead of a root.
    std::unique_ptr<JSVCSocket> socket = leaf ? std::make_unique<JSVCMulticastSocket>(false, nullptr, "leaf")
                                              : std::make_unique<JSVCSocket>(nullptr, "svc");
    socket->bindSelector(selector, 0);
    socket->listen(5);
    // Bounds every accept on this socket, so a call that never comes fails the test instead of
    // hanging it.
    socket->setAcceptTimeout(kBoundMs);
    return socket;
  }

  // Runs `call` until it raises nothing or the bound passes (a peer process is starting).
  template <class Call>
  static bool eventually(Call call) {
    // The clock is looked at only after a failed attempt, so `call` runs at least once, and the
    // last attempt may end later than the bound.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      // Hands over the JError that was thrown, or null if there was none. The error belongs to
      // this loop, which deletes it before the next attempt.
      JError* error = raisedBy(call);
      if (!error) return true;
      delete error;
      if (elapsedMs(start) > kBoundMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static std::string peer(const std::string& arguments) { return std::string(KV_ATM_TEST_PEER) + " " + arguments; }
};

TEST_F(JSVCSocketTest, ASelectorIsBoundOnce) {
  const std::unique_ptr<JSVCSocket> first = listening(20);
  EXPECT_EQ(20, first->getSelector());
  JSVCSocket second(nullptr, "second");
  expectSocketError(raisedBy([&] { second.bindSelector(20, 0); }), "bind", WSAEADDRINUSE);
  // The unknown device is noticed before any bind takes place, so the same socket can still bind
  // selector 21 on device 0 afterwards.
  expectSocketError(raisedBy([&] { second.bindSelector(21, 1); }), "SIO_GET_ATM", WSAEINVAL);
  EXPECT_NO_FATAL_FAILURE(second.bindSelector(21, 0));
}

TEST_F(JSVCSocketTest, AcceptWaitsForTheAcceptTimeout) {
  const std::unique_ptr<JSVCSocket> listener = listening(22);
  listener->setAcceptTimeout(300);
  const auto start = std::chrono::steady_clock::now();
  // The delete matters only if a call is accepted against expectation; the socket would leak
  // otherwise.
  expectTimeout(raisedBy([&] { delete listener->accept(nullptr); }));
  // 50 ms less than the time-out, to allow for coarse timers.
  EXPECT_GE(elapsedMs(start), 250);
}

TEST_F(JSVCSocketTest, ACallCarriesFramesAndEndsWithTheClose) {
  const std::unique_ptr<JSVCSocket> listener = listening(23);
  auto caller = std::make_unique<JSVCSocket>(nullptr, "caller");
  // accept hands over both the socket and the caller's address, and the pair takes ownership of
  // them at once.
  auto accepted = startCall([&] {
    JSockAddr* from = nullptr;
    JSVCSocket* call = listener->accept(&from);
    return std::make_pair(std::unique_ptr<JSVCSocket>(call), std::unique_ptr<JSockAddr>(from));
  });
  caller->setConnectTimeout(kBoundMs);  // the non-blocking connect completes as the call does
  caller->connect(localAddress(23));
  auto [callee, from] = accepted.get();
  EXPECT_EQ(localAddress(0).toString(), from->toString()) << "the caller's address, selector 0";

  // Start values that differ from the expected results, so an output that is never written fails
  // the test.
  uint32_t vpi = 9, vci = 0, device = 9;
  callee->getConnectionId(&vpi, &vci, &device);
  EXPECT_EQ(0u, vpi);
  EXPECT_NE(0u, vci);
  EXPECT_EQ(0u, device);

  ASSERT_EQ(4, caller->write("ping", 4));
  char frame[16] = {};
  callee->setReadTimeout(kBoundMs);
  EXPECT_EQ(4, callee->read(frame, sizeof frame));

  // A structured binding cannot be captured by its own name in C++17, hence the reference made in
  // the capture. The caller is still open here, so the wait has to run out.
  expectTimeout(raisedBy([&call = callee] { call->waitForClose(100); }));
  // Destroying the caller's socket ends the call, which lets the same wait succeed now.
  caller.reset();
  EXPECT_EQ(nullptr, raisedBy([&call = callee] { call->waitForClose(kBoundMs); }));
}

TEST_F(JSVCSocketTest, LeavesJoinAtOnceOrWithinTheConnectTimeout) {
  JSVCMulticastSocket root(true, nullptr, "root");
  std::vector<std::unique_ptr<JSVCSocket>> leafHandles, members;
  // No connect time-out is set on the root yet, and the two rounds try addLeaf with its flag false
  // and then true.
  for (uint8_t selector : {24, 25}) {
    // Shared with the lambda, so the listener lives as long as the accept that uses it.
    const std::shared_ptr<JSVCSocket> listener = listening(selector, true);
    auto accepted = startCall([listener] { return listener->accept(nullptr); });
    leafHandles.emplace_back(root.addLeaf(localAddress(selector), selector == 25));
    members.emplace_back(accepted.get());
  }
  root.setConnectTimeout(kBoundMs);
  const std::shared_ptr<JSVCSocket> third = listening(26, true);
  auto accepted = startCall([third] { return third->accept(nullptr); });
  leafHandles.emplace_back(root.addLeaf(localAddress(26), false));
  members.emplace_back(accepted.get());

  // A single write on the root; each of the three members must then read the whole frame.
  ASSERT_EQ(5, root.write("frame", 5));
  for (const auto& member : members) {
    char frame[8] = {};
    member->setReadTimeout(kBoundMs);
    EXPECT_EQ(5, member->read(frame, sizeof frame));
  }

  const std::unique_ptr<JSVCSocket> silent = listening(27, true);  // never answers
  root.setConnectTimeout(200);
  // Selector 27 has a listener but nobody calls accept, so the join stays open until the 200 ms
  // have passed.
  JError* error = raisedBy([&] { delete root.addLeaf(localAddress(27), false); });
  ASSERT_NE(nullptr, dynamic_cast<JTextError*>(error));
  EXPECT_EQ("Connect Timeout", takeText(error));
  // Nobody listens on selector 28, so the join is refused outright instead of timing out.
  expectSocketError(raisedBy([&] { delete root.addLeaf(localAddress(28), false); }), "WSAJoinLeaf", WSAECONNREFUSED);
}

TEST_F(JSVCSocketTest, FramesCrossToAnotherProcess) {
  ChildProcess echo(peer("svc 31"));
  ASSERT_TRUE(echo.started());
  JSVCSocket caller(nullptr, "caller");
  // A started process need not be listening yet, so the connect is repeated until the peer has
  // bound its selector.
  ASSERT_TRUE(eventually([&] { caller.connect(localAddress(31)); }));
  caller.setReadTimeout(kBoundMs);
  for (int size : {1, 1400, 65000}) {
    SCOPED_TRACE(size);
    // The fill letter depends on the size ('b', 'w' and 'a' for the three sizes), so a frame left
    // over from an earlier round would not match. The 16 spare bytes would show a read that
    // returns more than the frame.
    std::vector<char> frame(size, static_cast<char>('a' + size % 26)), back(size + 16);
    ASSERT_EQ(size, caller.write(frame.data(), size));
    ASSERT_EQ(size, caller.read(back.data(), static_cast<int32_t>(back.size()))) << "one frame, whole";
    EXPECT_EQ(0, std::memcmp(frame.data(), back.data(), size));
  }
  // The echo process ends with code 0 once its caller has closed, so this has to come before the
  // wait.
  caller.close();
  EXPECT_EQ(std::optional<DWORD>(0), echo.waitForExit(kBoundMs));
}

TEST_F(JSVCSocketTest, ARootReachesLeavesInOtherProcesses) {
  ChildProcess first(peer("leaf 32"));
  ChildProcess second(peer("leaf 33"));
  ASSERT_TRUE(first.started() && second.started());
  JSVCMulticastSocket root(true, nullptr, "root");
  std::vector<std::unique_ptr<JSVCSocket>> leaves;
  // addLeaf may fail while a peer is starting; a failed attempt throws before anything is added,
  // so the vector holds joined leaves only.
  for (uint8_t selector : {32, 33})
    ASSERT_TRUE(eventually([&] { leaves.emplace_back(root.addLeaf(localAddress(selector), true)); }));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(5, root.write("frame", 5));
  ASSERT_EQ(3, root.write("end", 3));
  // The exit code equals the number of frames written before "end", so a lost or doubled frame
  // would show here.
  EXPECT_EQ(std::optional<DWORD>(5), first.waitForExit(kBoundMs));
  EXPECT_EQ(std::optional<DWORD>(5), second.waitForExit(kBoundMs));
}

TEST_F(JSVCSocketTest, PvcFramesCrossToAnotherProcess) {
  ChildProcess echo(peer("pvc 140"));
  ASSERT_TRUE(echo.started());
  JPVCSocket pvc;
  pvc.setReadTimeout(kBoundMs);
  pvc.associatePVC(0, 140, 0);
  // Opening this end of the circuit does not wait for the peer, so the write is repeated until it
  // goes through.
  ASSERT_TRUE(eventually([&] { pvc.write("hello", 5); })) << "the peer's end is associated";
  char frame[8] = {};
  EXPECT_EQ(5, pvc.read(frame, sizeof frame));
  // The array starts as zeros and is longer than the frame, so the five bytes read are followed by
  // a terminator.
  EXPECT_STREQ("hello", frame);
  uint32_t vpi = 9, vci = 0;
  // The device number may be left out by passing null.
  pvc.getConnectionId(&vpi, &vci, nullptr);
  EXPECT_EQ(0u, vpi);
  EXPECT_EQ(140u, vci);
  ASSERT_EQ(3, pvc.write("end", 3));
  EXPECT_EQ(std::optional<DWORD>(0), echo.waitForExit(kBoundMs));

  JPVCSocket third;
  JPVCSocket fourth;
  // A circuit has two ends, and `third` and `fourth` take both, so one more socket on 141 finds
  // the address in use.
  third.associatePVC(0, 141, 0);
  fourth.associatePVC(0, 141, 0);
  JPVCSocket fifth;
  expectSocketError(raisedBy([&] { fifth.associatePVC(0, 141, 0); }), "WSAIoctl(SIO_ASSOCIATE_PVC)", WSAEADDRINUSE);
}

}  // namespace
