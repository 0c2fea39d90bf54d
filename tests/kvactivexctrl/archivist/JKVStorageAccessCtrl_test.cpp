// The storage access control driven by member name as a host drives it, against a scripted
// storage manager on loopback: defaults and failures without a link, the texts the members
// send and hand back, the walk of a query by QueryId, ExtractString, and the link events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kvactivexctrl/archivist/ArchivistIdentifiers.h"
#include "platform/com/runtime/marshal.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCControlLibraryTest.h"

namespace {

constexpr DISPID kLinkUp = 1;
constexpr DISPID kLinkDown = 2;

// The base class gets the library, the ProgID and the event interface. call() then invokes a
// member by name and gives its result as text, which is why numbers are compared as u"0" or u"-1".
class ArchivistTest : public RPCControlLibraryTest {
 protected:
  ArchivistTest()
      : RPCControlLibraryTest(KV_ARCHIVIST_LIBRARY, u"Archivist.KVStorageAccessCtrl",
                              DIID__IKVStorageAccessCtrlEvents) {}
};

TEST_F(ArchivistTest, WithoutALinkMembersFailQuietlyAndRecordWhy) {
  expectControllerDefaults();
  // A query that cannot start gives 0, which therefore never stands for a running query.
  EXPECT_EQ(u"0", call(u"SourcesQuery"));
  EXPECT_EQ(u"-1", call(u"Erase", {u"cam", 25, u"01/02/2006 03:04:05.0", u"01/02/2006 04:00:00.0"}));
  // Each call takes one error away, the newest first: Erase failed after SourcesQuery but is
  // reported before it. An empty text means that none is left.
  EXPECT_EQ(u"Erase Failed: Not connected to Manager", call(u"GetLastError"));
  EXPECT_EQ(u"Get Sources Failed: Not connected to Manager", call(u"GetLastError"));
  EXPECT_EQ(u"", call(u"GetLastError"));
  EXPECT_EQ(u"", call(u"GetNext", {0}));
  EXPECT_EQ(u"", call(u"ReleaseQuery", {12345})) << "no result, S_OK";
  EXPECT_TRUE(lines().empty());
}

TEST_F(ArchivistTest, MembersPassTheirTextsAsUtf8AndNullTextsAsEmpty) {
  connect();
  // The é must leave as the two bytes C3 A9, and the null dates as 0. Dates are read month first
  // and sent as microseconds since 1601: 3:04:05 on 2 January 2006 becomes 12780644645000000, and
  // 4:00:00 is 3355 seconds more.
  EXPECT_EQ(u"0", call(u"Protect", {u"caméra", 25, u"01/02/2006 03:04:05.0", u"01/02/2006 04:00:00.0", nullptr, nullptr,
                                    u"trial"}));
  EXPECT_EQ(u"0", call(u"AddFile", {u"f.asf", nullptr, u"cam", u"door", u"any text"}));
  // Here a null date is refused, unlike in Protect. The call fails before anything is sent, so
  // only three requests arrive for four calls.
  EXPECT_EQ(u"-1", call(u"Alarm", {u"cam", 25, u"door", nullptr, u"01/02/2006 03:04:05.0", u"01/02/2006 04:00:00.0"}));
  EXPECT_EQ(u"Alarm Failed: Bad format for Ntp date (see documentation)", call(u"GetLastError"));
  // An OK answer with an Error field still counts as a failure, and its text is handed on without
  // a "Failed:" prefix.
  service->answerWith("OK Error=\"Archive locked\"");
  EXPECT_EQ(u"-1", call(u"RemoveAlarmByDate", {u"cam", 25, u"door", u"01/02/2006 03:04:05.0"}));
  EXPECT_EQ(u"Archive locked", call(u"GetLastError"));
  const auto sent = lines();
  ASSERT_EQ(3u, sent.size());
  EXPECT_EQ(
      "rpc_protect(Details=\"trial\", TsValidEnd=0, TsValidStart=0, TsProtectedEnd=12780648000000000, "
      "TsProtectedStart=12780644645000000, Fps=25, SourceName=\"cam\xc3\xa9ra\")",
      sent[0]);
  EXPECT_EQ(
      "rpc_addFile(StartDate=\"any text\", AlarmName=\"door\", SourceName=\"cam\", DiskSpaceName=\"\", "
      "FileName=\"f.asf\")",
      sent[1]);
  EXPECT_EQ(0u, sent[2].find("rpc_removeAlarmByDate(TsAlarmIncident=12780644645000000, "));
}

TEST_F(ArchivistTest, AQueryIsWalkedByItsQueryIdUntilAnEmptyItem) {
  connect();
  // A map of one source whose value is a list of two numbers. GetNext must flatten the list into
  // one quoted text, "25,5".
  service->answerWith(
      "OK jrpc_map_SourceMap__size=1, jrpc_map_SourceMap__map0_first=\"cam 1\", "
      "jrpc_map_SourceMap__jrpc_vector_map0_second__size=2, jrpc_map_SourceMap__jrpc_vector_map0_second__vec0=25, "
      "jrpc_map_SourceMap__jrpc_vector_map0_second__vec1=5");
  const std::u16string id = call(u"SourcesQuery");
  ASSERT_NE(u"0", id);
  // The id is all digits, so copying it character by character into a narrow string is exact.
  const LONG queryId = std::stol(std::string(id.begin(), id.end()));
  EXPECT_EQ(u"SourceName=\"cam 1\",Fps=\"25,5\"", call(u"GetNext", {queryId}));
  EXPECT_EQ(u"", call(u"GetNext", {queryId}));
  EXPECT_EQ(u"", call(u"GetNext", {queryId})) << "the result is gone";

  service->answerWith("OK jrpc_set_AlarmNamesSet__size=1, jrpc_set_AlarmNamesSet__set0=\"door\"");
  const std::u16string names = call(u"AlarmNamesQuery");
  const LONG namesId = std::stol(std::string(names.begin(), names.end()));
  // Released before its only item is read, so the empty text that follows comes from the release
  // and not from reaching the end.
  EXPECT_EQ(u"", call(u"ReleaseQuery", {namesId}));
  EXPECT_EQ(u"", call(u"GetNext", {namesId}));
  // Reading a finished or released query records no error.
  EXPECT_EQ(u"", call(u"GetLastError"));
}

TEST_F(ArchivistTest, ExtractStringGivesTheValueAsText) {
  // Quotes and escapes are removed from texts, and names match by case. A block, an unknown name,
  // a missing value and null parameters all give an empty text.
  const struct {
    const char16_t* name;
    const char16_t* params;
    const char16_t* value;
  } cases[] = {
      {u"Fps", u"Fps=25, Name=\"cam\"", u"25"},
      {u"Name", u"Fps=25, Name=\"cam \\\"1\\\"\"", u"cam \"1\""},
      {u"On", u"On=true", u"true"},
      {u"Rate", u"Rate=2.5", u"2.5"},
      {u"Block", u"Block=[00ff]", u""},
      {u"fps", u"Fps=25", u""},
      {u"Fps", u"", u""},
      {u"Fps", u"Fps=", u""},
      {u"Fps", nullptr, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(std::u16string(c.value), call(u"ExtractString", {c.name, c.params}));
  }
  EXPECT_EQ(u"25", call(u"ExtractInteger", {u"Fps", u"Fps=25"}));
}

TEST_F(ArchivistTest, LinkEventsReachTheHostThreadInOrder) {
  expectLinkDownThenLinkUp(kLinkDown, kLinkUp, [this] { call(u"SourcesQuery"); });
}

TEST_F(ArchivistTest, GetIdHandsOutTheControlForAnotherControlToTakeOnce) {
  const std::u16string id = call(u"GetId");
  ASSERT_NE(u"0", id);
  const DWORD handle = static_cast<DWORD>(std::stoul(std::string(id.begin(), id.end())));
  IDispatch* taken = nullptr;
  // This call also releases the stream, so the test must not do so itself.
  ASSERT_EQ(S_OK, CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(handle), IID_IDispatch,
                                                 reinterpret_cast<void**>(&taken)));
  // Reading the default port through the taken pointer shows that it leads to a working control.
  EXPECT_EQ(u"31337", call(u"Port", {}, DISPATCH_PROPERTYGET, taken));
  taken->Release();
  // Taking the control used up the id, so a second lookup finds nothing.
  EXPECT_EQ(nullptr, kvcom::streamFromMarshalId(handle));
}

}  // namespace
