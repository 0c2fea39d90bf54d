// The storage manager control as a host drives it: its interfaces, its settings and their
// persistence, the storage description members against a fake storage manager service on
// loopback, and the link events as they reach a sink advised on the host's thread.
#include "kvactivexctrl/vault/IKVStorageManagerCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvactivexctrl/vault/CProxy__IKVStorageManagerCtrlEvents.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/objsafe.h"
#include "platform/com/ocidl.h"
#include "platform/com/runtime/marshal.h"
#include "platform/com/typeinfo/classinfo.h"
#include "tests/support/BstrText.h"
#include "tests/support/PersistRoundTrip.h"
#include "tests/support/RPCControlLibraryTest.h"

namespace {

// The tests drive the control mostly through its own interface, where every method returns an
// HRESULT and hands its result back through a pointer; refusals show in that result while the
// HRESULT stays S_OK. The fixture points the control at the fake service but does not connect it,
// so each test chooses its link state. A storage set is built in a fixed order: a Begin call,
// AddStorage for each storage, EndStorages, then StartStorages, which sends the description. The
// ids that come back as "Id0=...,Id1=..." are what StopStorages takes.
constexpr DISPID kLinkUp = 1;
constexpr DISPID kLinkDown = 2;

class VaultTest : public RPCControlLibraryTest {
 protected:
  VaultTest()
      : RPCControlLibraryTest(KV_VAULT_LIBRARY, u"Vault.KVStorageManagerCtrl", DIID__IKVStorageManagerCtrlEvents) {}

  void SetUp() override {
    RPCControlLibraryTest::SetUp();
    // The base SetUp must run first, as it provides the control and the service used here. The
    // query adds a reference that TearDown gives back.
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IKVStorageManagerCtrl, reinterpret_cast<void**>(&vault)));
    BstrText host(u"127.0.0.1");
    ASSERT_EQ(S_OK, vault->put_Server(host.bstr));
    ASSERT_EQ(S_OK, vault->put_Port(service->peer.port()));
  }
  void TearDown() override {
    // The pointer is still null if SetUp stopped early. The reference is released before the base
    // tears down what it set up.
    if (vault) vault->Release();
    RPCControlLibraryTest::TearDown();
  }
  IKVStorageManagerCtrl* create() {
    // The qualified name is needed because this create hides the base's template of the same name.
    return ControlLibraryTest::create<IKVStorageManagerCtrl>(IID_IKVStorageManagerCtrl);
  }
  LONG number(HRESULT (IKVStorageManagerCtrl::*member)(LONG*)) {
    // Starts at a value that no test expects, so a member that returns S_OK without writing its
    // result is noticed.
    LONG result = 7;
    EXPECT_EQ(S_OK, (vault->*member)(&result));
    return result;
  }
  std::u16string text(HRESULT (IKVStorageManagerCtrl::*member)(BSTR*)) {
    BstrText result;
    EXPECT_EQ(S_OK, (vault->*member)(&result.bstr));
    return result.str();
  }

  // Holds the reference taken in SetUp; helpers and tests borrow it and must not release it.
  IKVStorageManagerCtrl* vault = nullptr;
};

TEST_F(VaultTest, AnswersTheInterfacesOfAFullControlWithoutPropertyBag) {
  expectInterfaces({IID_IKVStorageManagerCtrl, IID_IDispatch,          IID_IViewObjectEx,
                    IID_IViewObject2,          IID_IViewObject,        IID_IOleInPlaceObjectWindowless,
                    IID_IOleInPlaceObject,     IID_IOleWindow,         IID_IOleInPlaceActiveObject,
                    IID_IOleControl,           IID_IOleObject,         IID_IPersistStreamInit,
                    IID_IPersistStorage,       IID_ISupportErrorInfo,  IID_IConnectionPointContainer,
                    IID_ISpecifyPropertyPages, IID_IQuickActivate,     IID_IDataObject,
                    IID_IProvideClassInfo,     IID_IProvideClassInfo2, IID_IObjectSafety});
  IUnknown* bag = nullptr;
  // A stream or storage can persist this control, but a property bag cannot.
  EXPECT_EQ(E_NOINTERFACE, vault->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&bag)));
}

TEST_F(VaultTest, StartsWithTheControllerDefaultsReadThroughDispatch) {
  // The fixture's own control already has its Server and Port changed, so the defaults have to be
  // read from a new one.
  IKVStorageManagerCtrl* fresh = create();
  ASSERT_NE(nullptr, fresh);
  const struct {
    const char16_t* name;
    std::u16string value;
  } cases[] = {
      {u"Server", u"localhost"}, {u"Port", u"31337"}, {u"TimeOut", u"2500"}, {u"Blocking", u"0"}, {u"Status", u"0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.name));
    EXPECT_EQ(c.value, call(c.name, {}, DISPATCH_PROPERTYGET, fresh));
  }
  fresh->Release();
}

TEST_F(VaultTest, BeforeConnectTheTextsAreEmptyAndNothingIsSent) {
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::GetConfig));
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::GetStat));
  BstrText udp(u"udp"), cam(u"cam1"), disk(u"disk=D"), ids(u"Id0=a");
  LONG result = 7;
  // A description can be built without a link, since these members work locally; the first to need
  // the service is StartStorages.
  ASSERT_EQ(S_OK, vault->BeginNetworkStorages(udp.bstr, cam.bstr, 5004, 3000, &result));
  ASSERT_EQ(S_OK, vault->AddStorage(disk.bstr, &result));
  ASSERT_EQ(0, number(&IKVStorageManagerCtrl::EndStorages));
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::StartStorages));
  BstrText stopped;
  ASSERT_EQ(S_OK, vault->StopStorages(ids.bstr, &stopped.bstr));
  // With no link nothing can be stopped, so the ids are handed back as they came.
  EXPECT_EQ(u"Id0=a", stopped.str());
  EXPECT_TRUE(lines().empty());
}

TEST_F(VaultTest, AStorageSetIsDescribedStartedAndStopped) {
  connect();
  BstrText tcp(u"tcp"), ipm(u"IPM"), cam(u"cam1"), first(u"disk=D"), second(u"disk=E");
  LONG result = 7;
  ASSERT_EQ(S_OK, vault->BeginNetworkStorages(tcp.bstr, cam.bstr, 5004, 3000, &result));
  // "tcp" is refused through the result, not the HRESULT. "IPM" with the same other arguments is
  // accepted below.
  EXPECT_EQ(-1, result);
  ASSERT_EQ(S_OK, vault->AddStorage(first.bstr, &result));
  EXPECT_EQ(-1, result) << "a rejected protocol leaves no description";
  ASSERT_EQ(S_OK, vault->BeginNetworkStorages(ipm.bstr, cam.bstr, 5004, 3000, &result));
  EXPECT_EQ(0, result);
  ASSERT_EQ(S_OK, vault->AddStorage(first.bstr, &result));
  ASSERT_EQ(S_OK, vault->AddStorage(second.bstr, &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, number(&IKVStorageManagerCtrl::EndStorages));

  // The control returns the value of StoragesIds without its quotes, not the whole reply.
  service->answerWith("OK StoragesIds=\"Id0=s1,Id1=s2\"");
  EXPECT_EQ(u"Id0=s1,Id1=s2", text(&IKVStorageManagerCtrl::StartStorages));
  ASSERT_EQ(1u, lines().size());
  // Comparing with 0 checks that the line starts with this text. The fields of the individual
  // storages come after it and are not checked.
  EXPECT_EQ(0u, lines()[0].find("startStorages(StorageDesc_StoragesDesc__Port=5004, "
                                "StorageDesc_StoragesDesc__Proto=\"IPM\", StorageDesc_StoragesDesc__Server=\"cam1\""));
  // The first start used up the description, so the second finds none and sends nothing, although
  // the service would still answer.
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::StartStorages)) << "the description is sent once";
  EXPECT_EQ(1u, lines().size());

  // The request carries the bare values s1 and s2 as a vector. The reply names only s2, and the
  // result is numbered afresh from 0, so what was Id1=s2 comes back as Id0=s2.
  service->answerWith("OK jrpc_vector_Ids__size=1, jrpc_vector_Ids__vec0=\"s2\"");
  BstrText ids(u"Id0=s1,Id1=s2"), stopped;
  ASSERT_EQ(S_OK, vault->StopStorages(ids.bstr, &stopped.bstr));
  EXPECT_EQ(u"Id0=s2", stopped.str());
  EXPECT_EQ("stopStorages(jrpc_vector_Ids__size=2, jrpc_vector_Ids__vec0=\"s1\", jrpc_vector_Ids__vec1=\"s2\")",
            lines().back());

  // The reply holds no vector to convert, so the caller gets its own text back, with the numbering
  // it passed in.
  service->answerWith("FAILED no such storage");
  BstrText failed;
  ASSERT_EQ(S_OK, vault->StopStorages(ids.bstr, &failed.bstr));
  EXPECT_EQ(u"Id0=s1,Id1=s2", failed.str()) << "a failure gives the Ids back";
}

TEST_F(VaultTest, ABoardSetAndTheServiceTexts) {
  connect();
  BstrText board(u"board0"), params(u"gain=2"), disk(u"disk=D");
  LONG result = 7;
  ASSERT_EQ(S_OK, vault->BeginHardStorages(board.bstr, 3, params.bstr, &result));
  EXPECT_EQ(0, result);
  ASSERT_EQ(S_OK, vault->AddStorage(disk.bstr, &result));
  EXPECT_EQ(0, number(&IKVStorageManagerCtrl::EndStorages));
  service->answerWith("OK StoragesIds=\"Id0=b1\"");
  EXPECT_EQ(u"Id0=b1", text(&IKVStorageManagerCtrl::StartStorages));
  // A board set names its source in the description, where a network set gives protocol, server
  // and port.
  EXPECT_NE(std::string::npos, lines()[0].find("StorageDesc_StoragesDesc__Source=\"board0\""));

  service->answerWith("OK Disks=2, Name=\"vault\"");
  EXPECT_EQ(u"Disks=2, Name=\"vault\"", text(&IKVStorageManagerCtrl::GetConfig));
  EXPECT_EQ(u"Disks=2, Name=\"vault\"", text(&IKVStorageManagerCtrl::GetStat));
  service->answerWith("FAILED busy");
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::GetConfig));
  EXPECT_EQ("getConfig(nop=0)", lines()[1]);
  EXPECT_EQ("getStat(nop=0)", lines()[2]);
}

TEST_F(VaultTest, EmptyIdsAndAMissingDescriptionSendNothing) {
  connect();
  // Linked, but no Begin call has been made, so there is no description to send.
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::StartStorages));
  BstrText empty(u""), stoppedEmpty, stoppedNull;
  ASSERT_EQ(S_OK, vault->StopStorages(empty.bstr, &stoppedEmpty.bstr));
  // A null BSTR is the usual form of an empty string in COM, so it must behave like the empty text
  // before it.
  ASSERT_EQ(S_OK, vault->StopStorages(nullptr, &stoppedNull.bstr));
  EXPECT_EQ(u"", stoppedEmpty.str());
  EXPECT_EQ(u"", stoppedNull.str());
  BstrText disk(u"disk=D");
  LONG result = 7;
  ASSERT_EQ(S_OK, vault->AddStorage(disk.bstr, &result));
  // AddStorage needs a Begin call first; without one it reports -1.
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(lines().empty());
}

TEST_F(VaultTest, LinkChangesFireLinkUpAndLinkDownOnTheHostThread) {
  advise();
  // Blocking is 0 by default, so 0 here means that connecting has begun; the link itself is known
  // from the event.
  EXPECT_EQ(0, number(&IKVStorageManagerCtrl::Connect));
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(kLinkUp, journal.all()[0].event);
  // The service must have accepted the connection before it can drop it; the control's event alone
  // does not show that.
  ASSERT_TRUE(service->peer.waitForConnections(1));
  service->peer.dropConnection();
  // A failed call does not end the link: the next keep-alive, at most 5 s later, finds it lost.
  EXPECT_EQ(u"", text(&IKVStorageManagerCtrl::GetConfig));
  // 12 s leaves room for two keep-alive periods of 5 s.
  ASSERT_TRUE(waitForEvents(2, 12000));
  const Delivery down = journal.all()[1];
  EXPECT_EQ(kLinkDown, down.event);
  EXPECT_FALSE(down.arguments.empty());
  EXPECT_EQ(GetCurrentThreadId(), down.thread);
  // Starts at a non-zero value, so the 0 checked below must have been written by get_Status.
  LONG status = 2;
  vault->get_Status(&status);
  EXPECT_EQ(0, status);
  // Rehash brings the lost link back on the same control, which gives the third event.
  EXPECT_EQ(0, number(&IKVStorageManagerCtrl::Rehash));
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(kLinkUp, journal.all()[2].event);
}

TEST_F(VaultTest, SettingsPersistWithBlockingThroughStreamAndStorage) {
  // Every value differs from the defaults localhost, 31337, 2500 and 0, so a setting that was not
  // carried over shows up.
  putConnectionSettings(vault, u"storage.site", 9200, 900, 1);
  for (bool throughStorage : {false, true}) {
    SCOPED_TRACE(throughStorage ? "storage" : "stream");
    // A new control for each round keeps the values loaded from the stream from hiding a failure
    // of the storage.
    IKVStorageManagerCtrl* loaded = create();
    ASSERT_NE(nullptr, loaded);
    persistInto(vault, loaded, throughStorage);
    const ConnectionSettings settings = connectionSettingsOf(loaded);
    EXPECT_EQ(u"storage.site", settings.server);
    EXPECT_EQ(9200, settings.port);
    EXPECT_EQ(900, settings.timeOut);
    EXPECT_EQ(1, settings.blocking);
    loaded->Release();
  }
}

TEST_F(VaultTest, GetIdHandsOutAStreamOfTheControl) {
  LONG id = 0;
  ASSERT_EQ(S_OK, vault->GetId(&id));
  ASSERT_NE(0, id);
  IDispatch* dispatch = nullptr;
  // The stream is released by this call, so what remains to be released is the interface it
  // yields.
  ASSERT_EQ(S_OK, CoGetInterfaceAndReleaseStream(kvcom::streamFromMarshalId(static_cast<DWORD>(id)), IID_IDispatch,
                                                 reinterpret_cast<void**>(&dispatch)));
  ASSERT_NE(nullptr, dispatch);
  dispatch->Release();
}

}  // namespace
