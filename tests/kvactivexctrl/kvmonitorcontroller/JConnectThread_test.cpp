// JConnectThread_test.cpp - the connect worker against the fake server: its outcome reaches the
// owner's hidden window as a message on the owner's thread, and is kept in the worker before the
// message is posted; a blocking connect posts nothing.
#include "kvactivexctrl/kvmonitorcontroller/JConnectThread.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "tests/kvactivexctrl/kvmonitorcontroller/MonitorPeer.h"
#include "tests/support/MessagePump.h"

namespace {

// One message as the window got it. The thread id is taken inside the hook, so a test can tell a
// message delivered on the owner's thread from one handled on the worker's.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// A hidden window that records the messages it is offered.
class RecordingWindow : public JInvisibleWindow {
 public:
  RecordingWindow() { create(0); }
  // Destroys the window here, while `received` and the override of messageHook still exist for
  // messages that arrive during the destruction.
  ~RecordingWindow() override { destroy(); }
  std::vector<Received> received;

 protected:
  BOOL messageHook(UINT message, WPARAM wParam, LPARAM lParam) override {
    // System messages lie below WM_USER and stay unrecorded, so a test can expect exactly one
    // entry.
    if (message < WM_USER) return FALSE;
    received.push_back({message, wParam, lParam, GetCurrentThreadId()});
    return TRUE;
  }
};

// The sockets of the workers need a Windows Sockets start of their own, as the control holds one.
class JConnectThreadTest : public testing::Test {
 protected:
  void SetUp() override { initWinsock(); }
  void TearDown() override { cleanupWinsock(); }
};

// Gives a port that was bound a moment ago and has no listener now: the number is read before
// `gone` is destroyed on return. A connect to it is refused at once instead of running into its
// time-out.
uint16_t closedPort() {
  MonitorPeer gone;
  return gone.port();
}

TEST_F(JConnectThreadTest, ASucceededConnectIsPostedWithTheWorker) {
  MonitorPeer peer;
  RecordingWindow window;
  ASSERT_NE(0u, window.hwnd());
  // Declared after the window it points to, so it is destroyed first and the window outlives the
  // connect.
  JConnectThread worker(&window, "127.0.0.1", peer.port(), 2000);
  EXPECT_FALSE(worker.hasOutcome());
  worker.startConnecting();
  ASSERT_TRUE(pumpUntil([&] { return !window.received.empty(); }, kPeerBoundMs));
  ASSERT_EQ(1u, window.received.size());
  EXPECT_EQ(kConnectSucceededMessage, window.received[0].message);
  EXPECT_EQ(0u, window.received[0].wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(&worker), window.received[0].lParam);
  EXPECT_EQ(GetCurrentThreadId(), window.received[0].thread);
  ASSERT_TRUE(worker.hasOutcome());
  EXPECT_EQ(0, worker.getOutcome());
  EXPECT_TRUE(worker.getClient()->isConnected());
  // The peer has no scripted answers here, so 4 is its default card count. It is already read when
  // the success message arrives.
  EXPECT_EQ(4, *worker.getClient()->cardsCountAddress());
}

TEST_F(JConnectThreadTest, AFailedConnectIsPostedWithItsCode) {
  RecordingWindow window;
  JConnectThread worker(&window, "127.0.0.1", closedPort(), 2000);
  worker.startConnecting();
  ASSERT_TRUE(pumpUntil([&] { return !window.received.empty(); }, kPeerBoundMs));
  EXPECT_EQ(kConnectFailedMessage, window.received[0].message);
  EXPECT_EQ(static_cast<WPARAM>(KVERR_CONNREFUSED), window.received[0].wParam);
  ASSERT_TRUE(worker.hasOutcome());
  EXPECT_EQ(KVERR_CONNREFUSED, worker.getOutcome());
  EXPECT_FALSE(worker.getClient()->isConnected());
}

TEST_F(JConnectThreadTest, ABlockingConnectPostsNothing) {
  MonitorPeer peer;
  // No window is needed, because doConnect runs on the calling thread and returns the code itself.
  // The worker therefore counts as neither started nor having an outcome.
  JConnectThread worker(nullptr, "127.0.0.1", peer.port(), 2000);
  EXPECT_EQ(0, worker.doConnect());
  EXPECT_FALSE(worker.wasStarted());
  EXPECT_FALSE(worker.hasOutcome());
  EXPECT_TRUE(worker.getClient()->isConnected());
  JConnectThread refused(nullptr, "127.0.0.1", closedPort(), 2000);
  EXPECT_EQ(KVERR_CONNREFUSED, refused.doConnect());
}

TEST_F(JConnectThreadTest, DeletingAWorkerWaitsForItsConnect) {
  // A handler that returns nullopt leaves the request unanswered, so the connect stays pending
  // until its 2000 ms run out.
  MonitorPeer peer([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  RecordingWindow window;
  {
    JConnectThread worker(&window, "127.0.0.1", peer.port(), 2000);
    worker.startConnecting();
    // Without this wait the scope could end before the connect has reached the server, and the
    // destructor would have nothing to wait for.
    ASSERT_TRUE(peer.waitForCommands(1));
  }
  EXPECT_EQ(1, peer.connections());
  // Nothing was pumped inside the scope, so the message is still queued and a short pump is
  // enough. Its lParam is now the address of a deleted worker, which is why only the message
  // number is checked.
  pumpUntil([&] { return !window.received.empty(); }, 100);
  ASSERT_EQ(1u, window.received.size()) << "the worker ended (timed out) before it was deleted";
  EXPECT_EQ(kConnectFailedMessage, window.received[0].message);
}

}  // namespace
