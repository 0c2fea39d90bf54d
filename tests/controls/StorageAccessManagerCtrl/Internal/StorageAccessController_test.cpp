// Tests of StorageAccessController against a fake storage manager on loopback: the exact request
// of every operation, date and interval checks, the failure texts of the last-error list, the
// criteria of a search, and the walk of stored results by QueryId.
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/AlarmLog.h"
#include "kvapi/kvarchiveutils/ProtectedLog.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"
#include "kvapi/kvutils/jrpc/jrpc_set.h"
#include "platform/kernel/pointerkeys.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedControllerTest.h"

namespace {

using C = StorageAccessController;

// The start names its zone and the end does not, and both are read as UTC. They lie 3355 seconds
// apart, well within the three days allowed for a copy.
const char kStart[] = "01/02/2006 03:04:05.000006UTC";  // 12780644645000006
const char kEnd[] = "1/2/2006 4:00:00.0";               // 12780648000000000
// The digits after the point are a plain count of microseconds, not a decimal fraction: ".5" adds
// 5 microseconds and not half a second. The incident is therefore one microsecond before the
// start.
const char kIncident[] = "01/02/2006 03:04:05.5";       // 12780644645000005

// The answer "OK " + `object` written under `member`.
std::string answerOf(const char* member, const JRPCObject& object) {
  // Builds the answer with the same serialisation classes as the product code, so the tests need
  // not spell out the member names. If nothing was written there is no variable list, and the
  // answer is a bare "OK ".
  JRPCSerialisation s;
  s.writeObject(member, object);
  std::string text;
  if (s.linkVar()) s.linkVar()->toString(text);
  return "OK " + text;
}

// One row for each operation that takes dates and returns 0 or -1. The tests run the whole table,
// so a row added here is also checked without a link, with bad dates, with failed calls and with
// remote errors.
struct Action {
  const char* name;
  std::function<int32_t(C&, const char* date)> call;  // `date` replaces the operation's first date
  const char* request;
  const char* prefix;  // of its failure texts
};

// Each request lists its parameters in the reverse order of the call's arguments. In "protect" the
// texts "x" and "y" are no dates, yet the request goes out with 0 for both ends of the validity.
// In "alarm" the incident is fixed and the date under test is the start of the interval. The
// backslash of the localCopy path is doubled on the line.
const std::vector<Action>& actions() {
  static const std::vector<Action> list = {
      {"protect", [](C& c, const char* d) { return c.protect("cam 1", 25, d, kEnd, "x", "y", "why"); },
       "rpc_protect(Details=\"why\", TsValidEnd=0, TsValidStart=0, TsProtectedEnd=12780648000000000, "
       "TsProtectedStart=12780644645000006, Fps=25, SourceName=\"cam 1\")",
       "Protect Failed"},
      {"unprotect", [](C& c, const char* d) { return c.unprotect("cam 1", 25, d, kEnd); },
       "rpc_unprotect(TsProtectedEnd=12780648000000000, TsProtectedStart=12780644645000006, Fps=25, "
       "SourceName=\"cam 1\")",
       "Unprotect Failed"},
      {"alarm", [](C& c, const char* d) { return c.alarm("cam 1", 25, "door", kIncident, d, kEnd); },
       "rpc_alarm(TsAlarmEnd=12780648000000000, TsAlarmStart=12780644645000006, TsAlarmIncident=12780644645000005, "
       "AlarmName=\"door\", Fps=25, SourceName=\"cam 1\")",
       "Alarm Failed"},
      {"removeAlarmByInterval",
       [](C& c, const char* d) { return c.removeAlarmByInterval("cam 1", 25, "door", d, kEnd); },
       "rpc_removeAlarmByInterval(TsAlarmEnd=12780648000000000, TsAlarmStart=12780644645000006, "
       "AlarmName=\"door\", Fps=25, SourceName=\"cam 1\")",
       "RemoveAlarmByInterval Failed"},
      {"removeAlarmByDate", [](C& c, const char* d) { return c.removeAlarmByDate("cam 1", 25, "door", d); },
       "rpc_removeAlarmByDate(TsAlarmIncident=12780644645000006, AlarmName=\"door\", Fps=25, SourceName=\"cam 1\")",
       "RemoveAlarmByDate Failed"},
      {"erase", [](C& c, const char* d) { return c.erase("cam 1", 25, d, kEnd); },
       "rpc_erase(TsEraseEnd=12780648000000000, TsEraseStart=12780644645000006, Fps=25, SourceName=\"cam 1\")",
       "Erase Failed"},
      {"localCopy", [](C& c, const char* d) { return c.localCopy("cam 1", 25, "d:\\b", d, kEnd); },
       "rpc_localCopy(BackupPath=\"d:\\\\b\", TsBackupEndDate=12780648000000000, "
       "TsBackupStartDate=12780644645000006, Fps=25, SourceName=\"cam 1\")",
       "Local Backup Failed"},
  };
  return list;
}

// Queries return a QueryId, so their failure value is 0 and not the -1 of the actions; that is why
// they have a table of their own.
struct Query {
  const char* name;
  std::function<int32_t(C&)> call;
  const char* request;
  const char* prefix;
};

const std::vector<Query>& queries() {
  static const std::vector<Query> list = {
      {"databaseQuery", [](C& c) { return c.databaseQuery(""); }, "rpc_dbQuery(", "Database Query Failed"},
      {"alarmNamesQuery", [](C& c) { return c.alarmNamesQuery(); }, "rpc_getAlarmNames()", "Get Alarm Names Failed"},
      {"sourcesQuery", [](C& c) { return c.sourcesQuery(); }, "rpc_getSourceMap()", "Get Sources Failed"},
      {"protectedLogQuery", [](C& c) { return c.protectedLogQuery("cam", 5); },
       "rpc_getProtectedLog(Fps=5, SourceName=\"cam\")", "Get Protected Log Failed"},
      {"alarmLogQuery", [](C& c) { return c.alarmLogQuery("cam", 5); }, "rpc_getAlarmLog(Fps=5, SourceName=\"cam\")",
       "Get Alarm Log Failed"},
  };
  return list;
}

// Adds helpers to the scripted fixture: answerWith() sets the answer that the service gives to
// each later request until it is replaced, and lastRequest() and lastErrors() read back what the
// controller sent and recorded.
class StorageAccessControllerTest : public ScriptedControllerTest<C> {
 protected:
  void answerWith(std::string text) { service->answerWith(std::move(text)); }
  // The parameters of the last request line.
  JParams lastRequest() {
    const std::vector<std::string> lines = service->peer.lines();
    JParams params;
    // Without a request the parameters stay empty, so a lookup in them fails instead of reading a
    // line that is not there.
    if (lines.empty()) return params;
    const std::string& line = lines.back();
    params.parse(line.substr(line.find('(') + 1).c_str());
    return params;
  }
  // Every text of the last-error list, newest first, emptying it.
  std::vector<std::string> lastErrors() {
    std::vector<std::string> texts;
    // Each call removes the text it returns, so the loop ends when the list is used up. An empty
    // text recorded among the others would end it early.
    for (std::string text = controller->getLastError(); !text.empty(); text = controller->getLastError())
      texts.push_back(text);
    return texts;
  }
};

}  // namespace

// Runs without connect(), so each call has to fail before it writes to the link.
TEST_F(StorageAccessControllerTest, WithoutALinkNothingIsSentAndTheReasonIsRecorded) {
  for (const Action& action : actions()) {
    SCOPED_TRACE(action.name);
    EXPECT_EQ(-1, action.call(*controller, kStart));
    EXPECT_EQ(std::string(action.prefix) + ": Not connected to Manager", controller->getLastError());
  }
  // addFile stands apart from the table because its date is sent as plain text and is not checked.
  EXPECT_EQ(-1, controller->addFile("f", "d", "s", "a", "x"));
  EXPECT_EQ("Add File Failed: Not connected to Manager", controller->getLastError());
  for (const Query& query : queries()) {
    SCOPED_TRACE(query.name);
    EXPECT_EQ(0, query.call(*controller));
    EXPECT_EQ(std::string(query.prefix) + ": Not connected to Manager", controller->getLastError());
  }
  EXPECT_EQ(-1, controller->remoteCopy("cam", 0, "/tmp/x.mp3", kStart, kEnd));
  EXPECT_EQ("Remote Backup Failed: Not connected to Manager", controller->getLastError());
  // The archive server calls fail with -1 but record no reason, which the empty last error below
  // confirms.
  EXPECT_EQ(-1, controller->clearArchiveServers());
  EXPECT_EQ(-1, controller->createArchiveServer(25, "cam"));
  EXPECT_EQ("", controller->getLastError());
  EXPECT_TRUE(service->peer.lines().empty());
}

TEST_F(StorageAccessControllerTest, EachActionSendsItsRequestWithDatesAsTimeCounts) {
  connect();
  std::vector<std::string> expected;
  for (const Action& action : actions()) {
    SCOPED_TRACE(action.name);
    EXPECT_EQ(0, action.call(*controller, kStart));
    expected.push_back(action.request);
  }
  // The text "not a date" passes through unchanged, in contrast to the table's operations, which
  // turn their dates into time counts.
  EXPECT_EQ(0, controller->addFile("f.asf", "disk1", "cam", "door", "not a date"));
  expected.push_back(
      "rpc_addFile(StartDate=\"not a date\", AlarmName=\"door\", SourceName=\"cam\", DiskSpaceName=\"disk1\", "
      "FileName=\"f.asf\")");
  // Comparing the whole list also shows that no operation sent more than one request and that they
  // went out in order.
  EXPECT_EQ(expected, service->peer.lines());
  EXPECT_EQ("", controller->getLastError());
}

TEST_F(StorageAccessControllerTest, DateTextsAreCheckedBeforeAnythingIsSent) {
  connect();
  // The fraction is required, so a time ending in whole seconds is refused. The upper limit is the
  // last second of a signed 32-bit count from 1970, 2147483647, which is 03:14:07 on 19 January
  // 2038: its last microsecond passes and the next second does not. Month 13 shows that the month
  // comes first.
  const struct {
    const char* date;
    bool accepted;
  } dates[] = {
      {"1/2/2006 3:04:05.6", true},
      {"01/19/2038 03:14:07.999999", true},
      {"01/02/2006 03:04:05", false},
      {"01/19/2038 03:14:08.000000", false},
      {"13/02/2006 03:04:05.0", false},
      {"", false},
      {nullptr, false},
  };
  for (const Action& action : actions())
    for (const auto& d : dates) {
      SCOPED_TRACE(std::string(action.name) + " " + (d.date ? d.date : "null"));
      const size_t sent = service->peer.lines().size();
      // A start in 2038 would be an inverted copy interval; the check of dates comes first.
      const bool copy = std::string(action.name) == "localCopy";
      const int32_t result = action.call(*controller, d.date);
      // The 2038 start of localCopy lies after kEnd and enters neither branch. The error it
      // records stays in the list, but newer ones are read before it, so later comparisons are not
      // disturbed.
      if (d.accepted && !(copy && std::string(d.date).find("2038") != std::string::npos)) {
        EXPECT_EQ(0, result);
        EXPECT_EQ(sent + 1, service->peer.lines().size());
      } else if (!d.accepted) {
        EXPECT_EQ(-1, result);
        EXPECT_EQ(sent, service->peer.lines().size());
        // The date failure of localCopy has a text of its own, which differs from the prefix of
        // its other failures.
        const std::string prefix = copy ? "Local Backup Failed Failed" : action.prefix;
        EXPECT_EQ(prefix + ": Bad format for Ntp date (see documentation)", controller->getLastError());
      }
    }
  // The last request sent is that of localCopy with the first date, as its 2038 start is refused
  // and later dates do not parse. Its ".6" therefore reads back as 6 microseconds.
  JParams request = lastRequest();
  int64_t start = 0;
  ASSERT_TRUE(request.getInt64("TsBackupStartDate", start, true));
  EXPECT_EQ(12780644645000006, start);
}

TEST_F(StorageAccessControllerTest, CopyIntervalsAreAtMostThreeDays) {
  connect();
  // Three days are 259200000000 microseconds, so the limit itself is still accepted and one
  // microsecond more is not. An end before the start is refused with the same text.
  const struct {
    const char* end;
    int32_t result;
  } cases[] = {
      {"01/05/2006 03:04:05.000006", 0},   // exactly three days
      {"01/05/2006 03:04:05.000007", -1},  // one microsecond more
      {"01/02/2006 03:04:05.000005", -1},  // before the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    const size_t sent = service->peer.lines().size();
    EXPECT_EQ(c.result, controller->localCopy("cam", 25, "b", kStart, c.end));
    EXPECT_EQ(c.result == 0 ? "" : "Local Backup Failed: Interval too large", controller->getLastError());
    EXPECT_EQ(sent + (c.result == 0 ? 1 : 0), service->peer.lines().size());
    // The accepted interval is not tried with remoteCopy, which would go on to ask the manager for
    // a transfer.
    if (c.result == 0) continue;
    EXPECT_EQ(-1, controller->remoteCopy("cam", 25, "b", kStart, c.end));
    EXPECT_EQ("Remote Backup Failed: Interval too large", controller->getLastError());
    // The interval is checked before the first request of a remote copy, so not even the
    // description of the source is asked for.
    EXPECT_EQ(sent, service->peer.lines().size());
  }
}

TEST_F(StorageAccessControllerTest, FailedCallsAndRemoteErrorsAreReported) {
  connect();
  for (const Action& action : actions()) {
    SCOPED_TRACE(action.name);
    // An answer beginning with FAILED makes the call itself fail, so the recorded text is the
    // operation's prefix with ": RPC".
    answerWith("FAILED no such source");
    {
      // The block ends this capture before the next one starts. The format puts the category
      // before the bar, so the first check looks for a line of the category "Exception CATCH".
      ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
      EXPECT_EQ(-1, action.call(*controller, kStart));
      EXPECT_FALSE(capture->linesContaining("Exception CATCH|").empty());
      EXPECT_EQ(1u, capture->linesContaining(std::string(action.prefix) + ": RPC").size());
    }
    EXPECT_EQ(std::string(action.prefix) + ": RPC", controller->getLastError());
    // The call succeeds here, but its answer carries an error. The manager's text goes into the
    // list bare, without the operation's prefix, and only the log line adds words of its own.
    answerWith("OK Error=\"Disk full\"");
    ScopedLogCapture capture(0xFFFFFFFFu, "%m");
    EXPECT_EQ(-1, action.call(*controller, kStart));
    EXPECT_EQ(1u, capture->linesContaining("Remote Manager Error: Disk full\n").size());
    EXPECT_EQ("Disk full", controller->getLastError());
  }
  for (const Query& query : queries()) {
    SCOPED_TRACE(query.name);
    answerWith("FAILED busy");
    EXPECT_EQ(0, query.call(*controller));
    EXPECT_EQ(std::string(query.prefix) + ": RPC", controller->getLastError());
    // An error given as a number is reported too, turned into its text.
    answerWith("OK Error=7");
    EXPECT_EQ(0, query.call(*controller));
    EXPECT_EQ("7", controller->getLastError());
    // A valid answer that lacks the expected object is a failure of its own. The wording between
    // the prefix and "Deserialisation" is left open, so the text is checked in two pieces.
    answerWith("OK nothing=1");
    EXPECT_EQ(0, query.call(*controller));
    const std::string text = controller->getLastError();
    EXPECT_EQ(0u, text.find(query.prefix)) << text;
    EXPECT_NE(std::string::npos, text.find("Deserialisation")) << text;
  }
  // Each failure above was read back once, so an empty list shows that none of them recorded a
  // second entry.
  EXPECT_EQ("", controller->getLastError());
}

TEST_F(StorageAccessControllerTest, TheLastFiveErrorsAreKeptNewestFirst) {
  // Six erasures and one query make seven errors for five places, so the first two erasures drop
  // out and the query comes first.
  for (int n = 0; n < 6; ++n) controller->erase(std::to_string(n).c_str(), n, kStart, kEnd);
  controller->alarmNamesQuery();
  EXPECT_EQ(
      (std::vector<std::string>{"Get Alarm Names Failed: Not connected to Manager",
                                "Erase Failed: Not connected to Manager", "Erase Failed: Not connected to Manager",
                                "Erase Failed: Not connected to Manager", "Erase Failed: Not connected to Manager"}),
      lastErrors());
}

TEST_F(StorageAccessControllerTest, CriteriaTextsFillTheSearch) {
  connect();
  // Without criteria the search is open: rates from 0 to 2147483647, any name as "*", and dates
  // from 0 to -1. Text that cannot be parsed counts as no criteria. An alarm name forces
  // RequireAlarm even when the text says false. Fps gives both rate limits unless MinFps or MaxFps
  // replaces one, so "Fps=25, MinFps=10" means 10 to 25. A rate that is no number is ignored, and
  // so is an unknown file type.
  const struct {
    const char* criteria;
    int64_t type, minFps, maxFps;
    bool requireAlarm, requireProtected;
    const char* alarmName;
    const char* sourceName;
    int64_t start, end;
  } cases[] = {
      {"", 0, 0, 2147483647, false, false, "*", "*", 0, -1},
      {"not a (parameter text", 0, 0, 2147483647, false, false, "*", "*", 0, -1},
      {"AlarmName=\"door\", RequireAlarm=false", 0, 0, 2147483647, true, false, "door", "*", 0, -1},
      {"RequireAlarm=true, RequireProtected=\"on\"", 0, 0, 2147483647, true, true, "*", "*", 0, -1},
      {"FileType=\"video\"", 1, 0, 2147483647, false, false, "*", "*", 0, -1},
      {"FileType=\"METADATA\"", 3, 0, 2147483647, false, false, "*", "*", 0, -1},
      {"FileType=\"Other\"", 0, 0, 2147483647, false, false, "*", "*", 0, -1},
      {"Fps=25, MinFps=10", 0, 10, 25, false, false, "*", "*", 0, -1},
      {"Fps=\"x\", MaxFps=30", 0, 0, 30, false, false, "*", "*", 0, -1},
      {"SourceName=\"cam*\", StartDate=\"01/02/2006 03:04:05.000006UTC\", EndDate=\"1/2/2006 4:00:00.0\"", 0, 0,
       2147483647, false, false, "*", "cam*", 12780644645000006, 12780648000000000},
  };
  // A search that finds nothing is still a success: the empty set is stored and gets a QueryId
  // other than 0.
  const StorageSearchResultSet empty;
  answerWith(answerOf("StorageSearchResultSet", empty));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criteria);
    EXPECT_NE(0, controller->databaseQuery(c.criteria));
    JParams request = lastRequest();
    const auto integer = [&](const char* name) {
      // Starts at -2, which no case expects, so a parameter missing from the request cannot pass
      // as one of the defaults.
      int64_t value = -2;
      request.getInt64(std::string("StorageQuery_StorageQuery__") + name, value, true);
      return value;
    };
    const auto flag = [&](const char* name) {
      bool value = false;
      request.getBool(std::string("StorageQuery_StorageQuery__") + name, value, true);
      return value;
    };
    const auto text = [&](const char* name) {
      std::string value;
      request.getStdString(std::string("StorageQuery_StorageQuery__") + name, value, true);
      return value;
    };
    EXPECT_EQ(c.type, integer("Type"));
    EXPECT_EQ(c.minFps, integer("MinFPS"));
    EXPECT_EQ(c.maxFps, integer("MaxFPS"));
    EXPECT_EQ(c.requireAlarm, flag("RequireAlarm"));
    EXPECT_EQ(c.requireProtected, flag("RequireProtected"));
    EXPECT_EQ(c.alarmName, text("AlarmName"));
    EXPECT_EQ(c.sourceName, text("SourceName"));
    EXPECT_EQ(c.start, integer("StartDate"));
    EXPECT_EQ(c.end, integer("EndDate"));
  }
  const size_t sent = service->peer.lines().size();
  // Dates are the exception to the lenient reading of criteria: a date without a time, or a number
  // in place of a text, stops the search before anything is sent.
  EXPECT_EQ(0, controller->databaseQuery("StartDate=\"01/02/2006\""));
  EXPECT_EQ("Database Query Failed: Bad format for start date (see documentation)", controller->getLastError());
  EXPECT_EQ(0, controller->databaseQuery("EndDate=5"));
  EXPECT_EQ("Database Query Failed: Bad format for end date (see documentation)", controller->getLastError());
  EXPECT_EQ(sent, service->peer.lines().size());
}

TEST_F(StorageAccessControllerTest, SearchResultsAreWalkedItemByItemAndFreedAtTheEnd) {
  connect();
  StorageSearchResultSet set;
  set.push_back(new StorageSearchItem(TimeSpan(JTime(12780644645000006), JTime(12780648000000000)), "cam 1", 25, 1));
  set.push_back(new StorageSearchItem(TimeSpan(JTime(12780648000000000), JTime(12780648000000001)), "mic", 0, 2));
  answerWith(answerOf("StorageSearchResultSet", set));
  const int32_t id = controller->databaseQuery("SourceName=\"*\"");
  ASSERT_NE(0, id);
  // The time-line control finds the set itself from the QueryId.
  const auto* shared = static_cast<StorageSearchResultSet*>(kvkernel::pointerFromKey(static_cast<DWORD>(id)));
  ASSERT_NE(nullptr, shared);
  ASSERT_EQ(2u, shared->size());
  EXPECT_EQ("mic", (*shared)[1]->SourceName);

  EXPECT_EQ(
      "Sourcename=\"cam 1\",FileType=1,Fps=25,StartDate=\"01/02/2006 03:04:05.000006UTC\","
      "EndDate=\"01/02/2006 04:00:00.000000UTC\"",
      controller->getNext(id));
  EXPECT_EQ(
      "Sourcename=\"mic\",FileType=2,Fps=0,StartDate=\"01/02/2006 04:00:00.000000UTC\","
      "EndDate=\"01/02/2006 04:00:00.000001UTC\"",
      controller->getNext(id));
  // The call that finds no further item also frees the result, so "shared" must not be used from
  // here on. The key then leads to nothing, and the number behaves like one that was never given
  // out.
  EXPECT_EQ("", controller->getNext(id));
  EXPECT_EQ(nullptr, kvkernel::pointerFromKey(static_cast<DWORD>(id)));
  EXPECT_EQ("", controller->getNext(id));
  EXPECT_EQ(-1, controller->releaseQuery(id));
}

TEST_F(StorageAccessControllerTest, ListsAndLogsGiveTheirItemTexts) {
  connect();
  jrpc_set<std::string> names;
  names.insert({"door", "", "window"});  // the empty name sorts first and ends the list
  answerWith(answerOf("AlarmNamesSet", names));
  int32_t id = controller->alarmNamesQuery();
  ASSERT_NE(0, id);
  // An empty item text cannot be told from the end of the list. The walk stops at once although
  // two names are left, and the result is freed, so releasing it afterwards gives -1.
  EXPECT_EQ("", controller->getNext(id));
  EXPECT_EQ(-1, controller->releaseQuery(id));

  names.erase("");
  answerWith(answerOf("AlarmNamesSet", names));
  id = controller->alarmNamesQuery();
  EXPECT_EQ("door", controller->getNext(id));
  EXPECT_EQ("window", controller->getNext(id));
  EXPECT_EQ("", controller->getNext(id));

  jrpc_map<std::string, jrpc_vector<int32_t>> sources;
  sources["cam"].assign({25, 12});
  // Creates the source with an empty list of rates. Its text still holds the name, so it does not
  // end the walk.
  sources["mic"];
  answerWith(answerOf("SourceMap", sources));
  id = controller->sourcesQuery();
  EXPECT_EQ("SourceName=\"cam\",Fps=\"25,12\"", controller->getNext(id));
  EXPECT_EQ("SourceName=\"mic\",Fps=\"\"", controller->getNext(id));
  EXPECT_EQ("", controller->getNext(id));

  ProtectedLog protections;
  protections.add(new ProtectedLogRecord(TimeSpan(JTime(12780644645000006), JTime(12780648000000000)),
                                         TimeSpan(JTime(12780644645000006), JTime(12780903845000000)), "trial"),
                  false);
  answerWith(answerOf("ProtectedLog", protections));
  id = controller->protectedLogQuery("cam", 25);
  // The expected text comes from the original record, so the check is that the record survives the
  // trip through the answer, whatever its text form is.
  EXPECT_EQ((*protections.getRecords().begin())->toString(), controller->getNext(id));
  EXPECT_EQ("", controller->getNext(id));

  AlarmLog alarms;
  alarms.add(new AlarmLogRecord(JTime(12780644645000005), "door",
                                TimeSpan(JTime(12780644645000006), JTime(12780648000000000))),
             false);
  answerWith(answerOf("AlarmLog", alarms));
  id = controller->alarmLogQuery("cam", 25);
  // Two queries with the same answer are stored apart under different numbers, so releasing the
  // second must leave the walk of the first where it was.
  const int32_t second = controller->alarmLogQuery("cam", 25);
  EXPECT_NE(id, second);
  EXPECT_EQ((*alarms.getRecords().begin())->toString(), controller->getNext(id));
  EXPECT_EQ(0, controller->releaseQuery(second));
  EXPECT_EQ("", controller->getNext(second));
  EXPECT_EQ("", controller->getNext(id));
}

TEST_F(StorageAccessControllerTest, NumbersThatNameNoStoredResultFindNothing) {
  connect();
  // Written by hand, this shows how a set looks on the line: a size and then one numbered entry
  // for each element, with the names made of the type and the member.
  answerWith("OK jrpc_set_AlarmNamesSet__size=1, jrpc_set_AlarmNamesSet__set0=\"door\"");
  const int32_t id = controller->alarmNamesQuery();
  ASSERT_NE(0, id);
  // A key of another table of the process is no QueryId of this controller.
  int anything = 0;
  const DWORD foreign = kvkernel::keyFromPointer(&anything);
  // Tries the failure value of a query, a negative number, a number near a real one, and a key
  // that is valid in the process but belongs to something else. The last shows that resolving to a
  // pointer is not enough.
  for (const int32_t stale : {0, -1, id + 4, static_cast<int32_t>(foreign)}) {
    SCOPED_TRACE(stale);
    EXPECT_EQ("", controller->getNext(stale));
    EXPECT_EQ(-1, controller->releaseQuery(stale));
  }
  // The key names a local variable, so it is withdrawn before that variable goes out of scope.
  kvkernel::revokePointerKey(foreign);
  // The failed lookups and releases have not touched the stored result: its walk still begins at
  // the first name.
  EXPECT_EQ("door", controller->getNext(id));
}

TEST_F(StorageAccessControllerTest, ArchiveServerBookkeepingReadsTheResult) {
  connect();
  // Creating and deleting hand back the number in "result", while clearing ignores it and returns
  // 0 for an answer that is OK.
  answerWith("OK result=40001");
  EXPECT_EQ(40001, controller->createArchiveServer(25, "cam"));
  EXPECT_EQ(40001, controller->deleteArchiveServer(25, "cam"));
  EXPECT_EQ(0, controller->clearArchiveServers());
  // An OK answer without a "result" counts as a failure for the two calls that read it.
  answerWith("OK ");
  EXPECT_EQ(-1, controller->createArchiveServer(25, "cam"));
  EXPECT_EQ(-1, controller->deleteArchiveServer(25, "cam"));
  answerWith("FAILED no");
  EXPECT_EQ(-1, controller->clearArchiveServers());
  // Each call sent its request whatever the answer was. Both calls take the rate before the name,
  // but the request to create lists the name first and the request to delete lists the rate first.
  EXPECT_EQ(
      (std::vector<std::string>{"rpc_createArchiveServer(sourceName=\"cam\", fps=25)",
                                "rpc_deleteArchiveServer(fps=25, sourceName=\"cam\")", "rpc_clearArchiveServers()",
                                "rpc_createArchiveServer(sourceName=\"cam\", fps=25)",
                                "rpc_deleteArchiveServer(fps=25, sourceName=\"cam\")", "rpc_clearArchiveServers()"}),
      service->peer.lines());
}
