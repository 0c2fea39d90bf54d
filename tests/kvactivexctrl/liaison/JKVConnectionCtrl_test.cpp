// The connection panel in a test container, bound through GetId to a video equipment manager
// control that talks to a scripted service: binding fills the fields, the buttons write the
// fields to the bound control and connect it, the bound control's link events refresh the
// status, and every failure is a text in the dialog.
#include "kvactivexctrl/liaison/JKVConnectionCtrl.h"

#include <gtest/gtest.h>

#include <string>

#include "common/RPCControlMembers.h"
#include "kvactivexctrl/liaison/LiaisonTypeLib.h"
#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/ContainerSite.h"
#include "platform/com/typeinfo/typelib.h"
#include "tests/common/testcontrol/TestControl.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RPCControlLibraryTest.h"
#include "tests/support/RPCTestControl.h"

namespace {

// The fixture places the panel in a container and advises the inherited sink to it, so the journal
// records the panel's own events. A test binds the panel by passing a handle from the control's
// GetId to SetId, then works it through its setters and button messages. Results are read from
// three places: the dialog's fields, the properties of the bound control, and the journal. Binding
// overwrites the fields, so values for a connection have to be set after it.
constexpr DISPID kConnectEvent = 1;
constexpr DISPID kDisconnectEvent = 2;

class LiaisonTest : public RPCControlLibraryTest {
 protected:
  LiaisonTest()
      : RPCControlLibraryTest(KV_QUARTERMASTER_LIBRARY, u"Quartermaster.KVVideoEquipmentManagerCtrl",
                              DIID__IKVConnectionCtrlEvents) {}

  // The steps depend on each other: the panel needs its type library, activation needs the client
  // site, and the dialog exists only after activation. The sink is advised last.
  void SetUp() override {
    RPCControlLibraryTest::SetUp();
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kLIAISONLib));
    ASSERT_EQ(S_OK, CComObject<JKVConnectionCtrl>::CreateInstance(&panel));
    // The test's own reference, given back in TearDown.
    panel->AddRef();
    container = ContainerSite::create();
    ASSERT_NE(nullptr, container);
    ASSERT_EQ(S_OK, ole()->SetClientSite(static_cast<IOleClientSite*>(container)));
    ASSERT_EQ(S_OK,
              ole()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(container), 0, 0, nullptr));
    ASSERT_TRUE(panel->panel().has_value()) << "the dialog exists once the control is active in place";
    IConnectionPointContainer* points = nullptr;
    ASSERT_EQ(S_OK, panel->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)));
    ASSERT_EQ(S_OK, points->FindConnectionPoint(DIID__IKVConnectionCtrlEvents, &panelEvents));
    points->Release();
    ASSERT_EQ(S_OK, panelEvents->Advise(static_cast<IDispatch*>(&sink), &panelCookie));
  }
  // Runs even when SetUp stopped at a failed assertion, hence the null checks. The sink is
  // detached first, then the panel is closed and lets go of its site before the container is
  // released, and the type library goes after the objects that use it.
  void TearDown() override {
    if (panelEvents != nullptr) {
      panelEvents->Unadvise(panelCookie);
      panelEvents->Release();
    }
    if (panel != nullptr) {
      ole()->Close(OLECLOSE_NOSAVE);
      ole()->SetClientSite(nullptr);
      panel->Release();
    }
    if (container != nullptr) container->Release();
    kvcom::RevokeTypeLibTable(kLIAISONLib);
    RPCControlLibraryTest::TearDown();
  }

  // Looks the interface up in the panel's own map. Callers use the pointer while the fixture holds
  // the panel and do not release it.
  IOleObject* ole() {
    return static_cast<IOleObject*>(
        JKVConnectionCtrl::ComMap::find(static_cast<JKVConnectionCtrl*>(panel), IID_IOleObject));
  }
  void bind() { panel->SetId(idOf(control)); }
  // Calls GetId by name through IDispatch, so it needs no header of the control's interface. A
  // handle works for one SetId only, so each binding asks for a new one.
  static LONG idOf(IDispatch* target) {
    VARIANT result;
    VariantInit(&result);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetId")};
    target->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);
    DISPPARAMS none = {};
    target->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    return result.lVal;
  }
  std::u16string field(int id) { return panel->panel()->text(id); }
  void setServer(const char16_t* text) {
    BSTR server = SysAllocString(text);
    panel->SetServer(server);
    SysFreeString(server);
  }
  // Sends what a click on the button would send. SendMessageW returns after the handler has run,
  // so its effects can be checked on the next line.
  void press(int id) { SendMessageW(panel->controlWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  CComObject<JKVConnectionCtrl>* panel = nullptr;
  ContainerSite* container = nullptr;
  IConnectionPoint* panelEvents = nullptr;
  DWORD panelCookie = 0;
};

TEST_F(LiaisonTest, WithoutABindingEveryStepShowsNoIdSet) {
  EXPECT_EQ(S_OK, panel->UpdateStatus());
  EXPECT_EQ(u"No Id Set!", field(kStatusField));
  setServer(u"far");
  press(kConnectButton);
  EXPECT_EQ(u"No Id Set!", field(kStatusField));
  // The refused connect leaves the entered server in place.
  EXPECT_EQ(u"far", field(kServerField));
  EXPECT_EQ(0, sink.received()) << "no Connect event without a bound control";
}

TEST_F(LiaisonTest, BindingFillsTheFieldsAndAUsedHandleBindsNothing) {
  // Set before the binding, since SetId copies the control's properties into the fields. The
  // time-out is not set here, so 2500 is the value the control already had.
  put(u"Server", u"camera-hub");
  put(u"Port", 4711);
  const LONG id = idOf(control);
  panel->SetId(id);
  EXPECT_EQ(u"camera-hub", field(kServerField));
  EXPECT_EQ(u"4711", field(kPortField));
  EXPECT_EQ(u"2500", field(kTimeOutField));
  EXPECT_EQ(u"", field(kStatusField)) << "the status is left as it was";
  panel->UpdateStatus();
  EXPECT_EQ(u"Not Connected", field(kStatusField));

  // The first SetId used the handle up. Passing it again finds no control, yet still drops the
  // existing binding.
  panel->SetId(id);  // already consumed
  panel->UpdateStatus();
  EXPECT_EQ(u"No Id Set!", field(kStatusField)) << "the previous binding was released";
  panel->SetId(12345);
  panel->UpdateStatus();
  EXPECT_EQ(u"No Id Set!", field(kStatusField)) << "a handle never handed out binds nothing";
}

TEST_F(LiaisonTest, BlockingConnectWritesTheFieldsAndReportsTheOutcome) {
  bind();
  setServer(u"127.0.0.1");
  panel->SetPort(service->peer.port());
  panel->SetTimeout(1500);
  // Mode 1 selects a blocking connect, so the final outcome is in the status field as soon as
  // press returns.
  panel->SetConnectionMode(1);
  press(kConnectButton);
  // The status text and the control's own Status are both checked: 2 goes with "Connected" and 0
  // with "Not Connected".
  EXPECT_EQ(u"Connected", field(kStatusField));
  EXPECT_EQ(u"2", get(u"Status"));
  EXPECT_EQ(u"1500", get(u"TimeOut"));
  EXPECT_EQ(u"1", get(u"Blocking"));

  press(kDisconnectButton);
  EXPECT_EQ(u"Not Connected", field(kStatusField));
  EXPECT_EQ(u"0", get(u"Status"));

  // The port of a peer that has just gone, where nothing accepts a connection.
  uint16_t nobody = 0;
  {
    LinePeer gone;
    nobody = gone.port();
  }
  panel->SetPort(nobody);
  press(kConnectButton);
  EXPECT_EQ(u"Connection Failed", field(kStatusField));
  const auto events = journal.all();
  // The three events come from the successful connect, the disconnect and the failed connect. The
  // argument of Connect is the blocking choice, "1" here and "0" in the non-blocking test, and not
  // the result.
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(kConnectEvent, events[0].event);
  EXPECT_EQ(u"1", events[0].arguments);
  EXPECT_EQ(kDisconnectEvent, events[1].event);
  EXPECT_EQ(kConnectEvent, events[2].event);
  EXPECT_EQ(u"1", events[2].arguments) << "fired whatever the outcome";
}

TEST_F(LiaisonTest, NonBlockingConnectShowsConnectingUntilTheLinkComesUp) {
  bind();
  setServer(u"127.0.0.1");
  panel->SetPort(service->peer.port());
  panel->SetTimeout(2000);
  // Forbidding disables the box and leaves it unchecked, so the connect below is non-blocking
  // whatever the user presses.
  panel->ForbidBlocking();
  press(kBlockingBox);
  EXPECT_FALSE(panel->panel()->checked(kBlockingBox)) << "a disabled box does not toggle";
  press(kConnectButton);
  // The link-up event needs the message loop, which does not run before pumpUntil, so the field
  // still shows the intermediate state here.
  EXPECT_EQ(u"Connecting", field(kStatusField));
  EXPECT_EQ(u"0", get(u"Blocking"));
  ASSERT_EQ(1u, journal.all().size());
  EXPECT_EQ(u"0", journal.all()[0].arguments);
  EXPECT_TRUE(pumpUntil([&] { return field(kStatusField) == u"Connected"; }))
      << "the bound control's LinkUp refreshed the status";
}

TEST_F(LiaisonTest, FieldsThatAreNotNumbersWriteZero) {
  bind();
  // With the box checked each connect in the loop is finished when press returns.
  press(kBlockingBox);
  EXPECT_TRUE(panel->panel()->checked(kBlockingBox));
  setServer(u"127.0.0.1");
  // The whole text has to be a number: "80x" and an empty text give 0. A leading blank and a minus
  // sign are accepted, and 99999999999, which does not fit in 32 bits, gives 0 instead of a
  // cut-off value.
  const struct {
    const char16_t* text;
    const char16_t* written;
  } cases[] = {{u"80x", u"0"}, {u"", u"0"}, {u"-15", u"-15"}, {u"99999999999", u"0"}, {u" 42", u"42"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    panel->SetPort(0);
    // Goes straight to the field because SetPort takes a number and could not enter such texts.
    panel->panel()->setText(kPortField, c.text);  // as the user types it
    press(kConnectButton);
    EXPECT_EQ(std::u16string(c.written), get(u"Port"));
  }
}

TEST_F(LiaisonTest, AControlWithoutTheSharedMembersGetsTheTextOfEachMissingOne) {
  // The test control comes from a different type library, which must stay registered as long as
  // the control is in use.
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestControlLibrary));
  ITestControl* other = nullptr;
  ASSERT_EQ(S_OK, CTestControl::CreateInstance(nullptr, IID_ITestControl, reinterpret_cast<void**>(&other)));
  other->put_Port(77);
  LONG id = 0;
  RPCControlMembers::getId(other, IID_ITestControl, &id);
  panel->SetId(id);
  // Each missing member is reported in its own field and does not stop the others from being read,
  // so the port still shows 77.
  EXPECT_EQ(u"Control has no Server property!", field(kServerField));
  EXPECT_EQ(u"77", field(kPortField));
  EXPECT_EQ(u"Control has no TimeOut property!", field(kTimeOutField));
  panel->UpdateStatus();
  EXPECT_EQ(u"Control has no Status property!", field(kStatusField));
  // Changed from 77 so that the check of the control's port proves the write, even though the
  // connect itself fails.
  panel->SetPort(78);
  press(kConnectButton);
  EXPECT_EQ(u"Control has no Connect method!", field(kStatusField));
  LONG port = 0;
  other->get_Port(&port);
  EXPECT_EQ(78, port) << "the members it has are still written";
  press(kDisconnectButton);
  EXPECT_EQ(u"Control has no Disconnect method!", field(kStatusField));
  const auto events = journal.all();
  ASSERT_EQ(1u, events.size()) << "Connect fires whatever the outcome; a missing Disconnect fires nothing";
  EXPECT_EQ(kConnectEvent, events[0].event);
  panel->SetId(0);  // releases the test control before its type library goes
  other->Release();
  kvcom::RevokeTypeLibTable(kTestControlLibrary);
}

TEST_F(LiaisonTest, AControlWithoutClassInformationIsBoundWithoutEvents) {
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestControlLibrary));
  // Both libraries are registered for this control and are revoked in reverse order, after the
  // last reference has gone.
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kRPCTestControlLibrary));
  IRPCTestControl* other = nullptr;
  ASSERT_EQ(S_OK, CRPCTestControl::CreateInstance(nullptr, IID_IRPCTestControl, reinterpret_cast<void**>(&other)));
  LONG id = 0;
  other->GetId(&id);
  panel->SetId(id);
  // Without class information the panel cannot find the control's events. It reports that in the
  // status and skips filling the fields, but keeps the binding, so UpdateStatus can still read the
  // control's state.
  EXPECT_EQ(u"Control has No Link Events!", field(kStatusField));
  EXPECT_EQ(u"", field(kServerField)) << "the fields are not read";
  panel->UpdateStatus();
  EXPECT_EQ(u"Not Connected", field(kStatusField)) << "still bound";
  // Handle 0 binds nothing and makes the panel drop its reference, so the Release below can be the
  // last one.
  panel->SetId(0);
  other->Release();
  kvcom::RevokeTypeLibTable(kRPCTestControlLibrary);
  kvcom::RevokeTypeLibTable(kTestControlLibrary);
}

}  // namespace
