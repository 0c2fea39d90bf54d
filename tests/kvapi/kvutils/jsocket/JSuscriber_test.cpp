// Tests of JSuscriber: commands from datagrams and TCP lines, lost clients, workers and their
// clean-up on every twelfth command.
#include "kvapi/kvutils/jsocket/JSuscriber.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jsocket/JSuscriberHandler.h"
#include "tests/support/SocketTest.h"

namespace {

// Records what the server hands over. Commands starting with "run" are left to a worker.
class RecordingHandler : public JSuscriberHandler {
 public:
  // The text is a copy, so it stays valid after the call that delivered it. The client pointer is
  // only compared with others or with null and never used to reach the socket, which may be gone
  // by then.
  struct Command {
    std::string text;
    JSocket* client;
    bool onWorker;
  };

  int processCommand(const char* command, JSocket* client) override {
    // rfind with position 0 looks only at the start of the text, so this is a prefix test.
    // Returning 0 leaves the command to a worker, which calls runCommand, and it is recorded
    // there. Recording it here as well would count it twice.
    if (std::string(command).rfind("run", 0) == 0) return 0;
    push({command, client, false});
    return 1;
  }
  void runCommand(const char* command, JSocket* client) override { push({command, client, true}); }
  void clientLost(JSocket* client) override {
    std::lock_guard<std::mutex> hold(lock);
    lost.push_back(client);
    changed.notify_all();
  }

  // Waits (bounded) until `count` commands have come; returns them.
  std::vector<Command> waitForCommands(size_t count) {
    // The list is copied under the lock, so the tests can look at the result while the server goes
    // on adding. After a time-out the copy is shorter than count, and it may be longer if more
    // commands came in, which is why callers check its size.
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::milliseconds(kBoundMs), [&] { return commands.size() >= count; });
    return commands;
  }
  // The result is the number reached, which is below count after a time-out and may be above it.
  size_t waitForLost(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::milliseconds(kBoundMs), [&] { return lost.size() >= count; });
    return lost.size();
  }

 private:
  void push(Command command) {
    std::lock_guard<std::mutex> hold(lock);
    commands.push_back(std::move(command));
    changed.notify_all();
  }

  // One lock guards both lists, since the server's thread, its workers and the test all reach
  // them. Both kinds of wait share the condition variable, so each addition wakes all waiters and
  // each checks its own list.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Command> commands;
  std::vector<JSocket*> lost;
};

class JSuscriberTest : public SocketTest {
 protected:
  // A running server on a port that was free a moment ago.
  void startServer(uint32_t flags) {
    for (int attempt = 0; attempt < 5 && !server; ++attempt) {
      // The probe gets a free port from the system and is closed at the end of this statement.
      // Another process can take the port before the server binds it, hence up to five attempts,
      // each with a new port.
      port = JTCPSocket(0, nullptr, "probe").getLocalPort();
      JError* error = raisedBy([&] { server = std::make_unique<JSuscriber>(port, &handler, flags); });
      if (error) delete error;
    }
    ASSERT_NE(nullptr, server);
    server->start();
  }
  void sendDatagram(const std::string& text) {
    JUDPSocket sender(nullptr, "sender");
    sender.sendTo(text.data(), static_cast<int32_t>(text.size()), 0, loopback(port));
  }
  std::unique_ptr<JTCPSocket> connectClient() {
    return std::make_unique<JTCPSocket>(loopback(port), nullptr, "client");
  }

  // The handler is declared before the server, so it is destroyed after it. The server holds a
  // pointer to it and may call it until its own end.
  RecordingHandler handler;
  std::unique_ptr<JSuscriber> server;
  uint16_t port = 0;
};

TEST_F(JSuscriberTest, DatagramsAreCommandsWithoutAClient) {
  startServer(JSuscriber::kServeUdp | JSuscriber::kServeTcp);
  sendDatagram(std::string(1500, 'x'));  // too long for the buffer: dropped
  // 1024 characters are too many as well. That "hello" is the first command and the only one shows
  // that both long datagrams were dropped.
  sendDatagram(std::string(1024, 'y'));
  sendDatagram("hello");
  const auto commands = handler.waitForCommands(1);
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ("hello", commands[0].text);
  EXPECT_EQ(nullptr, commands[0].client);
}

TEST_F(JSuscriberTest, TcpLinesAreCommandsOfTheirClient) {
  startServer(JSuscriber::kServeUdp | JSuscriber::kServeTcp);
  const auto client = connectClient();
  // The piece holds two full commands, a line of one character and the start of another line. The
  // test counts on "X" giving no command: the four commands expected in the end are the first two
  // lines, the split line and the datagram.
  const std::string piece = "A B C\nD E F\nX\nsplit ";
  ASSERT_EQ(static_cast<int32_t>(piece.size()), client->write(piece.data(), static_cast<int32_t>(piece.size())));
  ASSERT_EQ(2u, handler.waitForCommands(2).size());
  // Only the line feed ends a line. These 6 bytes complete the waiting "split ", and the carriage
  // return before the line feed becomes part of the command.
  ASSERT_EQ(6, client->write("line\r\n", 6));
  sendDatagram("datagram");
  const auto commands = handler.waitForCommands(4);
  ASSERT_EQ(4u, commands.size());
  EXPECT_EQ("A B C", commands[0].text);
  EXPECT_EQ("D E F", commands[1].text);
  EXPECT_NE(nullptr, commands[0].client);
  EXPECT_EQ(commands[0].client, commands[1].client);
  // The datagram and the TCP line reach the server through different sockets, so either may be
  // handled first. The one that is not the datagram is checked.
  const std::string fourth = commands[2].text == "datagram" ? commands[3].text : commands[2].text;
  EXPECT_EQ("split line\r", fourth) << "a line may come in pieces; the CR stays";
}

TEST_F(JSuscriberTest, AClientThatFillsItsLineWithoutAnEndIsLost) {
  startServer(JSuscriber::kServeTcp);
  // This client sends nothing until the other one has been dropped; it shows that losing one
  // client leaves the others connected.
  const auto quiet = connectClient();
  const auto flood = connectClient();
  const std::string noEnd(1024, 'z');
  ASSERT_EQ(1024, flood->write(noEnd.data(), 1024));
  ASSERT_EQ(1, flood->write("!", 1));  // the next readiness finds the line buffer full
  EXPECT_EQ(1u, handler.waitForLost(1));
  ASSERT_EQ(3, quiet->write("ok\n", 3));
  const auto commands = handler.waitForCommands(1);
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ("ok", commands[0].text) << "the other client is still served";
  // One loss is already recorded, so this returns at once. It checks that serving the quiet client
  // did not count it as lost.
  EXPECT_EQ(1u, handler.waitForLost(1));
  quiet->close();
  EXPECT_EQ(2u, handler.waitForLost(2)) << "a client that closes is lost too";
}

TEST_F(JSuscriberTest, UdpOnlyServesNoTcpClient) {
  startServer(JSuscriber::kServeUdp);
  JTCPSocket client(nullptr, "client");
  expectSocketError(raisedBy([&] { client.connect(loopback(port)); }), "WSAConnect", WSAECONNREFUSED);
}

TEST_F(JSuscriberTest, WithNoSocketTheThreadEnds) {
  // With flags of 0 the server opens neither a UDP nor a TCP socket, so the port does not matter
  // and startServer with its search for a free one is not needed.
  server = std::make_unique<JSuscriber>(0, &handler, 0);
  server->start();
  const auto start = std::chrono::steady_clock::now();
  while (!server->isFinished() && elapsedMs(start) < kBoundMs)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LT(elapsedMs(start), kBoundMs);
}

TEST_F(JSuscriberTest, WorkersRunCommandsAndAreCleanedUpEveryTwelfthCommand) {
  startServer(JSuscriber::kServeUdp);
  testing::internal::CaptureStdout();
  // The count is the process's: run commands until the clean-up shows, then count twelve more.
  sendDatagram("run first");
  // This counts the commands sent so far. Each one is awaited before the next is sent, so the
  // captured output can be matched to a single command.
  size_t expected = 1;
  ASSERT_EQ(expected, handler.waitForCommands(expected).size());
  std::string output;
  // Commands of earlier tests in the same process count too, so the clean-up may come at any of
  // the next twelve ticks. If the first command was the fifth of its round, the seventh tick
  // brings the clean-up.
  for (int i = 0; i < 12 && output.find("Performing garbage collecting") == std::string::npos; ++i) {
    sendDatagram("tick");
    ++expected;
    ASSERT_EQ(expected, handler.waitForCommands(expected).size());
    // Text still held in the buffer of stdout would be missing from the capture. Fetching the
    // capture also ends it, so it is started again for the next command.
    fflush(stdout);
    output = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
  }
  EXPECT_NE(std::string::npos, output.find("Performing garbage collecting"));
  EXPECT_NE(std::string::npos, output.find("Cleaning up thread 0")) << "the finished worker";
  for (int i = 1; i <= 12; ++i) {
    sendDatagram("tick");
    ++expected;
    ASSERT_EQ(expected, handler.waitForCommands(expected).size());
    fflush(stdout);
    output = testing::internal::GetCapturedStdout();
    // The capture is not started again after the last command, so stdout is back to normal when
    // the test ends.
    if (i < 12) testing::internal::CaptureStdout();
    // The clean-up must be missing after commands 1 to 11 and present after the 12th; checking
    // only the 12th would also accept a clean-up on every command.
    EXPECT_EQ(i == 12, output.find("Performing garbage collecting") != std::string::npos) << "command " << i;
    EXPECT_NE(std::string::npos, output.find("JSuscriber::processCommand"));
  }
  const auto commands = handler.waitForCommands(expected);
  EXPECT_EQ("run first", commands[0].text);
  EXPECT_TRUE(commands[0].onWorker);
}

}  // namespace
