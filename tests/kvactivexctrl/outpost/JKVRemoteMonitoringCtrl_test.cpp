// The remote monitoring control driven by member name as a host drives it, against a scripted
// monitoring service on loopback: the two failure texts of the text members, the system
// identifier read out of its answer, the arguments the set members send, Reboot's results, the
// operations outside the type library, and the link events.
#include <gtest/gtest.h>

#include <string>

#include "kvactivexctrl/outpost/IKVRemoteMonitoringCtrl.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCControlLibraryTest.h"

namespace {

// Calls the control mostly by member name, as a script would, and checks both the value it returns
// and the command lines the scripted service received. A test first calls members without a link,
// then runs connect(), sets the next answer with answerWith() and compares lines() with the
// commands it expects. The alarm members outside the type library go through direct() instead.
// Link events need the message pump, because they are delivered on the thread that advised the
// control.
constexpr DISPID kLinkDown = 1;
constexpr DISPID kLinkUp = 2;

class OutpostTest : public RPCControlLibraryTest {
 protected:
  OutpostTest()
      : RPCControlLibraryTest(KV_OUTPOST_LIBRARY, u"Outpost.KVRemoteMonitoringCtrl",
                              DIID__IKVRemoteMonitoringCtrlEvents) {}

  // The control's own interface table, past what the type library declares.
  IKVRemoteMonitoringCtrl* direct() {
    // QueryInterface adds a reference that is given back at once, so callers borrow this pointer
    // and must not release it.
    IKVRemoteMonitoringCtrl* face = nullptr;
    EXPECT_EQ(S_OK, control->QueryInterface(IID_IKVRemoteMonitoringCtrl, reinterpret_cast<void**>(&face)));
    face->Release();  // the control holds its own reference for the test
    return face;
  }
  // Takes ownership of the BSTR and frees it. The length comes from SysStringLen and not from a
  // terminator, so a null character inside the text would be kept.
  static std::u16string take(BSTR text) {
    std::u16string out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
  }
};

TEST_F(OutpostTest, TextMembersGiveEmptyWithoutALinkAndSerialLinkDownForAFailedCall) {
  EXPECT_EQ(u"", call(u"GetStats"));
  EXPECT_EQ(u"", call(u"GetSystemID"));
  BSTR text = nullptr;
  direct()->getAlarms(&text);
  EXPECT_EQ(u"", take(text));
  direct()->getAlarmSettings(&text);
  EXPECT_EQ(u"Serial link down", take(text)) << "the alarm settings say so for a missing link too";
  EXPECT_TRUE(lines().empty());

  connect();
  service->answerWith("FAILED unit busy");
  EXPECT_EQ(u"Serial link down", call(u"GetStats"));
  EXPECT_EQ(u"Serial link down", call(u"GetSystemID"));
  direct()->getAlarms(&text);
  EXPECT_EQ(u"Serial link down", take(text));
  service->answerWith("OK Temp=30");
  EXPECT_EQ(u"Temp=30", call(u"GetTime"));
  // The calls made before connect() left no line here, and a call answered with FAILED still
  // counts as sent.
  EXPECT_EQ((std::vector<std::string>{"readStats()", "readSystemId()", "readAlarms()", "readTime()"}), lines());
}

TEST_F(OutpostTest, GetSystemIdReadsTheStringOutOfTheAnswer) {
  connect();
  // On the wire this is szSystemId="north \"7\"", iOther=3. The reader has to step over the
  // escaped quotes, stop at the closing one and drop the backslashes, which gives north "7".
  service->answerWith("OK szSystemId=\"north \\\"7\\\"\", iOther=3");
  EXPECT_EQ(u"north \"7\"", call(u"GetSystemID"));
  service->answerWith("OK iOther=3");
  EXPECT_EQ(u"", call(u"GetSystemID"));
}

TEST_F(OutpostTest, SetMembersSendTheirArgumentsAndGiveTheResult) {
  EXPECT_EQ(u"-1", call(u"SetBoardID", {12})) << "no link: nothing sent";
  connect();
  EXPECT_EQ(u"0", call(u"SetBoardID", {12}));
  // -1 is the automation value for true, and it goes out as the word true.
  EXPECT_EQ(u"0", call(u"SetSoftAlarmEnabled", {u"Door", -1}));
  EXPECT_EQ(u"0", call(u"SetSoftAlarmThresholds", {u"Temp", 5.0, 60.5}));
  // The host passes year, month, day, hour, minute; the command carries the same five values with
  // the minute first.
  EXPECT_EQ(u"0", call(u"SetTime", {2006, 10, 3, 14, 5}));
  EXPECT_EQ(u"0", call(u"SetSystemID", {nullptr}));
  EXPECT_EQ(u"0", call(u"AcknowledgeSoftAlarm", {u"Temp"}));
  LONG result = 9;
  // The third argument is 2 and is still sent as true, so the flag is not compared with 1.
  // Starting result at 9 shows that the 0 was really written.
  direct()->setAlarmSettings(1, 0, 2, 0, &result);
  EXPECT_EQ(0, result);
  EXPECT_EQ((std::vector<std::string>{
                "setBoardId(szBoardId=12)", "setSoftAlarmEnabled(Door=true)",
                "setSoftAlarmThresholds(Temp_LowLimit=5, Temp_HighLimit=60.5)",
                "setTime(iMinute=5, iHour=14, iDay=3, iMonth=10, iYear=2006)", "setSystemId(szSystemId=\"\")",
                "acknowledgeSoftAlarm(Temp=true)",
                "setAlarmSettings(bMinorRelayEnabled=true, bMajorRelayEnabled=false, bCriticalRelayEnabled=true, "
                "bAlarmSoundEnabled=false)"}),
            lines());
}

TEST_F(OutpostTest, RebootGivesTheControllersResult) {
  EXPECT_EQ(u"-1", call(u"Reboot"));
  connect();
  // An OK without an error text gives 0, the one known refusal text gives -3, another error text
  // gives -4 and a failed call gives -2. Together with -1 for a missing link, a host can tell the
  // five outcomes apart.
  const struct {
    const char* answer;
    const char16_t* result;
  } cases[] = {{"OK ", u"0"},
               {"OK Error=\"This TPX type cannot reboot by remote control\"", u"-3"},
               {"OK Error=\"watchdog busy\"", u"-4"},
               {"FAILED broken", u"-2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    service->answerWith(c.answer);
    EXPECT_EQ(std::u16string(c.result), call(u"Reboot"));
  }
}

TEST_F(OutpostTest, LinkUpAndLinkDownReachTheHostThread) {
  // The sink is attached before Connect, otherwise the link-up event could pass before there was a
  // receiver.
  advise();
  put(u"Server", u"127.0.0.1");
  put(u"Port", static_cast<LONG>(service->peer.port()));
  ASSERT_EQ(u"0", call(u"Connect"));
  // The event reaches the sink while this thread pumps messages, so a plain wait would not see it
  // arrive.
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 1; }));
  EXPECT_EQ(u"2", get(u"Status"));
  service->peer.dropConnection();
  service->answerWith("OK ");
  call(u"GetStats");  // the call finds the link gone
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 2; }));
  EXPECT_EQ(u"0", get(u"Status"));
  const auto events = journal.all();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kLinkUp, events[0].event);
  EXPECT_EQ(kLinkDown, events[1].event);
  EXPECT_FALSE(events[1].arguments.empty());
  for (const Delivery& d : events) EXPECT_EQ(GetCurrentThreadId(), d.thread);
}

}  // namespace
