// MonitorController_test.cpp - the version-1 protocol client against the fake monitor manager:
// the exact commands, the reply rules, the per-request time-outs, failures and entry parsing.
#include "kvactivexctrl/kvmonitorcontroller/MonitorController.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "tests/kvactivexctrl/kvmonitorcontroller/MonitorPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"

namespace {

// The fixture joins a real MonitorController to a MonitorPeer over loopback TCP. A test stores the
// answer for a command with reply, calls the client, and then compares both the client's result
// and the command text the peer recorded. The stored answers are shared with the peer's serving
// thread and are guarded by repliesMutex. Connecting already sends one command, the card count, so
// an answer for it must be stored before connected is called.
constexpr int kTimeoutMs = 2000;

class MonitorControllerTest : public testing::Test {
 protected:
  // The peer is a member, so it is built before SetUp and destroyed after TearDown. It can outlast
  // this Winsock start because it holds one of its own.
  void SetUp() override { initWinsock(); }
  void TearDown() override { cleanupWinsock(); }

  // Replies by command; commands not listed get the default answer.
  void reply(const std::string& command, const std::string& answer) {
    // The peer's thread looks up answers while the test stores them. A later answer for the same
    // command replaces the earlier one.
    std::lock_guard hold(repliesMutex);
    replies[command] = answer;
  }
  std::mutex repliesMutex;
  std::map<std::string, std::string> replies;
  // Must stay below repliesMutex and replies: the lambda uses both on the serving thread, and
  // members are destroyed in reverse order, so the peer joins that thread before they go.
  MonitorPeer peer{[this](const std::string& command) -> std::optional<std::string> {
    std::lock_guard hold(repliesMutex);
    const auto found = replies.find(command);
    return found != replies.end() ? found->second : MonitorPeer::defaultAnswer(command);
  }};

  // The constructor connects at once, so the peer's list starts with "get_crd_cnt$" ahead of the
  // test's own commands.
  std::unique_ptr<MonitorController> connected() {
    auto client = std::make_unique<MonitorController>("127.0.0.1", peer.port(), kTimeoutMs);
    EXPECT_TRUE(client->isConnected());
    return client;
  }
  // The peer records a command before answering it, so once a request has read its reply, its
  // command is sure to be in the list.
  std::string lastCommand() {
    const auto commands = peer.commands();
    return commands.empty() ? "" : commands.back();
  }
};

// A text handed back by the client, freed at the end of the scope.
struct OwnedText {
  // Starts as null, so value can tell a client that gave no text ("<null>") from one that gave an
  // empty text.
  char* text = nullptr;
  ~OwnedText() { delete[] text; }
  std::string value() const { return text != nullptr ? text : "<null>"; }
};

TEST_F(MonitorControllerTest, RequestsWhileClosedSendNothing) {
  MonitorController client;
  EXPECT_EQ(-1, client.addSource(1, 1, 5, "cam", "host", 7000, -1));
  EXPECT_EQ(-1, client.setSource(1, 1, 5, "cam", "host", 7000, -1));
  EXPECT_EQ(-1, client.setSourceEx(1, 5, "cam", 1, "v", 1, 4, "a", 2, -1));
  EXPECT_EQ(-1, client.resetCard(1, -1));
  EXPECT_EQ(-1, client.saveConfig("a", -1));
  EXPECT_EQ(-1, client.loadConfig("a", -1));
  // 77 and, below, the address of marker are start values no reply could produce. Finding them
  // unchanged shows that a closed client leaves its out parameters alone.
  int32_t count = 77;
  client.getCardsCount(&count, -1);
  EXPECT_EQ(77, count);
  char marker = 0;
  char* list = &marker;
  client.getSourcesList(&list, 1, -1);
  EXPECT_EQ(&marker, list);
  client.listScripts(&list, -1);
  EXPECT_EQ(&marker, list);
  client.ping(-1);
  client.setOsd(1, 0, 0, 1, 2, 3, 4, 5, 6, "t", -1);
  client.getOsd(1, -1);
  client.resetCardAndSetOsd(1, "t", -1);
  EXPECT_FALSE(client.isConnected());
  // Not even a connection was opened, so no request tries to connect by itself.
  EXPECT_EQ(0, peer.connections());
}

TEST_F(MonitorControllerTest, ConnectCachesTheCardCount) {
  reply("get_crd_cnt$", "res:3$");
  auto client = connected();
  // The address leads to the client's cached count, which connecting has filled from "res:3$".
  EXPECT_EQ(3, *client->cardsCountAddress());
  int32_t count = 0;
  client->getCardsCount(&count, -1);
  EXPECT_EQ(3, count);
  EXPECT_EQ(std::vector<std::string>{"get_crd_cnt$"}, peer.commands()) << "a cached count is not asked again";

  client->close();
  // Closing puts the cache back to -1, so a count from an old connection is not taken for a
  // current one.
  EXPECT_EQ(-1, *client->cardsCountAddress());
  EXPECT_EQ(nullptr, client->getSocket());
}

TEST_F(MonitorControllerTest, ACountOfZeroIsAskedAgain) {
  reply("get_crd_cnt$", "res:0$");
  auto client = connected();
  EXPECT_EQ(0, *client->cardsCountAddress());
  // -5 differs from the expected 0, so the check proves that the count was written. The two
  // commands are the one sent on connecting and the one sent by this call, as a cached 0 does not
  // count as known.
  int32_t count = -5;
  client->getCardsCount(&count, -1);
  EXPECT_EQ(0, count);
  EXPECT_EQ(2u, peer.commands().size());
}

TEST_F(MonitorControllerTest, CommandsAndNumberedReplies) {
  auto client = connected();
  const struct {
    const char* name;
    std::function<int()> call;
    const char* command;
    const char* reply;
    int expected;
  } cases[] = {
      {"set source", [&] { return client->setSource(2, 3, 5, "cam", "host", 7000, -1); }, "svc:3:*:5:cam://host:7000$",
       "id:12$", 12},
      {"set source negative", [&] { return client->setSource(2, 3, 5, "cam", "host", 7000, -1); },
       "svc:3:*:5:cam://host:7000$", "id:-4$", -1},
      {"set source other reply", [&] { return client->setSource(5, 1, 5, "c", "h", 1, -1); }, "svu:1:*:5:c://h:1$",
       "what$", -1},
      {"set source with audio", [&] { return client->setSourceEx(2, 5, "cam", 1, "vs", 7000, 4, "as", 7002, -1); },
       "udp:2:*:5:cam://vs:7000,ipm://as:7002$", "id:3$", 3},
      {"add source", [&] { return client->addSource(4, 1, 9, "n", "s", 5, -1); }, "ipm:1:+:9:n://s:5$", "id:-2$", -2},
      {"reset card", [&] { return client->resetCard(2, -1); }, "rst:2$", "res:-1$", -1},
      {"reset card ok", [&] { return client->resetCard(2, -1); }, "rst:2$", "res:1$", 1},
      {"save, no path", [&] { return client->saveConfig("wall", -1); }, "save:wall$", "file:$", -1},
      {"save, path", [&] { return client->saveConfig("wall", -1); }, "save:wall$", "file:/x/wall$", 1},
      {"save, other", [&] { return client->saveConfig("wall", -1); }, "save:wall$", "saved$", 1},
      {"save, no terminator", [&] { return client->saveConfig("wall", -1); }, "save:wall$", "file:/x", -1},
      {"load, no path", [&] { return client->loadConfig("w", -1); }, "load:w$", "file:$", -1},
      {"load, path", [&] { return client->loadConfig("w", -1); }, "load:w$", "file:w$", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew for each row because rows share commands: "save:wall$" occurs four times, and
    // only the reply decides between 1 and -1.
    reply(c.command, c.reply);
    EXPECT_EQ(c.expected, c.call());
    EXPECT_EQ(c.command, lastCommand());
  }
}

TEST_F(MonitorControllerTest, CommandsWithoutResult) {
  auto client = connected();
  // The peer answers these with its default "ok$". The on-screen text goes into the command
  // unchanged, even with a ':' inside, as "a:b" shows. A reset with a text uses the same "rst"
  // word as a plain reset, with the text added after the card.
  const struct {
    std::function<void()> call;
    const char* command;
  } cases[] = {
      {[&] { client->ping(-1); }, "ping?$"},
      {[&] { client->setOsd(1, 10, 20, 235, 128, 128, 16, 128, 128, "a:b", -1); },
       "set_osd:1:10,20:235,128,128:16,128,128:a:b$"},
      {[&] { client->getOsd(3, -1); }, "get_osd:3$"},
      {[&] { client->resetCardAndSetOsd(2, "hello", -1); }, "rst:2:hello$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    c.call();
    EXPECT_EQ(c.command, lastCommand());
  }
}

TEST_F(MonitorControllerTest, SourceAndConfigurationLists) {
  auto client = connected();
  // The two lists treat "-1$" differently: for sources it means no list and gives null, for
  // configurations it is returned as the text "-1". A bare "$" gives null for both. The '$' is
  // dropped from the result, and a source list that arrives without one is still accepted.
  const struct {
    bool sources;
    const char* reply;
    const char* expected;
  } cases[] = {
      {true, "$", "<null>"},
      {true, "-1$", "<null>"},
      {true, "udp:1:*:5:a://h:1|svc:1:*:5:b://g:2$", "udp:1:*:5:a://h:1|svc:1:*:5:b://g:2"},
      {true, "udp:1:*:5:a://h:1", "udp:1:*:5:a://h:1"},
      {false, "$", "<null>"},
      {false, "-1$", "-1"},
      {false, "day|night$", "day|night"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // A new holder for each row, so every text is freed and no row sees the result of the one
    // before.
    OwnedText list;
    if (c.sources) {
      reply("get_src_lst:2$", c.reply);
      client->getSourcesList(&list.text, 2, -1);
      EXPECT_EQ("get_src_lst:2$", lastCommand());
    } else {
      reply("list_scripts$", c.reply);
      client->listScripts(&list.text, -1);
      EXPECT_EQ("list_scripts$", lastCommand());
    }
    EXPECT_EQ(c.expected, list.value());
  }
}

TEST_F(MonitorControllerTest, ASourceListIsCutAt255Characters) {
  // 300 characters and the terminator are sent; the client keeps the first 255 and raises no
  // error.
  reply("get_src_lst:1$", std::string(300, 'x') + "$");
  auto client = connected();
  OwnedText list;
  client->getSourcesList(&list.text, 1, -1);
  EXPECT_EQ(std::string(255, 'x'), list.value());
}

TEST_F(MonitorControllerTest, TimeOutsHoldForOneRequestOnly) {
  reply("ping?$", "");  // written as nothing: the read times out
  auto client = connected();
  // The reference belongs to the client's open connection and is valid only while the client is
  // not closed.
  const JTCPSocket& socket = *client->getSocket();
  EXPECT_EQ(kTimeoutMs, socket.getReadTimeout());

  // The 300 ms apply during this call only; both socket time-outs are back at 2000 when it
  // returns.
  client->resetCard(1, 300);
  EXPECT_EQ(kTimeoutMs, socket.getReadTimeout());
  EXPECT_EQ(kTimeoutMs, socket.getWriteTimeout());

  // The ping gets no bytes back and fails after 100 ms, so the old time-outs must also be restored
  // on the path that leaves by an exception.
  EXPECT_NE("", thrownText([&] { client->ping(100); }));
  EXPECT_EQ(kTimeoutMs, socket.getReadTimeout()) << "restored after a readn failure";
  EXPECT_EQ(kTimeoutMs, socket.getWriteTimeout());
}

TEST_F(MonitorControllerTest, AReadThatEndsThrowsReadnAndStaysConnected) {
  // The peer closes the connection instead of answering, so the client's read ends without a
  // reply.
  reply("rst:1$", MonitorPeer::kDropConnection);
  auto client = connected();
  JSysError* failure = nullptr;
  try {
    client->resetCard(1, 500);
  } catch (JSysError* error) {
    // The error is a heap object thrown by pointer. It is kept for the checks after the handler
    // and deleted there.
    failure = error;
  }
  ASSERT_NE(nullptr, failure);
  EXPECT_STREQ("readn", failure->function);
  // The mark is set in the code of a socket error; mapMonitorSocketError relies on it to recognise
  // one.
  EXPECT_EQ(kSocketErrorMark, failure->code & kSocketErrorMark);
  delete failure;
  EXPECT_TRUE(client->isConnected()) << "the owner decides what a failure means";
}

TEST_F(MonitorControllerTest, RefusedRequestsSendNothing) {
  auto client = connected();
  // Each call has one bad argument: protocol 3 for addSource, a name of 600 characters, protocol 6
  // for setSource, and audio protocol 0 for setSourceEx. The error is thrown before anything is
  // written, so the connection stays usable.
  EXPECT_EQ("invalid params", thrownText([&] { client->addSource(3, 1, 5, "n", "s", 1, -1); }));
  EXPECT_EQ("invalid params", thrownText([&] { client->saveConfig(std::string(600, 'n').c_str(), -1); }));
  EXPECT_EQ("invalid params", thrownText([&] { client->setSource(6, 1, 5, "n", "s", 1, -1); }));
  EXPECT_EQ("invalid params", thrownText([&] { client->setSourceEx(1, 5, "n", 1, "v", 1, 0, "a", 2, -1); }));
  EXPECT_EQ(1u, peer.commands().size()) << "only the card count was sent";
}

TEST_F(MonitorControllerTest, AFailedConnectLogsOnceAndLeavesTheClientClosed) {
  // A short-lived peer supplies a port number that was just free. Once the peer is gone nothing
  // listens there, so the connect fails.
  uint16_t closedPort = 0;
  {
    MonitorPeer gone;
    closedPort = gone.port();
  }
  ScopedLogCapture log{0xFFFFFFFFu, "%m %c"};
  MonitorController client;
  EXPECT_NE("", thrownText([&] { client.connect("127.0.0.1", closedPort, 1000); }));
  EXPECT_FALSE(client.isConnected());
  EXPECT_EQ(nullptr, client.getSocket());
  EXPECT_EQ(-1, *client.cardsCountAddress());
  // Other layers may log catches of their own, so only lines from MonitorController files at level
  // 10 are counted.
  int catches = 0;
  for (const auto& line : log->linesContaining("Exception CATCH"))
    if (line.file.find("MonitorController") != std::string::npos && line.level == 10) ++catches;
  EXPECT_EQ(1, catches);
}

// The parser is a static method and needs neither a connection nor the fixture.
TEST(MonitorControllerEntry, ParsesSourceEntries) {
  // Numbers may follow a blank (" 3" gives 3), a card that is not a number gives 0, and parts
  // after the port are ignored. The leading word is matched in lower case only, so "UDP" and the
  // unknown "tcp" leave the protocol at its start value 99.
  const struct {
    const char* entry;
    int protocol, card, time;
    const char *name, *server;
    int port;
  } cases[] = {
      {"svc:2:*:10:cam://srv:7000", 2, 2, 10, "cam", "srv", 7000},
      {"udp:1:*:5:a://h:1", 1, 1, 5, "a", "h", 1},
      {"ipm: 3:*:-4:a://h:9:extra", 4, 3, -4, "a", "h", 9},
      {"pvc:1:*:5:a://h:1", 3, 1, 5, "a", "h", 1},
      {"svu:1:*:5:a://h:1", 5, 1, 5, "a", "h", 1},
      {"UDP:1:*:5:a://h:1", 99, 1, 5, "a", "h", 1},
      {"tcp:x:*:5:a://h:1", 99, 0, 5, "a", "h", 1},
      {"udp:7", 1, 7, -9, "<none>", "<none>", -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Start values that show which outputs were written. "udp:7" ends after the card, so protocol
    // and card become 1 and 7 while time and port stay -9 and both texts stay null.
    int protocol = 99, card = -9, time = -9, port = -9;
    OwnedText name, server;
    MonitorController::parseSourceEntry(c.entry, &protocol, &card, &time, &name.text, &server.text, &port);
    EXPECT_EQ(c.protocol, protocol);
    EXPECT_EQ(c.card, card);
    EXPECT_EQ(c.time, time);
    EXPECT_EQ(c.name, name.text != nullptr ? name.value() : "<none>");
    EXPECT_EQ(c.server, server.text != nullptr ? server.value() : "<none>");
    EXPECT_EQ(c.port, port);
  }
}

}  // namespace
