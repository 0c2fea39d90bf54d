// The display control object as a host sees it: its interfaces, type information and extent, its
// error texts, the event freeze count, the private error messages of its window and of its
// hidden window, lost links reported through the error thread, its persistence, Refresh and its
// teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/com/atlextent.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/objsafe.h"
#include "platform/com/ocidl.h"
#include "platform/com/typeinfo/classinfo.h"
#include "platform/user/test_hooks.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/BstrText.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/PersistRoundTrip.h"

namespace {

constexpr DISPID kConnect = 1;
constexpr DISPID kError = 2;
constexpr DISPID kKeyDown = 4;
constexpr DISPID kRButtonDown = 13;
constexpr DISPID kEraseBkgnd = 17;

// A property bag of named values; a write can be made to fail.
class MapBag final : public IPropertyBag {
 public:
  // The map owns the copied values, and a VARIANT does not free its contents by itself, so each
  // one is cleared here.
  ~MapBag() {
    for (auto& [name, value] : values) VariantClear(&value);
  }
  bool failWrites = false;
  std::map<std::u16string, VARIANT> values;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IPropertyBag) ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The bags live on a test's stack, so the reference counts are fixed numbers and releasing does
  // not delete anything. A bag must therefore outlive its use by the control.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* out, IErrorLog*) override {
    const auto found = values.find(name);
    // An absent name is answered with a failure code, which is what makes Load treat the property
    // as missing.
    return found == values.end() ? E_INVALIDARG : VariantCopy(out, &found->second);
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* in) override {
    // The refusal comes before values[name], which would insert an empty entry. The test of a
    // refused write relies on the map staying empty.
    if (failWrites) return E_OUTOFMEMORY;
    // A new name gets a zeroed VARIANT, which is VT_EMPTY, so clearing the slot works for first
    // writes and overwrites alike.
    VARIANT& slot = values[name];
    VariantClear(&slot);
    return VariantCopy(&slot, in);
  }
};

class ControlObject : public PictorControlTest {
 protected:
  // Any nonzero value adds one to the freeze count and 0 takes one away, so calls have to be
  // balanced by the test. The returned error starts at -1 to show an output that was not written.
  LONG freeze(LONG value) {
    LONG error = -1;
    EXPECT_EQ(S_OK, dual->FreezeEvents(value, &error));
    return error;
  }
  // Sends one message for each of three events, so a test can check that a burst gives either none
  // or exactly one of each.
  void inputBurst() {
    send(WM_RBUTTONDOWN, 0x0002, MAKELPARAM(3, 4));
    send(WM_KEYDOWN, 'A', 0);
    send(WM_ERASEBKGND, 0, 0);
  }
};

TEST_F(ControlObject, AnswersTheControlInterfacesWithAnExtentOf360By288) {
  expectInterfaces({IID_IKVActiveXComponent, IID_IDispatch, IID_IOleObject, IID_IOleControl, IID_IOleInPlaceObject,
                    IID_IOleInPlaceActiveObject, IID_IViewObjectEx, IID_IPersistStreamInit, IID_IPersistStorage,
                    IID_IPersistPropertyBag, IID_IConnectionPointContainer, IID_IProvideClassInfo2, IID_IQuickActivate,
                    IID_IDataObject, IID_ISpecifyPropertyPages, IID_IObjectSafety});
  IOleObject* object = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
  SIZEL himetric = {}, pixels = {};
  EXPECT_EQ(S_OK, object->GetExtent(DVASPECT_CONTENT, &himetric));
  object->Release();
  // The extent is stored in HIMETRIC units, hundredths of a millimetre, and has to be converted
  // before it can be compared with pixels.
  AtlHiMetricToPixel(&himetric, &pixels);
  EXPECT_EQ(360, pixels.cx);
  EXPECT_EQ(288, pixels.cy);
}

TEST_F(ControlObject, TypeInformationListsAllMembersInDispidOrder) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, control->GetTypeInfo(0, 0, &info));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  EXPECT_EQ(132, attr->cFuncs);
  // This start value lies below the lowest DISPID expected here, -523 for Picture, so the first
  // comparison holds.
  MEMBERID previous = -1000;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(S_OK, info->GetFuncDesc(i, &desc));
    // Equal neighbours are allowed because the get and put functions of one property share a
    // member id.
    EXPECT_LE(previous, desc->memid) << "member " << i;
    previous = desc->memid;
    // Each description goes back to the type information that supplied it, and this has to happen
    // before info itself is released.
    info->ReleaseFuncDesc(desc);
  }
  info->ReleaseTypeAttr(attr);
  info->Release();

  // The first name is the member and the others are its parameters, in order. GetIDsOfNames
  // answers the member's DISPID followed by the parameter positions from 0, so ConnectId with its
  // four parameters gives 18, 0, 1, 2, 3.
  const struct {
    std::vector<const char16_t*> names;
    DISPID dispid;
  } cases[] = {{{u"ConnectId", u"lSourceId", u"sType", u"bBlocking", u"lTimeOut"}, 18},
               {{u"FullScreenOn", u"sMode", u"bSync", u"iWidth", u"iHeight", u"iFreq"}, 27},
               {{u"GetSkippedFields", u"lSourceId", u"plVFields", u"plAFields"}, 93},
               {{u"DisplayOsd", u"bstrText", u"lX", u"lY", u"TextClr", u"BackClr", u"sAlpha", u"sNumber"}, 110},
               {{u"DragAcceptFiles", u"bAccept"}, 96},
               {{u"Picture"}, -523},
               {{u"AutoSize"}, -500},
               {{u"TextOutEx"}, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.names[0]));
    std::vector<DISPID> ids(c.names.size(), 0);
    ASSERT_EQ(S_OK, control->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(c.names.data()),
                                           static_cast<UINT>(c.names.size()), 0x400, ids.data()));
    EXPECT_EQ(c.dispid, ids[0]);
    for (size_t k = 1; k < ids.size(); ++k) EXPECT_EQ(static_cast<DISPID>(k - 1), ids[k]);
  }
}

TEST_F(ControlObject, ErrorTextsOfTheTableElseUnknown) {
  const struct {
    LONG code;
    const char16_t* text;
  } cases[] = {{218, u"connection timeout"}, {0, u"unknown error"}, {2, u"unknown error"}, {-7, u"unknown error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    BstrText text;
    // A code without a text still succeeds: the caller gets S_OK and the generic text, for zero
    // and negative codes too.
    EXPECT_EQ(S_OK, dual->GetErrorText(c.code, &text.bstr));
    EXPECT_EQ(c.text, text.str());
  }
}

// Events fire at a count of exactly 0, so a negative count blocks them just as a positive one
// does. The count goes 0, -1 (first burst dropped), then 0 after freeze(1). One event of each kind
// at the end shows that the first burst was not kept for later.
TEST_F(ControlObject, UnfreezingFirstLeavesEventsFrozenUntilBalanced) {
  activate();
  EXPECT_EQ(0, freeze(0));  // the count is now -1
  inputBurst();
  EXPECT_TRUE(delivered(kRButtonDown).empty());
  EXPECT_TRUE(delivered(kKeyDown).empty());
  EXPECT_TRUE(delivered(kEraseBkgnd).empty());
  freeze(1);
  inputBurst();
  EXPECT_EQ(1u, delivered(kRButtonDown).size());
  EXPECT_EQ(1u, delivered(kKeyDown).size());
  EXPECT_EQ(1u, delivered(kEraseBkgnd).size());
}

TEST_F(ControlObject, ContainerFreezeGoesThroughTheSameCount) {
  activate();
  IOleControl* oleControl = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&oleControl)));
  // The container's freeze raises the count to 1 and the dual interface's freeze(0) returns it to
  // 0. With separate counts, the second click would stay blocked or the first would get through.
  oleControl->FreezeEvents(TRUE);
  send(WM_RBUTTONDOWN, 0, 0);
  freeze(0);
  send(WM_RBUTTONDOWN, 0, 0);
  oleControl->Release();
  EXPECT_EQ(1u, delivered(kRButtonDown).size());
}

TEST_F(ControlObject, SourceAndAudioErrorsReachTheHostWhileFrozen) {
  activate();
  freeze(1);
  // The message carries the error code in wParam and the source id in lParam. The event's third
  // argument comes from the message number: 0 for WM_USER + 3 and 1 for WM_USER + 4. Neither id
  // belongs to a listed source, and the errors are still reported.
  post(WM_USER + 3, 205, 1234);
  post(WM_USER + 4, 218, 5678);
  const std::vector<Delivery> errors = delivered(kError);
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(u"205|1234|0", errors[0].arguments);
  EXPECT_EQ(u"218|5678|1", errors[1].arguments);
  EXPECT_EQ(GetCurrentThreadId(), errors[0].thread) << "fired on the host's thread";
  // The count was 1 before the errors and must be 1 again, so ordinary input stays blocked.
  send(WM_RBUTTONDOWN, 0, 0);
  EXPECT_TRUE(delivered(kRButtonDown).empty()) << "the freeze count is restored after the error";
}

TEST_F(ControlObject, VideoErrorOfAnUnknownSourceAndTheIgnoredMessageFireNothing) {
  activate();
  // Unlike WM_USER + 3 and + 4, this message is dropped when its source id is not in the list.
  post(WM_USER + 5, 12, 999);
  EXPECT_EQ(0, send(WM_USER + 2, 1, 2));
  post(WM_USER + 2, 3, 4);
  EXPECT_TRUE(delivered().empty());
}

TEST_F(ControlObject, EraseBackgroundFiresAndReturnsZero) {
  activate();
  // The zero result tells Windows that the background was not erased, even though the host
  // received its event.
  EXPECT_EQ(0, send(WM_ERASEBKGND, 0, 0));
  EXPECT_EQ(1u, delivered(kEraseBkgnd).size());
}

TEST_F(ControlObject, RefreshPaintsTheBackgroundWhileNoVideoShows) {
  EXPECT_EQ(S_OK, dual->Refresh()) << "without a window there is nothing to paint";
  activate();
  EXPECT_EQ(S_OK, dual->Refresh());
  int width = 0, height = 0;
  // The window takes the control's default extent, so the captured picture measures 360 by 288
  // pixels.
  const std::vector<uint32_t> shown = pixels(&width, &height);
  EXPECT_EQ(360, width);
  EXPECT_EQ(288, height);
  EXPECT_EQ(size_t{360} * 288, shown.size()) << "the background bitmap was painted over the window";
}

TEST_F(ControlObject, PersistedPropertiesTravelThroughStreamsAndStorages) {
  site(false);  // design mode: the setters only store
  put(u"DecoderSize", 2);
  put(u"VideoZoom", 1);
  put(u"VideoMode", 4);
  put(u"DecoderParity", 0);
  put(u"DecoderColorMode", 1);
  put(u"BackColor", 0x00123456);
  // Each pass loads into a fresh control, so values restored through the stream cannot hide a
  // failure of the storage path. BackColor 0x00123456 reads back as decimal 1193046.
  for (bool throughStorage : {false, true}) {
    SCOPED_TRACE(throughStorage ? "storage" : "stream");
    IDispatch* copy = create<IDispatch>(IID_IDispatch);
    ASSERT_NE(nullptr, copy);
    persistInto(control, copy, throughStorage);
    EXPECT_EQ(u"2", call(u"DecoderSize", {}, DISPATCH_PROPERTYGET, copy));
    EXPECT_EQ(u"1", call(u"VideoZoom", {}, DISPATCH_PROPERTYGET, copy));
    EXPECT_EQ(u"4", call(u"VideoMode", {}, DISPATCH_PROPERTYGET, copy));
    EXPECT_EQ(u"0", call(u"DecoderParity", {}, DISPATCH_PROPERTYGET, copy));
    EXPECT_EQ(u"1", call(u"DecoderColorMode", {}, DISPATCH_PROPERTYGET, copy));
    EXPECT_EQ(u"1193046", call(u"BackColor", {}, DISPATCH_PROPERTYGET, copy));
    copy->Release();
  }
}

TEST_F(ControlObject, AContainerThatDoesNotAnswerUserModeMeansDesignMode) {
  // This has to be set before site(), since the control asks its container for the mode once it is
  // sited. Although site(true) stands for user mode, the unanswered question counts as design
  // mode, and the put of 2 reads back as 1.
  container->answersAmbient = false;
  site(true);
  put(u"DecoderMode", 2);
  EXPECT_EQ(u"1", get(u"DecoderMode")) << "the design-mode put of DecoderMode stores KV_DM_MMX";
}

TEST_F(ControlObject, PropertyBagWithoutDecoderModeGetsTheCurrentValueWritten) {
  IPersistPropertyBag* persist = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)));
  MapBag bag;
  // Loading can write: the bag is empty, the read of DecoderMode fails, and Load then stores the
  // control's current value, 0 as a VT_I4, into the same bag.
  EXPECT_EQ(S_OK, persist->Load(&bag, nullptr));
  ASSERT_EQ(1u, bag.values.count(u"DecoderMode"));
  EXPECT_EQ(VT_I4, bag.values[u"DecoderMode"].vt);
  EXPECT_EQ(0, bag.values[u"DecoderMode"].lVal);
  EXPECT_EQ(1u, bag.values.size()) << "only DecoderMode is written";

  MapBag refusing;
  refusing.failWrites = true;
  EXPECT_EQ(S_OK, persist->Load(&refusing, nullptr)) << "a refused write is only logged";
  EXPECT_TRUE(refusing.values.empty());
  persist->Release();
}

TEST_F(ControlObject, EveryControlHasAHiddenWindowOfItsOwnClass) {
  // The fixture's own control is already counted here. The second one is not activated, so the one
  // extra window comes from its creation alone, and its release must take that window away again.
  const size_t before = kvtest::windowCount();
  IDispatch* second = create<IDispatch>(IID_IDispatch);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(before + 1, kvtest::windowCount()) << "the second control's hidden window was made";
  second->Release();
  EXPECT_EQ(before, kvtest::windowCount());
}

TEST_F(ControlObject, LostLinksOfAListedSource) {
  activate();
  // AddSource answers the new source's id as text, or -1 on failure. The id is needed as a number
  // for the messages and as text for the expected arguments.
  const std::u16string id = call(u"AddSource", {u"udp://127.0.0.1:5000,5001"});
  ASSERT_NE(u"-1", id);
  const LONG sourceId = std::stol(kvcom::toUtf8(id));
  // WM_USER + 9 reports a lost video link. The source is listed but was not connected, so there is
  // no link to drop and no Error event, even though the message carries code 218.
  post(WM_USER + 9, 218, sourceId);
  EXPECT_TRUE(delivered(kError).empty()) << "a video part that is not connected is not dropped";
  // The message carries 0, yet the event says 218: for a lost link the control supplies the code
  // itself. WM_USER + 3 below differs and passes its own code, 203, through to the host.
  post(WM_USER + 10, 0, sourceId);  // the error thread's report of a lost audio link
  const std::vector<Delivery> errors = delivered(kError);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(u"218|" + id + u"|1", errors[0].arguments);
  post(WM_USER + 3, 203, sourceId);
  // Deliveries accumulate over the test, so the count is now 2 and the new error is at index 1.
  ASSERT_EQ(2u, delivered(kError).size());
  EXPECT_EQ(u"203|" + id + u"|0", delivered(kError)[1].arguments);
}

TEST_F(ControlObject, DestroyingTheWindowForgetsTheActiveSource) {
  activate();
  const std::u16string id = call(u"AddSource", {u"udp://127.0.0.1:5000"});
  ASSERT_NE(u"-1", id);
  const LONG sourceId = std::stol(kvcom::toUtf8(id));
  EXPECT_EQ(u"0", call(u"SetActiveSourceId", {sourceId}));
  EXPECT_EQ(id, call(u"GetActiveSourceId"));
  // Counted while both windows exist, so that the difference of 2 after deactivation covers the
  // control window and the hidden one.
  const size_t withWindows = kvtest::windowCount();
  deactivate();
  EXPECT_EQ(0u, window());
  EXPECT_EQ(withWindows - 2, kvtest::windowCount()) << "the control window and the hidden window are gone";
  EXPECT_EQ(u"-1", call(u"GetActiveSourceId"));
  EXPECT_EQ(u"0", call(u"IsValidId", {sourceId})) << "the source list is gone";
  // A report that comes after the teardown must not reach the host any more.
  post(WM_USER + 3, 1, 2);
  EXPECT_TRUE(delivered(kError).empty());
}

// A control showing a network source of a fake video server on loopback.
class ControlWithServer : public ControlObject {
 protected:
  // Winsock has to be started before the server opens its sockets, and the server must be running
  // before a test asks for its port.
  void SetUp() override {
    initWinsock();
    ControlObject::SetUp();
    std::unique_ptr<StreamInfo, decltype(&std::free)> info(
        StreamInfo::fromVideoInfo(720, 288, kVideoFormatPalBghi, 5000, 0), &std::free);
    FakeVideoServer::Options options;
    options.periodMs = 40;
    const std::vector<uint32_t> words = packRandomFrame(720, 288, 5, kFrameFirstField);
    // The packed frame is made of 32-bit words while the server sends bytes, so the words are
    // copied byte by byte into field.
    field.assign(reinterpret_cast<const uint8_t*>(words.data()),
                 reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    // The callback reads field through this each time the server needs a payload, so field must
    // stay unchanged and alive while the server runs.
    options.payload = [this](uint32_t) { return field; };
    server = std::make_unique<FakeVideoServer>(info.get(), options);
  }
  // Teardown goes in reverse: the control drops its links while the server still exists, then the
  // server is destroyed explicitly, because leaving it to the fixture's destructor would close its
  // sockets after Winsock was cleaned up.
  void TearDown() override {
    ControlObject::TearDown();
    server.reset();
    cleanupWinsock();
  }
  std::u16string address() const {
    const std::string port = std::to_string(server->getPort());
    // The port is made of ASCII digits, so widening each char gives correct UTF-16.
    return u"udp://127.0.0.1:" + std::u16string(port.begin(), port.end());
  }

  // Declared before server, and so destroyed after it, because the payload callback uses it.
  std::vector<uint8_t> field;
  std::unique_ptr<FakeVideoServer> server;
};

TEST_F(ControlWithServer, ALostVideoLinkReachesTheHostThroughTheErrorThread) {
  activate();
  call(u"LoadWinSock2");
  const std::u16string id = call(u"AddSource", {address().c_str()});
  ASSERT_NE(u"-1", id);
  const LONG sourceId = std::stol(kvcom::toUtf8(id));
  // The arguments are source id, type, blocking and timeout. With blocking set, the connection
  // stands when the call returns, and the 0 confirms it.
  ASSERT_EQ(u"0", call(u"ConnectId", {sourceId, LONG{2}, LONG{1}, LONG{-1}}));
  // Waiting for two frames makes sure the server is really sending before the link is cut.
  ASSERT_TRUE(server->waitForFrames(2, 5000));
  server->sendDisconnectionPacket(0);
  // The loss is noticed on another thread and handed over as a window message, so this thread has
  // to pump messages for the event to arrive.
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kError).empty(); }, 10000)) << "no Error event";
  const std::vector<Delivery> errors = delivered(kError);
  // The last argument is 2, the same type that was passed to ConnectId, where a lost audio link
  // gives 1.
  EXPECT_EQ(u"218|" + id + u"|2", errors[0].arguments);
  EXPECT_EQ(GetCurrentThreadId(), errors[0].thread);
  EXPECT_EQ(u"0", call(u"IsConnected", {sourceId})) << "the lost video part was dropped";
}

TEST_F(ControlWithServer, TwoLinksLostAtOnceGiveTwoErrors) {
  activate();
  call(u"LoadWinSock2");
  std::vector<std::u16string> ids;
  for (int i = 0; i < 2; ++i) {
    // Both sources use the same address but have different ids, so the reports can be told apart.
    ids.push_back(call(u"AddSource", {address().c_str()}));
    ASSERT_EQ(u"0", call(u"ConnectId",
                         {static_cast<LONG>(std::stol(kvcom::toUtf8(ids.back()))), LONG{2}, LONG{1}, LONG{-1}}));
  }
  ASSERT_TRUE(server->waitForFrames(2, 5000));
  server->sendDisconnectionPacket(0);  // both watch threads report at once
  ASSERT_TRUE(pumpUntil([&] { return delivered(kError).size() >= 2; }, 10000));
  std::vector<std::u16string> reported;
  for (const Delivery& d : delivered(kError)) reported.push_back(d.arguments);
  // The two reports may arrive in either order, so both lists are sorted as text before they are
  // compared.
  std::sort(reported.begin(), reported.end());
  std::vector<std::u16string> expected = {u"218|" + ids[0] + u"|2", u"218|" + ids[1] + u"|2"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, reported);
}

TEST_F(ControlWithServer, WithoutAWindowTheHiddenWindowDeliversTheConnectEvent) {
  // There is no activate() here, so the control window does not exist and the result must travel
  // through the hidden window.
  call(u"LoadWinSock2");
  const std::u16string id = call(u"AddSource", {address().c_str()});
  const LONG sourceId = static_cast<LONG>(std::stol(kvcom::toUtf8(id)));
  // With blocking 0 the returned 0 means that the attempt has begun. The outcome comes later as a
  // Connect event with the source id and type, fired on this thread while it pumps messages.
  ASSERT_EQ(u"0", call(u"ConnectId", {sourceId, LONG{2}, LONG{0}, LONG{-1}}));  // in the background
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kConnect).empty(); }, 10000)) << "no Connect event";
  EXPECT_EQ(id + u"|2", delivered(kConnect)[0].arguments);
  EXPECT_EQ(GetCurrentThreadId(), delivered(kConnect)[0].thread);
}

TEST_F(ControlWithServer, DestroyingTheWindowWhileVideoShowsStopsEverything) {
  activate();
  call(u"LoadWinSock2");
  const std::u16string id = call(u"AddSource", {address().c_str()});
  const LONG sourceId = static_cast<LONG>(std::stol(kvcom::toUtf8(id)));
  // Start takes a type and no source id, so the source has to be made active first.
  ASSERT_EQ(u"0", call(u"SetActiveSourceId", {sourceId}));
  ASSERT_EQ(u"0", call(u"Start", {LONG{2}}));
  EXPECT_EQ(u"2", get(u"Running")) << "the display runs";
  // Lets fields arrive and be shown for a while, so the window is destroyed in the middle of
  // running video.
  pumpFor(200);
  // Neither Stop nor a disconnect comes first: destroying the window alone must stop the display,
  // empty the source list and end the connection.
  deactivate();
  EXPECT_EQ(u"0", get(u"Running"));
  EXPECT_EQ(u"0", call(u"IsValidId", {sourceId}));
  // The server learns of the departure over the network, a little after deactivate() returns, so
  // the count is polled for up to five seconds.
  EXPECT_TRUE(pumpUntil([&] { return server->subscriberCount() == 0; }, 5000)) << "the part left the server";
}

}  // namespace
