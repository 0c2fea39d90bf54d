// The display settings through the loaded control: design-mode puts only store, run-mode puts
// apply and refuse out-of-range values, change notifications, the decoder mode a processor can
// run, and the zoom members without a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/com/ocidl.h"
#include "tests/kvactivexctrl/pictor/LiveVideoControlTest.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"

namespace {

// Records the property-change notifications the control sends to its container.
class ChangeSink final : public IPropertyNotifySink {
 public:
  // Follows the COM rules: a granted interface is counted before it is handed out, and a refused
  // one leaves null in the output.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) {
      *object = static_cast<IPropertyNotifySink*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Never deletes the object, which is a member of the fixture. The count serves only to show at
  // the end whether the control let go of it.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID dispid) override {
    changed.push_back(dispid);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }

  std::vector<DISPID> changed;
  ULONG references = 0;
};

class SettingsTest : public PictorControlTest {
 protected:
  void TearDown() override {
    // The sink is disconnected while the control still exists, and its count is checked after the
    // control is torn down, when no reference may be left. A test that never called watchChanges
    // has no connection point to release.
    if (point != nullptr) {
      point->Unadvise(cookie);
      point->Release();
    }
    PictorControlTest::TearDown();
    EXPECT_EQ(0u, changes.references) << "the change sink was not released";
  }

  void watchChanges() {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IPropertyNotifySink, &point));
    // The container was needed only to find the point; the point itself is kept for Unadvise in
    // TearDown.
    container->Release();
    ASSERT_EQ(S_OK, point->Advise(&changes, &cookie));
  }

  LONG property(HRESULT (STDMETHODCALLTYPE IKVActiveXComponent::*getter)(LONG*)) {
    LONG value = -7;
    EXPECT_EQ(S_OK, (dual->*getter)(&value));
    return value;
  }

  ChangeSink changes;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
};

TEST_F(SettingsTest, DesignModeOnlyStoresValidValues) {
  // Puts the control on a site in design mode; activate(), used by the other tests, brings it to
  // run mode.
  site(false);
  watchChanges();
  EXPECT_EQ(S_OK, dual->put_DecoderMode(2));
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_DecoderMode)) << "any mode stores MMX in design mode";
  dual->put_DecoderColorMode(2);
  // 2 is not a valid colour mode, and the property reads 3 afterwards; the valid 1 below is kept.
  // VideoZoom 4 and DecoderParity 9 likewise read back as 3.
  EXPECT_EQ(3, property(&IKVActiveXComponent::get_DecoderColorMode));
  dual->put_DecoderColorMode(1);
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_DecoderColorMode));
  dual->put_VideoMode(5);
  EXPECT_EQ(5, property(&IKVActiveXComponent::get_VideoMode)) << "stored, not applied";
  dual->put_VideoZoom(4);
  EXPECT_EQ(3, property(&IKVActiveXComponent::get_VideoZoom));
  dual->put_DecoderSize(0);
  EXPECT_EQ(0, property(&IKVActiveXComponent::get_DecoderSize));
  dual->put_DecoderParity(9);
  EXPECT_EQ(3, property(&IKVActiveXComponent::get_DecoderParity));
  dual->put_BackColor(0x123456);
  OLE_COLOR colour = 0;
  dual->get_BackColor(&colour);
  EXPECT_EQ(0x123456u, colour);
  EXPECT_EQ(0, lastError()) << "design mode ignores without a trace";
  EXPECT_TRUE(changes.changed.empty()) << "design mode notifies nothing";
}

TEST_F(SettingsTest, RunModeRefusesOutOfRangeValues) {
  activate();
  const struct {
    const char* name;
    HRESULT (STDMETHODCALLTYPE IKVActiveXComponent::*put)(LONG);
    HRESULT (STDMETHODCALLTYPE IKVActiveXComponent::*get)(LONG*);
    LONG value;
  } cases[] = {
      {"DecoderMode 4", &IKVActiveXComponent::put_DecoderMode, &IKVActiveXComponent::get_DecoderMode, 4},
      {"DecoderColorMode 2", &IKVActiveXComponent::put_DecoderColorMode, &IKVActiveXComponent::get_DecoderColorMode, 2},
      {"DecoderColorMode -1", &IKVActiveXComponent::put_DecoderColorMode, &IKVActiveXComponent::get_DecoderColorMode,
       -1},
      {"VideoZoom 4", &IKVActiveXComponent::put_VideoZoom, &IKVActiveXComponent::get_VideoZoom, 4},
      {"VideoMode 6", &IKVActiveXComponent::put_VideoMode, &IKVActiveXComponent::get_VideoMode, 6},
      {"DecoderSize 5", &IKVActiveXComponent::put_DecoderSize, &IKVActiveXComponent::get_DecoderSize, 5},
      {"DecoderParity -1", &IKVActiveXComponent::put_DecoderParity, &IKVActiveXComponent::get_DecoderParity, -1},
  };
  // Each put returns S_OK even when the value is refused. The refusal shows only as code 4 in the
  // last error and in a property that still reads as before, so both are checked. The error is
  // cleared per case, or an earlier 4 would satisfy the check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dual->SetLastError(0);
    const LONG before = property(c.get);
    EXPECT_EQ(S_OK, (dual->*c.put)(c.value));
    EXPECT_EQ(4, lastError());
    EXPECT_EQ(before, property(c.get));
  }
}

TEST_F(SettingsTest, RunModeDecoderModeResolvesToWhatTheProcessorRuns) {
  activate();
  watchChanges();
  dual->put_DecoderMode(0);
  // 0 is a request and not a stored value: the property reads back the mode that was chosen.
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_DecoderMode)) << "automatic takes MMX on this processor";
  dual->put_DecoderMode(2);
  EXPECT_EQ(2, property(&IKVActiveXComponent::get_DecoderMode));
  dual->put_DecoderMode(2);
  // Three puts give three notifications of the same property, although the third repeated the
  // mode. The settings in the next test behave differently.
  EXPECT_EQ((std::vector<DISPID>{4, 4, 4}), changes.changed) << "an unchanged mode is still put";
}

TEST_F(SettingsTest, ChangesNotifyOnlyWhenTheValueChanges) {
  activate();
  watchChanges();
  dual->put_VideoZoom(3);  // the current value: laid out again, no notification
  dual->put_VideoZoom(1);
  dual->put_BackColor(0);  // unchanged
  dual->put_BackColor(0x0000FF);
  dual->put_DecoderColorMode(3);  // unchanged
  dual->put_DecoderColorMode(0);
  // Six puts, of which three change something: the zoom, the back colour and the colour mode,
  // notified in that order.
  EXPECT_EQ((std::vector<DISPID>{2, 9, 5}), changes.changed);
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_VideoZoom));
  EXPECT_EQ(0, property(&IKVActiveXComponent::get_DecoderColorMode));
}

TEST_F(SettingsTest, VideoModeTheDisplayCannotUseIsRefused) {
  activate();
  LONG mask = 0;
  BSTR command = SysAllocString(u"videomode");
  dual->GetInfo(command, &mask);
  SysFreeString(command);
  for (LONG mode = 1; mode <= 5; ++mode) {
    // Bit mode - 1 tells whether the display can use a mode: mode 3 is bit 2, value 4. Usable
    // modes are skipped, as only the refusals are checked here.
    if ((mask & (1 << (mode - 1))) != 0) continue;
    SCOPED_TRACE(mode);
    dual->SetLastError(0);
    dual->put_VideoMode(mode);
    // A mode that is in range but not usable gives 8, not the 4 of an out-of-range value, and the
    // mode stays at 1.
    EXPECT_EQ(8, lastError());
    EXPECT_EQ(1, property(&IKVActiveXComponent::get_VideoMode));
  }
  dual->SetLastError(0);
  dual->put_VideoMode(1);  // GDI is always supported: unchanged, no error
  EXPECT_EQ(0, lastError());
}

TEST_F(SettingsTest, VideoModeChangesThePresentation) {
  activate();
  dual->put_DecoderMode(1);
  dual->put_VideoMode(2);
  EXPECT_EQ(2, property(&IKVActiveXComponent::get_VideoMode));
  dual->put_VideoMode(3);  // a family change: a decoder for YUY2 is made
  EXPECT_EQ(3, property(&IKVActiveXComponent::get_VideoMode));
  dual->put_VideoMode(1);
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_VideoMode));
  EXPECT_EQ(0, lastError());
}

TEST_F(SettingsTest, ZoomNeedsAnActiveVideoSource) {
  activate();
  LONG result = -1;
  dual->Zoom(2.0f, &result);
  EXPECT_EQ(20, result);
  dual->Zoom(0.5f, &result);
  // 0.5 gets the same answer as 2.0: the missing source is reported before the factor is looked
  // at. With a source, 0.5 is accepted and changes nothing.
  EXPECT_EQ(20, result);
  float factor = 0;
  dual->GetZoom(&factor);
  EXPECT_EQ(1.0f, factor);
  dual->MoveZoom(10, 10, &result);  // before any Zoom: nothing happens
  EXPECT_EQ(0, result);
  dual->CenterZoom(&result);
  EXPECT_EQ(0, result);
}

}  // namespace

// With an active in-process video entry (a stream name that names no live stream still makes
// one): the zoom members, and the picture placed by the zoom policy at the decoded size, seen in
// the background painted around it.
class SettingsWithPictureTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    // The pixel positions and rectangles in the tests below all assume this window of 640 x 480.
    activate(true, {0, 0, 640, 480});
    BSTR address = SysAllocString(u"jstream://424242");
    LONG id = -1;
    dual->AddSource(address, &id);
    SysFreeString(address);
    ASSERT_NE(-1, id);
    LONG result = -1;
    dual->SetActiveSourceId(id, &result);
    ASSERT_EQ(0, result);
    dual->put_DecoderMode(1);
  }
  uint32_t pixelAt(int x, int y) {
    int width = 0;
    const std::vector<uint32_t> shown = pixels(&width);
    // The pixels lie row by row: (10, 240) is index 240 * 640 + 10 = 153610. With no picture
    // captured, 0xDEAD fails a comparison with the expected red.
    return shown.empty() ? 0xDEADu : shown[static_cast<size_t>(y) * width + x];
  }
};

TEST_F(SettingsWithPictureTest, ZoomNarrowsAndCenterZoomRestores) {
  LONG result = -1;
  float factor = 0;
  dual->Zoom(0.5f, &result);
  EXPECT_EQ(0, result) << "below 1 changes nothing";
  dual->GetZoom(&factor);
  EXPECT_EQ(1.0f, factor);
  dual->Zoom(2.0f, &result);
  EXPECT_EQ(0, result);
  dual->GetZoom(&factor);
  EXPECT_EQ(2.0f, factor);
  dual->MoveZoom(600, 470, &result);
  EXPECT_EQ(0, result);
  dual->CenterZoom(&result);
  EXPECT_EQ(0, result);
  dual->GetZoom(&factor);
  // CenterZoom does more than centre the view: it also takes the factor back from 2.0 to 1.0.
  EXPECT_EQ(1.0f, factor);
}

TEST_F(SettingsWithPictureTest, PolicyPlacesTheDecodedPicture) {
  constexpr uint32_t kRed = 0xFF0000;  // BackColor 0x0000FF as the window shows it
  dual->put_DecoderSize(1);            // 360 x 288 of the 720 x 576 source size
  // The height limits the fit: 480 / 288 is 1.67 and 640 / 360 is 1.78. The smaller scale gives
  // 600 x 480, and the 40 columns left over are split into 20 on each side.
  dual->put_VideoZoom(1);              // best fit in 640 x 480: (20, 0, 620, 480)
  dual->put_BackColor(0x0000FF);
  EXPECT_EQ(kRed, pixelAt(10, 240));
  EXPECT_EQ(kRed, pixelAt(630, 240));
  EXPECT_NE(kRed, pixelAt(320, 240));
  EXPECT_NE(kRed, pixelAt(25, 5));

  // Going through black makes the later red a real change of colour, painted around the new,
  // smaller picture.
  dual->put_BackColor(0);
  dual->put_DecoderSize(3);  // 90 x 72
  // Unscaled and centred: (640 - 90) / 2 = 275 and (480 - 72) / 2 = 204, with the far edges at 365
  // and 276.
  dual->put_VideoZoom(0);    // centred: (275, 204, 365, 276)
  dual->put_BackColor(0x0000FF);
  // These two points lie 5 pixels left of the picture and 4 above it; the next two lie just inside
  // opposite corners.
  EXPECT_EQ(kRed, pixelAt(270, 240));
  EXPECT_EQ(kRed, pixelAt(320, 200));
  EXPECT_NE(kRed, pixelAt(280, 210));
  EXPECT_NE(kRed, pixelAt(360, 270));
}

TEST_F(SettingsWithPictureTest, PresentationModesChangeWhileAPictureIsShown) {
  watchChanges();
  // Mode 1 comes last because the control starts in it: in this order each of the five puts is a
  // change, as the count of notifications below requires.
  for (LONG mode : {2, 3, 4, 5, 1}) {
    SCOPED_TRACE(mode);
    dual->SetLastError(0);
    dual->put_VideoMode(mode);
    EXPECT_EQ(mode, property(&IKVActiveXComponent::get_VideoMode));
    EXPECT_EQ(0, lastError());
  }
  // 3 is the id under which VideoMode is notified.
  EXPECT_EQ(5, std::count(changes.changed.begin(), changes.changed.end(), 3));
  dual->put_DecoderParity(0);  // both fields, interleaved at full size
  dual->put_DecoderSize(0);
  EXPECT_EQ(0, property(&IKVActiveXComponent::get_DecoderSize));
  EXPECT_EQ(0, property(&IKVActiveXComponent::get_DecoderParity));
  dual->put_DecoderParity(1);
  EXPECT_EQ(1, property(&IKVActiveXComponent::get_DecoderParity));
  EXPECT_EQ(0, lastError());
}

TEST_F(SettingsWithPictureTest, WideScreenFillsTheWindowWithoutBackground) {
  constexpr uint32_t kRed = 0xFF0000;
  dual->put_DecoderSize(0);  // 720 x 576 in 640 x 480: the crop applies
  dual->put_BackColor(0x0000FF);
  dual->put_VideoZoom(1);  // best fit: (20, 0, 620, 480), the background shows at the sides
  // Shows first that this point is background under best fit, so that its change under wide screen
  // means something.
  EXPECT_EQ(kRed, pixelAt(5, 240));
  dual->put_VideoZoom(2);  // wide screen: the picture takes the whole window
  EXPECT_NE(kRed, pixelAt(5, 240));
  EXPECT_NE(kRed, pixelAt(635, 240));
}

namespace {

using LiveSettingsTest = LiveVideoControlTest;

TEST_F(LiveSettingsTest, SettingsChangeWhileVideoPlays) {
  ASSERT_NO_FATAL_FAILURE(startLiveVideo());
  ASSERT_TRUE(showsPicture(window()));
  for (LONG mode : {2, 3, 1}) {
    SCOPED_TRACE(mode);
    dual->put_VideoMode(mode);
    LONG now = -7;
    dual->get_VideoMode(&now);
    EXPECT_EQ(mode, now);
    // 2 is the video part: changing the mode must leave the display running without another Start.
    EXPECT_EQ(2, running()) << "the display was stopped for the change and runs again";
  }
  dual->put_DecoderSize(2);
  LONG size = -7;
  dual->get_DecoderSize(&size);
  EXPECT_EQ(2, size);
  LONG result = -7;
  dual->Zoom(2.0f, &result);
  EXPECT_EQ(0, result);
  dual->MoveZoom(10, 10, &result);
  EXPECT_EQ(0, result);
  // The last settings are changed with the zoom still at 2.0 and the video running, so the final
  // picture has to survive all of them together.
  dual->put_VideoZoom(2);
  dual->put_DecoderParity(1);
  dual->put_DecoderColorMode(0);
  EXPECT_TRUE(showsPicture(window())) << "decoding goes on at the new settings";
  EXPECT_EQ(2, running());
}

}  // namespace
