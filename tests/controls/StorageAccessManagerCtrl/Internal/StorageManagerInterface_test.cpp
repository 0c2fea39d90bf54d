/*
 * Runs StorageManagerInterface over a socket against a peer that answers a request line with
 * whatever reply the test has set, and checks both the text that goes out and what is made of the
 * text that comes back. A call travels from the interface through the client to the peer, which
 * records the line; the reply returns as an answer object that static helpers then read for
 * objects or a remote error. The reply is shared between the test and the peer's callback, so a
 * test sets it before the call it is meant for. Errors arrive as thrown JError pointers, which the
 * catching test deletes.
 */
#include "controls/StorageAccessManagerCtrl/Internal/StorageManagerInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/jrpc_set.h"
#include "tests/kvapi/kvutils/jrpc/RPCTest.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr int32_t kTimeoutMs = 2000;
// Both times show up in the expected request lines as these same integers, so changing one means
// changing the lines of the table as well.
const JTime kStart(13000000000000000);
const JTime kEnd(13000000099000000);

// A query object with two members, as the criteria of a search travel.
class Criteria : public JRPCObject {
 public:
  // The type name given here becomes the first part of the member keys: an object of this type
  // written under the name N travels as StorageQuery_N__MinFPS.
  Criteria() : JRPCObject("StorageQuery") {}
  void serialise(JRPCSerialisation& s) const override {
    s.writeInt32("MinFPS", minFps);
    s.writeStdString("SourceName", source);
  }
  // The keys must match those of serialise, since members are found by name in the received text.
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readInt32("MinFPS", minFps, true);
    d.readStdString("SourceName", source, true);
  }
  int32_t minFps = 0;
  std::string source;
};

// A fake storage manager: the reply of each request line is chosen by the test, and every
// line is recorded.
class StorageManagerInterfaceTest : public SocketTest {
 protected:
  // The order matters: the client needs the port of a peer that already exists, and the interface
  // is built on the client.
  void SetUp() override {
    SocketTest::SetUp();
    // The reply is looked up when a request is handled, not when the peer is created, so one peer
    // can serve several different replies within a test.
    manager = std::make_unique<LinePeer>([this](const std::string&) {
      std::lock_guard guard(replyMutex);
      return std::optional<std::string>(reply);
    });
    client = std::make_unique<RecordingClient>(manager->port(), false, true, 0, 0, nullptr);
    storage = std::make_unique<StorageManagerInterface>(*client, kTimeoutMs);
  }
  // Releases in the reverse order of SetUp, so the interface goes before the client it was given
  // and the client goes before its peer.
  void TearDown() override {
    storage.reset();
    client.reset();
    manager.reset();
    SocketTest::TearDown();
  }
  // Takes effect for requests handled from now on and stays in force until the next call; a reply
  // is not used up by being sent.
  void answerWith(std::string text) {
    std::lock_guard guard(replyMutex);
    reply = std::move(text);
  }

  // Guards reply, which the test writes and the peer's callback reads.
  std::mutex replyMutex;
  // A success without parameters, enough for calls whose answer the test does not look at.
  std::string reply = "OK ";
  std::unique_ptr<LinePeer> manager;
  std::unique_ptr<RecordingClient> client;
  std::unique_ptr<StorageManagerInterface> storage;
};

}  // namespace

// Pins the parameter names and their order for the calls whose answers need no content. Interval
// calls take and send the end before the start, so swapped arguments would show up here as swapped
// times.
TEST_F(StorageManagerInterfaceTest, EveryRequestCarriesItsParametersInOrder) {
  using S = StorageManagerInterface;
  const struct {
    std::function<void(S&)> call;
    // The line as the peer receives it, with quotes and backslashes escaped: the path d:\backup is
    // sent with its backslash doubled.
    const char* line;
  } cases[] = {
      {[](S& s) { s.getAlarmNames(); }, "rpc_getAlarmNames()"},
      {[](S& s) { s.getSourceMap(); }, "rpc_getSourceMap()"},
      {[](S& s) { s.getProtectedLog(25, "cam 1"); }, "rpc_getProtectedLog(Fps=25, SourceName=\"cam 1\")"},
      {[](S& s) { s.getAlarmLog(0, "mic"); }, "rpc_getAlarmLog(Fps=0, SourceName=\"mic\")"},
      {[](S& s) { s.protect("why", JTime(0), JTime(0), kEnd, kStart, 5, "cam"); },
       "rpc_protect(Details=\"why\", TsValidEnd=0, TsValidStart=0, TsProtectedEnd=13000000099000000, "
       "TsProtectedStart=13000000000000000, Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.unprotect(kEnd, kStart, 5, "cam"); },
       "rpc_unprotect(TsProtectedEnd=13000000099000000, TsProtectedStart=13000000000000000, Fps=5, "
       "SourceName=\"cam\")"},
      {[](S& s) { s.alarm(kEnd, kStart, JTime(13000000050000000), "door", 5, "cam"); },
       "rpc_alarm(TsAlarmEnd=13000000099000000, TsAlarmStart=13000000000000000, TsAlarmIncident=13000000050000000, "
       "AlarmName=\"door\", Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.removeAlarmByInterval(kEnd, kStart, "door", 5, "cam"); },
       "rpc_removeAlarmByInterval(TsAlarmEnd=13000000099000000, TsAlarmStart=13000000000000000, "
       "AlarmName=\"door\", Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.removeAlarmByDate(JTime(13000000050000000), "door", 5, "cam"); },
       "rpc_removeAlarmByDate(TsAlarmIncident=13000000050000000, AlarmName=\"door\", Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.erase(kEnd, kStart, 5, "cam"); },
       "rpc_erase(TsEraseEnd=13000000099000000, TsEraseStart=13000000000000000, Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.addFile("1/2/2006 3:04:05.6", "door", "cam", "disk1", "f.asf"); },
       "rpc_addFile(StartDate=\"1/2/2006 3:04:05.6\", AlarmName=\"door\", SourceName=\"cam\", "
       "DiskSpaceName=\"disk1\", FileName=\"f.asf\")"},
      {[](S& s) { s.localCopy("d:\\backup", kEnd, kStart, 5, "cam"); },
       "rpc_localCopy(BackupPath=\"d:\\\\backup\", TsBackupEndDate=13000000099000000, "
       "TsBackupStartDate=13000000000000000, Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.getVideoSoundInfo(0, "mic"); }, "rpc_getVideoSoundInfo(Fps=0, SourceName=\"mic\")"},
      {[](S& s) { s.remoteCopy(40001, kEnd, kStart, 5, "cam"); },
       "rpc_remoteCopy(BackupPort=40001, TsBackupEndDate=13000000099000000, TsBackupStartDate=13000000000000000, "
       "Fps=5, SourceName=\"cam\")"},
      {[](S& s) { s.closeArchiveServer("cam", 5, 40002); },
       "rpc_closeArchiveServer(sourceName=\"cam\", fps=5, port=40002)"},
      {[](S& s) { s.clearArchiveServers(); }, "rpc_clearArchiveServers()"},
      {[](S& s) { s.deleteArchiveServer(5, "cam"); }, "rpc_deleteArchiveServer(fps=5, sourceName=\"cam\")"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    c.call(*storage);
    expected.push_back(c.line);
  }
  // Comparing the whole list at the end also catches an extra, missing or reordered request, which
  // a check per call could miss.
  EXPECT_EQ(expected, manager->lines());
}

TEST_F(StorageManagerInterfaceTest, QueryObjectsTravelBothWays) {
  Criteria criteria;
  criteria.minFps = 12;
  criteria.source = "cam*";
  // The keys join the type name, the object name and the member, so the reply must carry the type
  // StorageQuery of Criteria together with the object name that readObject asks for below.
  answerWith("OK StorageQuery_StorageSearchResultSet__MinFPS=3, StorageQuery_StorageSearchResultSet__SourceName=\"x\"");
  const StorageManagerInterface::Answer answer = storage->dbQuery(criteria);
  EXPECT_EQ((std::vector<std::string>{"rpc_dbQuery(StorageQuery_StorageQuery__MinFPS=12, "
                                      "StorageQuery_StorageQuery__SourceName=\"cam*\")"}),
            manager->lines());
  Criteria result;
  // Only the object name is passed; the type part of the key comes from the object being filled.
  ASSERT_TRUE(StorageManagerInterface::readObject(*answer, "StorageSearchResultSet", result));
  EXPECT_EQ(3, result.minFps);
  EXPECT_EQ("x", result.source);

  answerWith(
      "OK jrpc_set_AlarmNamesSet__size=2, jrpc_set_AlarmNamesSet__set0=\"door\", "
      "jrpc_set_AlarmNamesSet__set1=\"window\"");
  // A set travels as a size and numbered elements: size=2 is followed by set0 and set1.
  const StorageManagerInterface::Answer names = storage->getAlarmNames();
  jrpc_set<std::string> set;
  ASSERT_TRUE(StorageManagerInterface::readObject(*names, "AlarmNamesSet", set));
  EXPECT_EQ((std::set<std::string>{"door", "window"}), static_cast<const std::set<std::string>&>(set));

  ScopedLogCapture capture(0xFFFFFFFFu, "%c: %m");
  // The size promises two elements but only set0 is there. Reading must report false and log the
  // exception instead of letting it reach the caller.
  answerWith("OK jrpc_set_AlarmNamesSet__size=2, jrpc_set_AlarmNamesSet__set0=\"door\"");
  const StorageManagerInterface::Answer damaged = storage->getAlarmNames();
  EXPECT_FALSE(StorageManagerInterface::readObject(*damaged, "AlarmNamesSet", set));
  EXPECT_FALSE(capture->linesContaining("Exception CATCH").empty());
}

// An answer can be a success on the wire and still carry an Error parameter. Text, integer and
// boolean values are turned into text, so Error=5 gives "5"; a missing Error or a binary value
// counts as no error.
TEST_F(StorageManagerInterfaceTest, RemoteErrorsAreReadFromTheAnswer) {
  const struct {
    const char* answer;
    bool isError;
    const char* text;
  } cases[] = {
      {"OK Error=\"Disk full\"", true, "Disk full"},
      {"OK Error=5", true, "5"},
      {"OK Error=true", true, "true"},
      {"OK ", false, ""},
      {"OK Error=[00ff]", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answerWith(c.answer);
    ScopedLogCapture capture(0xFFFFFFFFu, "%c: %m");
    const StorageManagerInterface::Answer answer = storage->erase(kEnd, kStart, 5, "cam");
    // Starts empty, so the rows without an error also show that nothing was written to it.
    std::string text;
    EXPECT_EQ(c.isError, StorageManagerInterface::remoteError(*answer, text));
    EXPECT_EQ(c.text, text);
    // The bracket occurs only in the row with the binary value, the one row where a failed
    // conversion must be logged. The absent Error of "OK " must stay silent.
    const bool binary = std::string(c.answer).find('[') != std::string::npos;
    EXPECT_EQ(binary, !capture->linesContaining("Exception CATCH").empty());
  }
}

// A port of 0 is handed back like any other number, while an answer without a result parameter
// throws.
TEST_F(StorageManagerInterfaceTest, CreateArchiveServerReturnsTheNewPort) {
  answerWith("OK result=40123");
  EXPECT_EQ(40123, storage->createArchiveServer("cam 2", 25));
  answerWith("OK result=0");
  EXPECT_EQ(0, storage->createArchiveServer("cam 2", 25));
  // Checked before the third call below, because the peer keeps adding to its list and would then
  // hold three lines.
  EXPECT_EQ((std::vector<std::string>(2, "rpc_createArchiveServer(sourceName=\"cam 2\", fps=25)")), manager->lines());

  answerWith("OK other=1");
  // Stays null if nothing is thrown, and a dynamic_cast of null gives null, so a missing exception
  // fails the check as a wrong type does.
  JError* thrown = nullptr;
  try {
    storage->createArchiveServer("cam 2", 25);
  } catch (JError* error) {
    thrown = error;
  }
  EXPECT_NE(nullptr, dynamic_cast<JRPCMissingParameterError*>(thrown));
  delete thrown;
}

TEST_F(StorageManagerInterfaceTest, FailedAnswersAndLostLinksAreThrown) {
  answerWith("FAILED unknown function");
  JError* failed = nullptr;
  try {
    storage->getSourceMap();
  } catch (JError* error) {
    failed = error;
  }
  // A FAILED answer must surface as a JTextError, unlike the remote errors above, which leave the
  // call itself successful.
  EXPECT_NE(nullptr, dynamic_cast<JTextError*>(failed));
  delete failed;

  // The manager goes away: the next call fails instead of waiting for an answer.
  answerWith("OK ");
  // Destroys the peer in mid-test; the reset in TearDown then finds an empty pointer and does
  // nothing.
  manager.reset();
  JError* lost = nullptr;
  try {
    storage->getSourceMap();
  } catch (JError* error) {
    lost = error;
  }
  // Any JError will do here, as the kind may depend on how the loss is noticed.
  EXPECT_NE(nullptr, lost);
  delete lost;
}

TEST_F(StorageManagerInterfaceTest, AnUnconnectedClientSendsNothing) {
  // A second client aimed at the same peer but without a link. It is declared before the interface
  // built on it and so outlives it.
  JRPCClient idle("127.0.0.1", manager->port(), 2500, 2500, false, false, 0, 0, false, true, nullptr, "idle");
  StorageManagerInterface unlinked(idle, kTimeoutMs);
  JError* thrown = nullptr;
  try {
    unlinked.protect("d", JTime(0), JTime(0), kEnd, kStart, 5, "cam");
  } catch (JError* error) {
    thrown = error;
  }
  EXPECT_NE(nullptr, dynamic_cast<JRPCConnectionLostError*>(thrown));
  delete thrown;
  idle.shutdown();
  // The list is shared with the fixture's own client, so empty means that neither client sent a
  // request.
  EXPECT_TRUE(manager->lines().empty());
}
