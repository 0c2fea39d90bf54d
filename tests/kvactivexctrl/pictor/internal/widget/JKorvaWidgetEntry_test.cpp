// JKorvaWidgetEntry_test.cpp - the widget playing a source entry of the source model: an
// in-process video part over a stream of real frames, with an OSD part's drawing lists drawn in
// each presentation mode.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVRawSource.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceStreams.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "platform/kernel/sync.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/JDisplayTestWindow.h"

namespace {

class JKorvaWidgetEntryTest : public kvtest::DisplayDriverTest {};

// A stream published for "jstream://" addresses for the object's life.
struct PublishedStream {
  explicit PublishedStream(JStream* stream) : number(publishRawStream(stream)), address(std::to_string(number)) {}
  ~PublishedStream() { withdrawRawStream(number); }
  uint32_t number;
  std::string address;
};

TEST_F(JKorvaWidgetEntryTest, PlaysTheEntrysVideoPart) {
  initVlcTables();
  kvtest::DisplayTestWindow window(0, 0, 128, 32);
  SoftCam cam(StreamInfo::fromVideoInfo(128, 64, 0, 5000, 0), 131072, true);
  const PublishedStream published(&cam);
  auto* part = new CVRawSource(published.address.c_str());
  ASSERT_EQ(0, part->connect());
  EXPECT_EQ(&cam, part->getStream());
  CAVSource entry(nullptr, part);
  EXPECT_EQ(4, entry.videoCategory());

  SoftSucker sucker;
  sucker.watchOne(&cam);
  std::vector<uint32_t> output(128 * 32, 0);
  MMXDecoder_zest decoder(128, 64, 0, 2, reinterpret_cast<uint8_t*>(output.data()), 128, &sucker, 3, nullptr, "");
  {
    JKorvaWidget widget(window.handle);
    widget.SetPictureSize(128, 32);
    widget.SetSourceRect(0, 0, 129, 33);
    widget.SetDestRect(0, 0, 128, 32);
    widget.setDecoder(&decoder, false);
    JFlag started(true, false);
    widget.play(window.handle, &started, &entry);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
    const std::vector<uint32_t> words = packRandomFrame(128, 64, 3, kFrameFirstField);
    bool shown = false;
    for (int n = 0; n < 60 && !shown; ++n) {
      cam.writeFrame(words.data(), static_cast<uint32_t>(words.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      shown = widget.realFrameRate() > 0.0;
    }
    widget.stop();
    EXPECT_TRUE(shown);
  }
  sucker.watchOne(nullptr);
}

// A drawing list of one polyline item (type 0): colour, two further words, the points.
std::vector<uint32_t> polylineList(uint32_t colour, const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::vector<uint32_t> words{0, 0, static_cast<uint32_t>(16 + 8 * points.size()), colour,
                              0, 0, static_cast<uint32_t>(points.size())};
  for (const auto& [x, y] : points) {
    words.push_back(static_cast<uint32_t>(x));
    words.push_back(static_cast<uint32_t>(y));
  }
  return words;
}

// Fills the window's client area with `colour` (0x00BBGGRR) through GDI.
void paintWindow(HWND window, COLORREF colour) {
  const HDC dc = GetDC(window);
  const HRGN all = CreateRectRgn(0, 0, 4096, 4096);
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRgn(dc, all, brush);
  DeleteObject(brush);
  DeleteObject(all);
  ReleaseDC(window, dc);
}

// Exposes the primary surface.
class ScreenWidget : public JKorvaWidget {
 public:
  using JKorvaWidget::JKorvaWidget;
  IDirectDrawSurface2* primary() const { return m_primary != nullptr ? m_primary->object() : nullptr; }
};

// An entry whose video part shows 128 x 64 frames and whose OSD part carries a red line across
// the middle, and a widget on a 128 x 64 window showing it 1:1 in a presentation mode.
class JKorvaWidgetOsdTest : public kvtest::DisplayDriverTest {
 protected:
  void SetUp() override {
    DisplayDriverTest::SetUp();
    initVlcTables();
    words = packRandomFrame(128, 64, 9, kFrameFirstField);
    ASSERT_EQ(0, part->connect());
    ASSERT_EQ(0, osdPart.connect());
    entry.osdPart = &osdPart;
    sucker.watchOne(&cam);
  }
  void TearDown() override {
    sucker.watchOne(nullptr);
    DisplayDriverTest::TearDown();
  }

  // Mode, rectangles, a decoder of the mode's frame-buffer type and the OSD part.
  void prepare(ScreenWidget& widget, int mode) {
    widget.SetPictureSize(128, 64);
    ASSERT_EQ(mode, widget.SetVideoMode(mode));
    widget.SetSourceRect(0, 0, 129, 65);
    widget.SetDestRect(0, 0, 128, 64);
    if (mode >= 4) widget.reshowOverlay();
    decoder = std::make_unique<MMXDecoder_zest>(128, 64, 0, mode == 3 || mode == 5 ? 3 : 2,
                                                reinterpret_cast<uint8_t*>(output.data()), widget.GetPicturePitch(),
                                                &sucker, 3, nullptr, "");
    widget.setDecoder(decoder.get(), true);
    widget.setOverlaySource(&osdPart);
  }

  // Plays and publishes frames and lists until the line and a picture show at `colourAt`
  // (asked under the widget lock), at most 60 times; then stops. Returns whether the line showed.
  bool playUntilDrawn(ScreenWidget& widget, const std::function<uint32_t(int, int)>& colourAt, bool lineExpected) {
    JFlag started(true, false);
    widget.play(window.handle, &started, &entry);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
    bool drawn = false, pictured = false;
    for (int n = 0; n < 60 && !(drawn && pictured); ++n) {
      osd.writeFrame(line.data(), static_cast<uint32_t>(line.size()));
      cam.writeFrame(words.data(), static_cast<uint32_t>(words.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      widget.lock();
      drawn = colourAt(64, 32) == kRed && colourAt(64, 33) == kRed && colourAt(0, 32) == kRed;
      pictured = colourAt(64, 10) != kGreen && colourAt(64, 10) != 0u;
      widget.unlock();
      if (!lineExpected && pictured && widget.realFrameRate() > 0.0) break;
    }
    widget.stop();
    EXPECT_TRUE(pictured);
    return drawn;
  }

  uint32_t windowColour(int x, int y) const {
    int width = 0;
    const std::vector<uint32_t> pixels = window.pixels(&width);
    return width == 128 ? pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF : 0xFFFFFFFFu;
  }

  static constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
  kvtest::DisplayTestWindow window{0, 0, 128, 64};
  SoftCam cam{StreamInfo::fromVideoInfo(128, 64, 0, 5000, 0), 131072, true};
  SoftCam osd{StreamInfo::fromVideoInfo(128, 64, 0, 5000, 0), 4096, true};
  const PublishedStream camNumber{&cam}, osdNumber{&osd};
  CVRawSource* part = new CVRawSource(camNumber.address.c_str());  // owned by the entry
  CVRawSource osdPart{osdNumber.address.c_str()};
  CAVSource entry{nullptr, part};
  SoftSucker sucker;
  std::vector<uint32_t> output = std::vector<uint32_t>(128 * 64, 0);
  std::unique_ptr<MMXDecoder_zest> decoder;
  const std::vector<uint32_t> line = polylineList(0x0000FF, {{0, 500}, {1000, 500}});  // red, across the middle
  std::vector<uint32_t> words;
};

TEST_F(JKorvaWidgetOsdTest, TheDrawingListIsDrawnOverThePictureInEachMode) {
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    paintWindow(window.handle, kGreen);  // nothing of the former mode stays
    ScreenWidget widget(window.handle);
    prepare(widget, mode);
    // The YUY2 overlay has no device context: mode 5 shows the picture without the list.
    const bool lineExpected = mode != 5;
    EXPECT_EQ(lineExpected, playUntilDrawn(
                                widget, [&](int x, int y) { return windowColour(x, y); }, lineExpected));
    ASSERT_EQ(1u, widget.retainedOverlay().polylines.size()) << "the last list is kept when the thread ends";

    widget.FillPicture(0);  // GDI: nothing; the relayout repaints the decoded picture
    widget.relayout();
    EXPECT_EQ(kRed, windowColour(64, 32)) << "the retained overlay is drawn again over the repainted picture";
    widget.removeOverlaySource(&osdPart);
    EXPECT_EQ(nullptr, widget.overlaySource());
    widget.setDecoder(nullptr, false);
  }
}

TEST_F(JKorvaWidgetOsdTest, InFullScreenTheListIsDrawnOnTheBackBufferBeforeTheFlip) {
  for (const int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    kvtest::DisplayTestWindow full(0, 0, 1024, 768);
    ScreenWidget widget(window.handle);
    prepare(widget, mode);
    ASSERT_EQ(2, widget.FullScreenOn(full.handle, 2, 1, 800, 600, 0));
    ASSERT_EQ(1, widget.GetFlip());
    // Exclusive full screen shows the primary itself: read its front buffer.
    auto screenColour = [&](int x, int y) -> uint32_t {
      DDSURFACEDESC desc{};
      desc.dwSize = sizeof desc;
      if (widget.primary() == nullptr || widget.primary()->Lock(nullptr, &desc, DDLOCK_WAIT, 0) != DD_OK) return 0;
      const uint32_t pixel = static_cast<const uint32_t*>(desc.lpSurface)[y * (desc.lPitch / 4) + x] & 0xFFFFFF;
      widget.primary()->Unlock(nullptr);
      return pixel;
    };
    EXPECT_TRUE(playUntilDrawn(widget, screenColour, true));
    widget.FullScreenOff();
    widget.setDecoder(nullptr, false);
  }
}

TEST_F(JKorvaWidgetEntryTest, OnlyTheCurrentOverlaySourceIsRemoved) {
  kvtest::DisplayTestWindow window(0, 0, 64, 32);
  JKorvaWidget widget(window.handle);
  CVRawSource current("0"), other("0");
  widget.setOverlaySource(nullptr);
  EXPECT_EQ(nullptr, widget.overlaySource());
  widget.setOverlaySource(&current);
  widget.removeOverlaySource(&other);
  EXPECT_EQ(static_cast<CSource*>(&current), widget.overlaySource());
  widget.removeOverlaySource(&current);
  EXPECT_EQ(nullptr, widget.overlaySource());
}

}  // namespace
