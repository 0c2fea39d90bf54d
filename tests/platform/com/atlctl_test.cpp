/*
 * Drives a windowed control as a container would, with ContainerSite playing the host and
 * recording what the control tells it. The fixture creates both and leaves them unconnected, so a
 * test first sets the client site, or lets quick activation do it, before it activates the control
 * or asks for ambient values. The tests then follow sizes, in-place and UI activation, saving,
 * property notifications and property pages. Results are read from three places: the control's
 * return codes, its own fields and the counters kept by the container.
 */
#include "platform/com/atlctl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/ContainerSite.h"
#include "platform/com/base/Utf8.h"
#include "platform/user/window.h"
#include "tests/platform/com/AtlTest.h"
#include "tests/platform/com/AtlTestControl.h"
#include "tests/support/AtlTestSinks.h"

namespace {

// HIMETRIC has 2540 units to the inch, so at 96 dpi the factor is 2540/96. For 25 pixels that is
// 661.46, rounded to 661; for 1 pixel 26.46 becomes 26, and 26 * 96 / 2540 = 0.98 rounds back to
// 1.
TEST(AtlExtent, PixelsAndHiMetricAt96Dpi) {
  const struct {
    LONG pixels;
    LONG himetric;
  } cases[] = {{0, 0}, {1, 26}, {25, 661}, {100, 2646}, {288, 7620}, {360, 9525}, {-25, -661}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    const SIZEL pixels = {c.pixels, c.pixels};
    SIZEL himetric = {};
    AtlPixelToHiMetric(&pixels, &himetric);
    EXPECT_EQ(c.himetric, himetric.cx);
    EXPECT_EQ(c.himetric, himetric.cy);
    SIZEL back = {};
    AtlHiMetricToPixel(&himetric, &back);
    // This needs rounding in both directions: plain truncation on the way back would turn the 0.98
    // of a single pixel into 0.
    EXPECT_EQ(c.pixels, back.cx) << "a round trip keeps the pixels";
  }
}

class AtlControlTest : public AtlTest {
 protected:
  void SetUp() override {
    AtlTest::SetUp();
    ASSERT_EQ(S_OK, CComObject<CAtlControl>::CreateInstance(&control));
    // The fixture takes its own reference here, and TearDown gives it back.
    control->AddRef();
    container = ContainerSite::create();
    ASSERT_NE(nullptr, container);
  }
  // Close runs while the client site is still set, so the control can end its activation against a
  // live site. The site is detached next, and the container is released only after the control.
  void TearDown() override {
    oleObject()->Close(OLECLOSE_NOSAVE);
    oleObject()->SetClientSite(nullptr);
    control->Release();
    container->Release();
    AtlTest::TearDown();
  }

  template <class I>
  I* as(REFIID iid) {
    // Looks the interface up in the map directly, so callers use the result as a borrowed pointer
    // and do not release it. It stays usable only while the fixture holds the control.
    return static_cast<I*>(CAtlControl::ComMap::find(static_cast<CAtlControl*>(control), iid));
  }
  IOleObject* oleObject() { return as<IOleObject>(IID_IOleObject); }
  IOleClientSite* site() { return static_cast<IOleClientSite*>(container); }

  CComObject<CAtlControl>* control = nullptr;
  ContainerSite* container = nullptr;
};

TEST_F(AtlControlTest, AnswersTheControlInterfaces) {
  const IID answered[] = {IID_ITestLink,
                          IID_IDispatch,
                          IID_IViewObjectEx,
                          IID_IViewObject2,
                          IID_IViewObject,
                          IID_IOleInPlaceObjectWindowless,
                          IID_IOleInPlaceObject,
                          IID_IOleWindow,
                          IID_IOleInPlaceActiveObject,
                          IID_IOleControl,
                          IID_IOleObject,
                          IID_IPersistStreamInit,
                          IID_IPersist,
                          IID_IConnectionPointContainer,
                          IID_ISpecifyPropertyPages,
                          IID_IQuickActivate,
                          IID_IPersistStorage,
                          IID_IPersistPropertyBag,
                          IID_IDataObject,
                          IID_IProvideClassInfo,
                          IID_IProvideClassInfo2,
                          IID_IObjectSafety};
  for (const IID& iid : answered) {
    // A GUID in registry form takes 38 characters with its braces and dashes, plus the ending
    // null.
    OLECHAR name[39];
    StringFromGUID2(iid, name, 39);
    SCOPED_TRACE(kvcom::toUtf8(name));
    IUnknown* object = query<IUnknown>(oleObject(), iid);
    EXPECT_NE(nullptr, object);
    if (object != nullptr) object->Release();
  }
  EXPECT_EQ(nullptr, query<IUnknown>(oleObject(), IID_ISupportErrorInfo)) << "not in this control's list";
}

TEST_F(AtlControlTest, ExtentStartsAtTheNaturalSizeAndAutoSizeRefusesChanges) {
  SIZEL size = {};
  ASSERT_EQ(S_OK, oleObject()->GetExtent(DVASPECT_CONTENT, &size));
  // The control begins at 25 by 25 pixels, which is 661 HIMETRIC units each way.
  EXPECT_EQ(661, size.cx);
  EXPECT_EQ(661, size.cy);
  SIZEL bigger = {2646, 1323};
  EXPECT_EQ(S_OK, oleObject()->SetExtent(DVASPECT_CONTENT, &bigger));
  oleObject()->GetExtent(DVASPECT_CONTENT, &size);
  EXPECT_EQ(2646, size.cx);
  EXPECT_EQ(DV_E_DVASPECT, oleObject()->SetExtent(DVASPECT_ICON, &bigger));
  EXPECT_EQ(DV_E_DVASPECT, oleObject()->GetExtent(DVASPECT_ICON, &size));

  // With auto size on, the control decides its own extent: SetExtent fails and the earlier 2646
  // must survive.
  control->autoSize = true;
  SIZEL smaller = {100, 100};
  EXPECT_EQ(E_FAIL, oleObject()->SetExtent(DVASPECT_CONTENT, &smaller));
  oleObject()->GetExtent(DVASPECT_CONTENT, &size);
  EXPECT_EQ(2646, size.cx);

  // The natural extent is independent of the current one: it is still 661 although SetExtent has
  // made the control 2646 wide.
  DVEXTENTINFO info = {sizeof info, DVEXTENT_CONTENT, {}};
  EXPECT_EQ(S_OK,
            as<IViewObjectEx>(IID_IViewObjectEx)->GetNaturalExtent(DVASPECT_CONTENT, -1, nullptr, 0, &info, &size));
  EXPECT_EQ(661, size.cx);
  DWORD status = 0;
  EXPECT_EQ(S_OK, as<IViewObjectEx>(IID_IViewObjectEx)->GetViewStatus(&status));
  EXPECT_EQ(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND, status);
}

TEST_F(AtlControlTest, AmbientPropertiesComeFromTheClientSite) {
  // The value 7 is neither TRUE nor FALSE, so a failed query that wrote to the result would be
  // noticed.
  BOOL userMode = 7;
  EXPECT_TRUE(FAILED(control->GetAmbientUserMode(userMode))) << "no client site";
  EXPECT_EQ(7, userMode);

  ASSERT_EQ(S_OK, oleObject()->SetClientSite(site()));
  IOleClientSite* held = nullptr;
  EXPECT_EQ(S_OK, oleObject()->GetClientSite(&held));
  EXPECT_EQ(site(), held);
  held->Release();

  const struct {
    bool answers;
    bool userMode;
    bool succeeds;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}};
  for (const auto& c : cases) {
    container->answersAmbient = c.answers;
    container->userMode = c.userMode;
    userMode = 7;
    EXPECT_EQ(c.succeeds, SUCCEEDED(control->GetAmbientUserMode(userMode)));
    EXPECT_EQ(c.succeeds ? (c.userMode ? TRUE : FALSE) : 7, userMode);
  }
  container->answersAmbient = true;
  // The second value has the high bit set, which in an OLE_COLOR marks something other than a
  // plain RGB value. Both must arrive as the site gave them, without translation.
  for (const OLE_COLOR answered : {0x00C8D0D4u, 0x8000000Fu}) {
    container->backColor = answered;
    OLE_COLOR color = 0;
    EXPECT_EQ(S_OK, control->GetAmbientBackColor(color));
    EXPECT_EQ(answered, color);
  }
}

TEST_F(AtlControlTest, InPlaceActivationMakesTheWindowAtTheSitesPlace) {
  // The rectangle runs from 10 to 35 and from 20 to 45, which gives the 25 by 25 client area
  // checked below.
  container->position = {10, 20, 35, 45};
  ASSERT_EQ(S_OK, oleObject()->SetClientSite(site()));
  ASSERT_EQ(S_OK, oleObject()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site(), 0, 0, nullptr));
  EXPECT_EQ(1, container->inPlaceActivations);
  // Activation in place and activation of the user interface are separate steps; this verb
  // performs just the first.
  EXPECT_EQ(0, container->uiActivations);
  EXPECT_EQ(1, container->shows);

  HWND window = 0;
  ASSERT_EQ(S_OK, as<IOleInPlaceObject>(IID_IOleInPlaceObject)->GetWindow(&window));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(container->containerWindow(), GetParent(window));
  EXPECT_EQ(0x56000000, GetWindowLongPtrW(window, GWL_STYLE));
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(25, client.right);
  EXPECT_EQ(25, client.bottom);
  // The message log already holds WM_CREATE, so the control's own handler was attached before
  // window creation finished.
  EXPECT_NE(0u, std::count(control->messages.begin(), control->messages.end(), WM_CREATE));

  const RECT moved = {0, 0, 360, 288};
  EXPECT_EQ(S_OK, as<IOleInPlaceObject>(IID_IOleInPlaceObject)->SetObjectRects(&moved, &moved));
  GetClientRect(window, &client);
  EXPECT_EQ(360, client.right);
  EXPECT_EQ(288, client.bottom);

  EXPECT_EQ(MA_ACTIVATE, SendMessageW(window, WM_MOUSEACTIVATE, 0, 0)) << "a click activates the user interface";
  EXPECT_EQ(1, container->uiActivations);
  // The site is told about both gaining and losing focus, hence a count of 2.
  SendMessageW(window, WM_SETFOCUS, 0, 0);
  SendMessageW(window, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(2, container->focusChanges);
  EXPECT_EQ(S_OK, oleObject()->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site(), 0, 0, nullptr));
  EXPECT_EQ(1, container->uiActivations) << "already active";
  EXPECT_EQ(1, container->inPlaceActivations);
  EXPECT_EQ(OLEOBJ_S_INVALIDVERB, oleObject()->DoVerb(7, nullptr, site(), 0, 0, nullptr));

  // Deactivating in place also has to undo the UI activation, so the site receives both notices
  // from this one call, and the window is destroyed.
  EXPECT_EQ(S_OK, as<IOleInPlaceObject>(IID_IOleInPlaceObject)->InPlaceDeactivate());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(1, container->uiDeactivations);
  EXPECT_EQ(1, container->inPlaceDeactivations);
  EXPECT_EQ(E_FAIL, as<IOleInPlaceObject>(IID_IOleInPlaceObject)->GetWindow(&window));
}

TEST_F(AtlControlTest, ContainerThatRefusesGetsNoWindowAndCloseSavesWhenDirty) {
  // The site's refusal must stop activation before a window exists or the activation notice is
  // sent.
  container->allowInPlace = false;
  ASSERT_EQ(S_OK, oleObject()->SetClientSite(site()));
  EXPECT_EQ(E_FAIL, oleObject()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site(), 0, 0, nullptr));
  EXPECT_EQ(0u, control->controlWindow);
  EXPECT_EQ(0, container->inPlaceActivations);

  control->SetDirty(true);
  EXPECT_EQ(S_OK, oleObject()->Close(OLECLOSE_SAVEIFDIRTY));
  EXPECT_EQ(1, container->saves);
  // A second Close with the dirty flag cleared must not save again, so the count stays at 1.
  control->SetDirty(false);
  EXPECT_EQ(S_OK, oleObject()->Close(OLECLOSE_SAVEIFDIRTY));
  EXPECT_EQ(1, container->saves);
}

// The counter goes from 0 to -1 on an unmatched thaw. Two freezes then bring it to 1 and not 2, so
// the early thaw is carried along.
TEST_F(AtlControlTest, FreezeEventsCountsWithoutAFloor) {
  IOleControl* oleControl = as<IOleControl>(IID_IOleControl);
  oleControl->FreezeEvents(FALSE);
  EXPECT_EQ(-1, control->freezeEvents);
  oleControl->FreezeEvents(TRUE);
  oleControl->FreezeEvents(TRUE);
  EXPECT_EQ(1, control->freezeEvents);
}

TEST_F(AtlControlTest, QuickActivateSitesAndAdvisesTheContainersSinks) {
  HKEY key = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{A31B7800-5755-4447-B5F1-2CDE07A34C03}\\MiscStatus\\1", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The value is stored as text and comes back from quick activation as the number 131473. The
  // size passed is in bytes and includes the ending null, as REG_SZ expects: 7 characters of 2
  // bytes.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"131473"), sizeof u"131473");
  RegCloseKey(key);

  auto* notify = new RecordingNotifySink;
  std::vector<ReceivedEvent> log;
  auto* events = new RecordingSink(1, log);
  // Members left at zero tell the control that the container does not offer them.
  QACONTAINER qa = {};
  qa.cbSize = sizeof qa;
  qa.pClientSite = site();
  qa.pPropertyNotifySink = notify;
  qa.pUnkEventSink = events;
  QACONTROL result = {};
  // One call replaces separate steps: it sets the client site, connects both sinks and reports
  // their cookies and the status values.
  ASSERT_EQ(S_OK, as<IQuickActivate>(IID_IQuickActivate)->QuickActivate(&qa, &result));
  EXPECT_EQ(site(), control->clientSite);
  EXPECT_NE(0u, result.dwPropNotifyCookie);
  EXPECT_NE(0u, result.dwEventCookie);
  EXPECT_EQ(131473u, result.dwMiscStatus);
  EXPECT_EQ(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND, result.dwViewStatus);

  control->put_Port(8001);
  EXPECT_EQ((std::vector<DISPID>{2}), notify->changed);

  // The stock AutoSize asks first, then notifies.
  EXPECT_EQ(S_OK, control->put_AutoSize(VARIANT_TRUE));
  EXPECT_TRUE(control->autoSize);
  EXPECT_EQ((std::vector<DISPID>{2, DISPID_AUTOSIZE}), notify->changed);
  notify->allowEdit = false;
  // S_FALSE counts as success in COM, so callers that test only for failure will not notice the
  // refusal. The property keeps its old value.
  EXPECT_EQ(S_FALSE, control->put_AutoSize(VARIANT_FALSE));
  EXPECT_TRUE(control->autoSize);

  // The control has two connection points as base classes, each with its own Unadvise and cookies,
  // so the cast selects the right one. The event sink must go before this function returns,
  // because its log is a local variable while the control lives until TearDown.
  static_cast<AtlControlEventsCP*>(control)->Unadvise(result.dwEventCookie);
  static_cast<IPropertyNotifySinkCP<CAtlControl>*>(control)->Unadvise(result.dwPropNotifyCookie);
  notify->Release();
  events->Release();
}

TEST_F(AtlControlTest, PropertyPagesComeFromThePropertyMap) {
  CAUUID pages = {};
  ASSERT_EQ(S_OK, as<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages)->GetPages(&pages));
  ASSERT_EQ(1u, pages.cElems);
  EXPECT_EQ(CLSID_TestPortPage, pages.pElems[0]);
  // GetPages allocates the array with the COM task allocator and passes ownership to the caller.
  CoTaskMemFree(pages.pElems);
}

}  // namespace
