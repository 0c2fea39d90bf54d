// The video equipment manager control driven by member name as a host drives it, against a
// scripted equipment service on loopback: text members and their empty answers, the arguments
// the alarm members send, the success members, the defaults, persistence, and the link events.
#include <gtest/gtest.h>

#include <string>

#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/ocidl.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCControlLibraryTest.h"

namespace {

// Each test calls the control's members through call(), compares the results as text, and then
// checks with lines() which requests reached the scripted service. A reply given to answerWith
// stays in force for the calls that follow, until another replaces it. The tests that expect
// traffic call connect() first; the defaults test leaves it out to see the unlinked answers. The
// ids below are the event numbers that the link test expects.
constexpr DISPID kLinkDown = 1;
constexpr DISPID kLinkUp = 2;

class QuartermasterTest : public RPCControlLibraryTest {
 protected:
  QuartermasterTest()
      : RPCControlLibraryTest(KV_QUARTERMASTER_LIBRARY, u"Quartermaster.KVVideoEquipmentManagerCtrl",
                              DIID__IKVVideoEquipmentManagerCtrlEvents) {}
};

TEST_F(QuartermasterTest, StartsUnconnectedWithTheControllerDefaults) {
  expectControllerDefaults();
  EXPECT_EQ(u"", call(u"GetDiskInfos")) << "no link: an empty text, S_OK";
  // Without a link the two kinds of member fail differently: a success member gives 0, an alarm
  // member gives -1.
  EXPECT_EQ(u"0", call(u"SoftReboot"));
  EXPECT_EQ(u"-1", call(u"AcknowledgeAlarm", {u"Fan"}));
  EXPECT_TRUE(lines().empty());
}

TEST_F(QuartermasterTest, TextMembersGiveTheAnswerOrAnEmptyText) {
  connect();
  // One reply serves four calls. What follows "OK " comes back unchanged, with its spaces and
  // quotes.
  service->answerWith("OK Temp=41.5, Fan=\"on\"");
  EXPECT_EQ(u"Temp=41.5, Fan=\"on\"", call(u"GetSystemHealthStats"));
  EXPECT_EQ(u"Temp=41.5, Fan=\"on\"", call(u"GetSmartStatus", {3}));
  EXPECT_EQ(u"Temp=41.5, Fan=\"on\"", call(u"GetPluginInfos", {u"motion 2"}));
  EXPECT_EQ(u"Temp=41.5, Fan=\"on\"", call(u"GetRaidStatus", {0}));
  service->answerWith("FAILED disk busy");
  EXPECT_EQ(u"", call(u"GetDiskInfos")) << "a failed call: an empty text";
  // The failed GetDiskInfos was still sent, so it counts as the fifth line.
  const auto sent = lines();
  ASSERT_EQ(5u, sent.size());
  EXPECT_EQ("readSystemHealthStats()", sent[0]);
  EXPECT_EQ("readSmartStatus(index=3)", sent[1]);
  EXPECT_EQ("getPluginInfos(PluginId=\"motion 2\")", sent[2]);
  EXPECT_EQ("readRAIDStatus(index=0)", sent[3]);
  EXPECT_EQ("getDiskInfos()", sent[4]);
}

TEST_F(QuartermasterTest, AlarmMembersSendTheirArgumentsAndGiveTheResult) {
  connect();
  service->answerWith("OK ");
  EXPECT_EQ(u"0", call(u"SetAlarmEnabled", {u"Fan", 5}));
  EXPECT_EQ(u"0", call(u"SetAlarmThresholds", {nullptr, 10.0, 90.5}));
  EXPECT_EQ(u"0", call(u"AcknowledgeAlarm", {u"Door 2"}));
  // The reply is an OK, yet the error fields inside it decide the result.
  service->answerWith("OK _err_0_id=-1002, _err_0_msg=\"m\", _err_0_name=\"n\"");
  EXPECT_EQ(u"-1002", call(u"AcknowledgeAlarm", {u"Fan"})) << "the code of the last remote error";
  service->answerWith("FAILED no");
  // A refusal by the service gives -2, unlike the -1 of a call made without a link.
  EXPECT_EQ(u"-2", call(u"SetAlarmEnabled", {u"Fan", 0}));
  const auto sent = lines();
  ASSERT_EQ(5u, sent.size());
  EXPECT_EQ("setAlarmEnabled(Fan=true)", sent[0]) << "any non-zero value is true";
  EXPECT_EQ("setAlarmThresholds(_LowLimit=10, _HighLimit=90.5)", sent[1]) << "a null name is empty";
  EXPECT_EQ("acknowledgeAlarm(Door 2=true)", sent[2]);
  // Index 3 is the second acknowledgeAlarm, so the refused call is at index 4.
  EXPECT_EQ("setAlarmEnabled(Fan=false)", sent[4]);
}

TEST_F(QuartermasterTest, SuccessMembersGiveOneOnlyForASuccessfulAnswer) {
  connect();
  const struct {
    const char* answer;
    const char16_t* reboot;
    const char16_t* select;
  } cases[] = {{"OK success=true", u"1", u"1"},
               {"OK success=false", u"0", u"0"},
               {"OK success=1", u"1", u"1"},
               {"OK success=0", u"0", u"0"},
               {"FAILED broken", u"0", u"0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    service->answerWith(c.answer);
    EXPECT_EQ(std::u16string(c.reboot), call(u"SoftReboot"));
    EXPECT_EQ(std::u16string(c.select), call(u"SelectMonitoredChannel", {4}));
  }
  EXPECT_EQ("softReboot(void=0)", lines()[0]);
  EXPECT_EQ("selectMonitoredChannel(channel=4)", lines()[1]);
}

TEST_F(QuartermasterTest, ALostLinkFiresLinkDownOnceAndALaterLinkFiresLinkUp) {
  expectLinkDownThenLinkUp(kLinkDown, kLinkUp, [this] {
    service->answerWith("OK ");
    call(u"GetUptime");
  });
}

TEST_F(QuartermasterTest, AStreamKeepsTheFourConnectionProperties) { expectConnectionMembersPersist(u"equipment-7"); }

}  // namespace
