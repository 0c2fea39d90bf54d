// The audio output control driven by member name as a host drives it, against scripted audio
// output equipment on loopback: the settings for the next equipment, the by-name members and
// their texts, the group-wide requests, the local manager, extraction and the link events.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "kvactivexctrl/sonar/SonarIdentifiers.h"
#include "platform/com/objsafe.h"
#include "platform/com/ocidl.h"
#include "platform/com/runtime/marshal.h"
#include "platform/com/runtime/stream.h"
#include "platform/com/typeinfo/classinfo.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCControlLibraryTest.h"

namespace {

// Most tests add one scripted service to the control's group, address it by its "host:port" name,
// and compare both the member results and the request lines it received. Server, Port, TimeOut and
// Blocking are put before AddToGroupAndConnect, because they describe the equipment added next.
// Link events arrive through messages on the host's thread, so tests that expect them pump until
// the sink has counted enough. The last test needs a thread that does not pump between member
// calls, and uses onHostThread and callPostedWithin for that.
constexpr DISPID kLinkUp = 1;
constexpr DISPID kLinkDown = 2;

// Widens byte by byte, which is right for ASCII such as addresses, port numbers and the names
// built here, but would split a multi-byte UTF-8 character.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class SonarTest : public RPCControlLibraryTest {
 protected:
  SonarTest() : RPCControlLibraryTest(KV_SONAR_LIBRARY, u"Sonar.KVAudioOutputCtrl", DIID__IKVAudioOutputCtrlEvents) {}

  // Adds the scripted equipment to the group; its name.
  std::u16string addEquipment(LONG blocking) {
    put(u"Server", u"127.0.0.1");
    put(u"Port", static_cast<LONG>(service->peer.port()));
    put(u"Blocking", blocking);
    EXPECT_EQ(u"0", call(u"AddToGroupAndConnect"));
    return wide("127.0.0.1:" + std::to_string(service->peer.port()));
  }

  // A port that was free a moment ago.
  static LONG freePort() { return static_cast<LONG>(loopbackListener(nullptr)->getLocalPort()); }

  // Runs `script` on a host thread of its own (a single-threaded apartment) with a control made
  // there and a sink advised on it; that thread retrieves messages only inside the control's
  // members. Whether the script ended within `boundMs`: one that did not is left behind, its
  // thread, control and sink leaked, so that the test fails instead of hanging.
  bool onHostThread(std::function<void(IDispatch* host, const Journal& journal)> script, DWORD boundMs) {
    // All that the host thread uses after a timeout lives here. The thread's lambda holds its own
    // shared_ptr, so the journal and sink outlast a caller that has given up.
    struct Run {
      std::function<void(IDispatch*, const Journal&)> script;
      Journal journal;
      EventSink sink{DIID__IKVAudioOutputCtrlEvents, journal};
      std::promise<void> ended;
    };
    auto run = std::make_shared<Run>();
    run->script = std::move(script);
    // The future is taken before the thread starts, so the caller never has to touch the promise
    // while the thread may be fulfilling it.
    std::future<void> ended = run->ended.get_future();
    std::thread host([this, run] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      IDispatch* made = create<IDispatch>(IID_IDispatch);
      IConnectionPointContainer* container = nullptr;
      IConnectionPoint* events = nullptr;
      DWORD cookie = 0;
      if (made != nullptr &&
          made->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) == S_OK) {
        container->FindConnectionPoint(DIID__IKVAudioOutputCtrlEvents, &events);
        container->Release();
      }
      // If any earlier step failed, events is still null and the thread reports the failure
      // instead of running the script without a sink.
      if (events != nullptr && events->Advise(static_cast<IDispatch*>(&run->sink), &cookie) == S_OK) {
        run->script(made, run->journal);
        // The sink is disconnected before the interfaces are released, using the cookie that
        // Advise gave.
        events->Unadvise(cookie);
      } else {
        ADD_FAILURE() << "no control with an advised sink on the host thread";
      }
      if (events != nullptr) events->Release();
      if (made != nullptr) made->Release();
      // Follows the releases, since the interfaces belong to the apartment that this call closes.
      CoUninitialize();
      // Set last, so a caller that sees the future ready knows the control has been released and
      // join will not wait long.
      run->ended.set_value();
    });
    if (ended.wait_for(std::chrono::milliseconds(boundMs)) != std::future_status::ready) {
      // A std::thread destroyed while still joinable terminates the process, so a stuck thread has
      // to be detached before returning.
      host.detach();
      return false;
    }
    host.join();
    return true;
  }

  // On the host thread: waits until a call has been posted to it (an event fired from another
  // thread), without retrieving it; whether one came within `boundMs`.
  static bool callPostedWithin(DWORD boundMs) {
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps:
    // from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const DWORD start = GetTickCount();
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue. Removing it here would take away the event that
    // the member under test has to deliver itself.
    while (!PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE)) {
      if (GetTickCount() - start > boundMs) return false;
      // Sleeping in slices of 10 ms lets the loop check the bound even when no input arrives.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }
};

TEST_F(SonarTest, ANewControlHasTheGroupDefaultsAndNoEquipment) {
  EXPECT_EQ(u"localhost", get(u"Server"));
  EXPECT_EQ(u"10001", get(u"Port"));
  EXPECT_EQ(u"2000", get(u"TimeOut"));
  EXPECT_EQ(u"0", get(u"Blocking"));
  EXPECT_EQ(u"-1", get(u"LocalAAMPort"));
  EXPECT_EQ(u"-1", get(u"LocalAAMBoard"));
  EXPECT_EQ(u"Name not found", call(u"GetParamsOf", {u"localhost:10001"}));
  EXPECT_EQ(u"Name not found", call(u"GetStatOf", {u"localhost:10001"}));
  // The text members answer an unknown name with a phrase, while the members with a numeric result
  // give -2. A null name counts as unknown too.
  EXPECT_EQ(u"-2", call(u"Rehash", {u"localhost:10001"}));
  EXPECT_EQ(u"-2", call(u"GetStatusOf", {nullptr}));
  EXPECT_EQ(u"-2", call(u"DeleteFromGroup", {u"x"}));
  EXPECT_EQ(u"-2", call(u"SetParamsOf", {u"x", u"a=1"}));
  // Streaming gives -1 here because no local manager has been opened.
  EXPECT_EQ(u"-1", call(u"StreamMic"));
  EXPECT_EQ(u"-1", call(u"StreamFiles", {u"a.mp3", 1}));
  put(u"TimeOut", 750);
  // Any non-zero value is stored as a flag, so 5 reads back as 1.
  put(u"Blocking", 5);
  EXPECT_EQ(u"750", get(u"TimeOut"));
  EXPECT_EQ(u"1", get(u"Blocking"));
  expectInterfaces({IID_IViewObjectEx, IID_IOleInPlaceObjectWindowless, IID_IOleObject, IID_IPersistStreamInit,
                    IID_IPersistStorage, IID_IQuickActivate, IID_IDataObject, IID_IProvideClassInfo2, IID_IObjectSafety,
                    IID_ISpecifyPropertyPages, IID_IConnectionPointContainer});
}

TEST_F(SonarTest, OneEquipmentIsReadAndSetByItsName) {
  const std::u16string name = addEquipment(1);
  // 2 is the status of a connected equipment. It can be read at once, without pumping, because the
  // add was a blocking one.
  EXPECT_EQ(u"2", call(u"GetStatusOf", {name.c_str()}));
  service->answerWith("OK Volume=4, Mute=false");
  EXPECT_EQ(u"Volume=4, Mute=false", call(u"GetParamsOf", {name.c_str()}));
  EXPECT_EQ(u"Volume=4, Mute=false", call(u"GetStatOf", {name.c_str()}));
  service->answerWith("OK ");
  EXPECT_EQ(u"0", call(u"SetParamsOf", {name.c_str(), u"Volume=5"}));
  // From here the link is up but the service refuses. The text member still says "Not Connected",
  // so that phrase does not prove a lost link.
  service->answerWith("FAILED busy");
  EXPECT_EQ(u"Not Connected", call(u"GetParamsOf", {name.c_str()})) << "a failed call reads as -1";
  EXPECT_EQ(u"-1", call(u"SetParamsOf", {name.c_str(), u"Volume=6"}));
  EXPECT_EQ(u"0", call(u"Rehash", {name.c_str()}));
  EXPECT_EQ(u"0", call(u"DeleteFromGroup", {name.c_str()}));
  EXPECT_EQ(u"Name not found", call(u"GetParamsOf", {name.c_str()}));
  // The five lines are two reads, one set, and the refused read and set. Rehash, DeleteFromGroup
  // and the read of the deleted name add none, and index 2 is the accepted set.
  const auto sent = lines();
  ASSERT_EQ(5u, sent.size());
  EXPECT_EQ("setParams(Volume=5)", sent[2]);
}

TEST_F(SonarTest, GroupRequestsAreCheckedThenSentToEveryEquipment) {
  addEquipment(1);
  // Port 70000 does not fit in 16 bits and gives -2. The next call differs from the accepted one
  // in the case of "UDP", so the protocol name is case-sensitive.
  EXPECT_EQ(u"-2", call(u"SetNetSource", {u"udp", u"10.0.0.9", 70000}));
  EXPECT_EQ(u"-1", call(u"SetNetSource", {u"UDP", u"10.0.0.9", 5004}));
  EXPECT_EQ(u"-1", call(u"SetHardSource", {29, u"dor2_line_in"}));
  // Card 3 is accepted further down with another connector, so the -2 here comes from the
  // connector name "line".
  EXPECT_EQ(u"-2", call(u"SetHardSource", {3, u"line"}));
  EXPECT_EQ(u"0", call(u"SetNetSource", {u"udp", u"10.0.0.9", 5004}));
  EXPECT_EQ(u"0", call(u"SetHardSource", {3, u"dor2_spdif_in"}));
  call(u"SetFileSource", {u"d:\\a.mp3"});
  call(u"SetParams", {u"Volume=1"});
  call(u"ResetSource");
  call(u"FlushGroup");
  // The whole list is compared, which also shows that the four rejected requests and FlushGroup
  // sent nothing. The single backslash of the path is doubled on the wire, and each of those is
  // escaped once more in this literal.
  EXPECT_EQ(
      (std::vector<std::string>{"setNetSource(proto=\"udp\", host=\"10.0.0.9\", port=5004)",
                                "setHardSource(cardNumber=3, connector=\"dor2_spdif_in\")",
                                "setFileSource(fileSource=\"d:\\\\a.mp3\")", "setParams(Volume=1)", "resetSource()"}),
      lines());
  // After the reset the name is unknown again, hence -2 and not a status.
  call(u"ResetGroup");
  EXPECT_EQ(u"-2", call(u"GetStatusOf", {wide("127.0.0.1:" + std::to_string(service->peer.port())).c_str()}));
}

TEST_F(SonarTest, LinkChangesFireWithTheEquipmentNameOnTheHostThread) {
  advise();
  // Put before the add, so that the new equipment gets the short time-out.
  put(u"TimeOut", 500);
  const std::u16string name = addEquipment(0);
  // A non-blocking add returns before the link is up, so the status may be checked only after the
  // first event.
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 1; }));
  EXPECT_EQ(u"2", call(u"GetStatusOf", {name.c_str()}));
  service->peer.dropConnection();
  service->answerWith("OK ");
  call(u"GetParamsOf", {name.c_str()});  // finds the link gone
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 2; }));
  const auto events = journal.all();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kLinkUp, events[0].event);
  EXPECT_EQ(name, events[0].arguments);
  EXPECT_EQ(kLinkDown, events[1].event);
  // Finding the prefix at 0 fixes the name and the bar. The size check that follows requires at
  // least one character of error text after them.
  EXPECT_EQ(0u, events[1].arguments.find(name + u"|")) << "the name, then the error's text";
  EXPECT_GT(events[1].arguments.size(), name.size() + 1);
  for (const Delivery& d : events) EXPECT_EQ(GetCurrentThreadId(), d.thread);
}

TEST_F(SonarTest, AnUnreachableEquipmentIsAddedAndReportedDown) {
  advise();
  put(u"Server", u"127.0.0.1");
  const LONG closed = freePort();
  put(u"Port", closed);
  // A non-blocking add succeeds even though nothing listens on the port; the failure shows later
  // as a link-down event. The same add with Blocking set reports it directly as -1.
  EXPECT_EQ(u"0", call(u"AddToGroupAndConnect"));
  const std::u16string name = wide("127.0.0.1:" + std::to_string(closed));
  ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 1; }));
  EXPECT_EQ(kLinkDown, journal.all()[0].event);
  EXPECT_EQ(u"Not Connected", call(u"GetParamsOf", {name.c_str()}));
  put(u"Blocking", 1);
  EXPECT_EQ(u"-1", call(u"AddToGroupAndConnect"));
}

TEST_F(SonarTest, TheLocalManagerOpensOnTheGivenPort) {
  EXPECT_EQ(u"-2", call(u"SetLocalAAM_AtmConfig", {1, 0, u"cbr", 0, 8192}));
  EXPECT_EQ(u"0", call(u"SetLocalAAM_IpmConfig", {1, 0, 0, u"239.1.2.3", 7000, 2, 1400}));
  // The trailing space makes the source name unknown. The next open uses the same name without it
  // and succeeds.
  EXPECT_EQ(u"-1", call(u"OpenLocalAAM", {freePort(), u"wavein_mic_in ", 0, 64000, u"desk"}));
  const LONG port = freePort();
  EXPECT_EQ(u"0", call(u"OpenLocalAAM", {port, u"wavein_mic_in", 0, 64000, u"desk"}));
  EXPECT_EQ(wide(std::to_string(port)), get(u"LocalAAMPort"));
  EXPECT_EQ(u"0", get(u"LocalAAMBoard"));
  // This is refused while the manager is open. After CloseLocalAAM the port reads -1 again and a
  // configuration is accepted.
  EXPECT_EQ(u"-1", call(u"SetLocalAAM_UdpConfig", {1, 0, 0, 0, 1468}));
  // The same call gives -1 on a new control, where no manager is open.
  EXPECT_EQ(u"0", call(u"StreamMic"));
  call(u"CloseLocalAAM");
  EXPECT_EQ(u"-1", get(u"LocalAAMPort"));
  EXPECT_EQ(u"0", call(u"SetLocalAAM_UdpConfig", {0, 0, 0, 0, 0}));
}

TEST_F(SonarTest, ExtractMembersReadOneValue) {
  EXPECT_EQ(u"1", call(u"ExtractBoolean", {u"on", u"on=true"}));
  EXPECT_EQ(u"12", call(u"ExtractInteger", {u"n", u"on=true, n=12"}));
  EXPECT_EQ(u"abc", call(u"ExtractString", {u"s", u"s=\"abc\""}));
  // A key that is not in the text gives an empty string.
  EXPECT_EQ(u"", call(u"ExtractString", {u"t", u"s=\"abc\""}));
  EXPECT_EQ(u"2.5", call(u"ExtractNumber", {u"x", u"x=2.5"}));
}

TEST_F(SonarTest, AStreamKeepsTheSettingsForTheNextEquipment) { expectConnectionMembersPersist(u"speaker-3"); }

TEST_F(SonarTest, GetIdHandsOutTheControlForAnotherThread) {
  const std::u16string id = call(u"GetId");
  EXPECT_NE(u"0", id);
  // The id comes back as decimal text. Its digits are ASCII, so narrowing them one by one loses
  // nothing.
  IStream* marshalled = kvcom::streamFromMarshalId(static_cast<DWORD>(std::stol(std::string(id.begin(), id.end()))));
  ASSERT_NE(nullptr, marshalled);
  IDispatch* again = nullptr;
  // This call releases the stream whether or not it succeeds, so the test must not release it
  // again.
  ASSERT_EQ(S_OK, CoGetInterfaceAndReleaseStream(marshalled, IID_IDispatch, reinterpret_cast<void**>(&again)));
  // Reading the default port through the unmarshalled pointer shows that it leads to a working
  // control.
  EXPECT_EQ(u"10001", call(u"Port", {}, DISPATCH_PROPERTYGET, again));
  again->Release();
}

// Each member that deletes a controller, called while the host thread has not yet taken the
// controller's link-down event (a failed non-blocking connect), returns and delivers the event
// on the host thread.
TEST_F(SonarTest, MembersThatDropAnEquipmentLetItsLinkEventInFlightArrive) {
  const LONG closed = freePort();
  const std::u16string name = u"127.0.0.1:" + wide(std::to_string(closed));
  const auto on = [this](IDispatch* host, const char16_t* member, std::initializer_list<Arg> args = {}) {
    return call(member, args, DISPATCH_METHOD, host);
  };
  // The third case works because Server and Port are unchanged since the first add: the name is
  // the same, so the new controller takes the place of the old one.
  const struct {
    const char* member;
    std::function<void(IDispatch*)> drop;
  } cases[] = {
      {"ResetGroup", [on](IDispatch* host) { on(host, u"ResetGroup"); }},
      {"DeleteFromGroup",
       [on, name](IDispatch* host) { EXPECT_EQ(u"0", on(host, u"DeleteFromGroup", {name.c_str()})); }},
      {"AddToGroupAndConnect of the same equipment",
       [on](IDispatch* host) { EXPECT_EQ(u"0", on(host, u"AddToGroupAndConnect")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const bool ended = onHostThread(
        [this, closed, name, on, drop = c.drop](IDispatch* host, const Journal& journal) {
          call(u"Server", {u"127.0.0.1"}, DISPATCH_PROPERTYPUT, host);
          call(u"Port", {closed}, DISPATCH_PROPERTYPUT, host);
          // The condition is never true, so this pumps for the full 20 ms. A message left over
          // from creation would otherwise be mistaken by callPostedWithin for the link-down event.
          pumpUntil([] { return false; }, 20);  // nothing of the control's making left waiting
          EXPECT_EQ(u"0", on(host, u"AddToGroupAndConnect"));
          // At this point the event is posted but not delivered, which is the state that drop has
          // to cope with.
          ASSERT_TRUE(callPostedWithin(10000)) << "no link-down event fired";
          drop(host);
          // Nothing here pumps after drop, so an entry in the journal must have been delivered
          // inside the member.
          const auto events = journal.all();
          // More than one event is allowed, since the repeated add starts another connect that can
          // fail as well.
          ASSERT_LE(1u, events.size()) << "the event in flight arrived during the member";
          EXPECT_EQ(kLinkDown, events[0].event);
          EXPECT_EQ(0u, events[0].arguments.find(name + u"|"));
          EXPECT_EQ(GetCurrentThreadId(), events[0].thread);
        },
        20000);
    // The 20 s bound is longer than the 10 s wait inside the script, so a missing event is
    // reported by its own message first.
    EXPECT_TRUE(ended) << "the member did not return";
  }
}

}  // namespace
