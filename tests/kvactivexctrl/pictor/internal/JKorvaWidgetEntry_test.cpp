// JKorvaWidgetEntry_test.cpp - the widget playing a source entry of the source model: an
// in-process video part over a stream of real frames.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "kvactivexctrl/pictor/internal/CAVSource.h"
#include "kvactivexctrl/pictor/internal/CVRawSource.h"
#include "kvactivexctrl/pictor/internal/JKorvaWidget.h"
#include "kvactivexctrl/pictor/internal/RawSourceStreams.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/VlcTables.h"
#include "kvapi/kvstream/SoftCam.h"
#include "kvapi/kvstream/SoftSucker.h"
#include "kvapi/kvutils/JFlag.h"
#include "kvapi/kvutils/StreamInfo.h"
#include "platform/kernel/sync.h"
#include "tests/kvactivexctrl/pictor/internal/JDisplayTestWindow.h"
#include "tests/kvapi/kvcodec/FrameFixture.h"

namespace {

// Plays source entries through a real widget, decoder and window, and checks the result by frame
// rate or by pixels read back. Random frames written into a SoftCam reach the decoder through a
// SoftSucker watching that stream, while the entry's CVRawSource connects to the same stream by
// its published number. In the playing tests the streams, entry, output buffer and decoder are
// built before the widget; the widget is stopped and destroyed in an inner scope, and only then
// does the sucker leave the stream. The last test exchanges overlay sources without playing
// anything.
class JKorvaWidgetEntryTest : public kvtest::DisplayDriverTest {};

// A stream published for "jstream://" addresses for the object's life.
struct PublishedStream {
  explicit PublishedStream(JStream* stream) : number(publishRawStream(stream)), address(std::to_string(number)) {}
  ~PublishedStream() { withdrawRawStream(number); }
  // Must stay declared before address: members are initialised in declaration order, and address
  // is built from this number.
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
  // The buffer holds 128 * 32 pixels although the frames are 128 x 64, which matches the picture
  // size of 128 x 32 given to the widget below.
  MMXDecoder_zest decoder(128, 64, 0, 2, reinterpret_cast<uint8_t*>(output.data()), 128, &sucker, 3, nullptr, "");
  {
    JKorvaWidget widget(window.handle);
    widget.SetPictureSize(128, 32);
    widget.SetSourceRect(0, 0, 129, 33);
    widget.SetDestRect(0, 0, 128, 32);
    widget.setDecoder(&decoder, false);
    JFlag started(true, false);
    widget.play(window.handle, &started, &entry);
    // The wait is bounded, so a playback that never signals its start fails the test after two
    // seconds instead of hanging it.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
    const std::vector<uint32_t> words = packRandomFrame(128, 64, 3, kFrameFirstField);
    bool shown = false;
    // Up to 60 writes, 30 ms apart, give playback about 1.8 seconds to measure a frame rate above
    // zero. The loop ends at the first such reading, and the same frame can be sent again because
    // its content is not checked.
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
  // The third word is the byte size of what follows it: 16 bytes for the colour, the two further
  // words and the point count, plus 8 bytes per point. Two points give 16 + 8 * 2 = 32, and the
  // whole list is 11 words long.
  std::vector<uint32_t> words{0, 0, static_cast<uint32_t>(16 + 8 * points.size()), colour, 0, 0,
                              static_cast<uint32_t>(points.size())};
  for (const auto& [x, y] : points) {
    words.push_back(static_cast<uint32_t>(x));
    words.push_back(static_cast<uint32_t>(y));
  }
  return words;
}

TEST_F(JKorvaWidgetEntryTest, DrawsTheOsdPartsDrawingListOverTheGdiPicture) {
  initVlcTables();
  kvtest::DisplayTestWindow window(0, 0, 128, 64);
  SoftCam cam(StreamInfo::fromVideoInfo(128, 64, 0, 5000, 0), 131072, true);
  SoftCam osd(StreamInfo::fromVideoInfo(128, 64, 0, 5000, 0), 4096, true);
  const PublishedStream camNumber(&cam), osdNumber(&osd);
  auto* part = new CVRawSource(camNumber.address.c_str());
  CVRawSource osdPart(osdNumber.address.c_str());
  ASSERT_EQ(0, part->connect());
  ASSERT_EQ(0, osdPart.connect());
  CAVSource entry(nullptr, part);
  // This part is a local object, unlike the video part created with new. It is declared outside
  // the widget's scope and so outlives the widget that draws from it.
  entry.osdPart = &osdPart;

  SoftSucker sucker;
  sucker.watchOne(&cam);
  std::vector<uint32_t> output(128 * 64, 0);
  MMXDecoder_zest decoder(128, 64, 0, 2, reinterpret_cast<uint8_t*>(output.data()), 128, &sucker, 3, nullptr, "");
  {
    JKorvaWidget widget(window.handle);
    widget.SetPictureSize(128, 64);
    widget.SetSourceRect(0, 0, 129, 65);
    widget.SetDestRect(0, 0, 128, 64);
    widget.setDecoder(&decoder, true);
    JFlag started(true, false);
    widget.play(window.handle, &started, &entry);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
    // Coordinates act as thousandths of the picture: y 500 lands on row 500 * 64 / 1000 = 32, and
    // x from 0 to 1000 spans the full width. The colour has red in its lowest byte, whereas the
    // pixels read back have it in bits 16 to 23, hence 0xFF0000 in the check.
    const std::vector<uint32_t> line = polylineList(0x0000FF, {{0, 500}, {1000, 500}});  // red, across the middle
    const std::vector<uint32_t> words = packRandomFrame(128, 64, 9, kFrameFirstField);
    auto red = [&](int x, int y) {
      int width = 0;
      const std::vector<uint32_t> pixels = window.pixels(&width);
      // The width is tested first, so the pixel vector is not indexed when the window gave no
      // picture of the expected width. The mask drops the top byte, which is not part of the
      // colour.
      return width == 128 && (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0xFF0000u;
    };
    bool drawn = false;
    for (int n = 0; n < 60 && !drawn; ++n) {
      osd.writeFrame(line.data(), static_cast<uint32_t>(line.size()));
      cam.writeFrame(words.data(), static_cast<uint32_t>(words.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // The three pixels are read under the widget's lock so that they belong to one state of the
      // window, not to a picture being redrawn between the reads.
      widget.lock();
      drawn = red(64, 32) && red(64, 33) && red(0, 32);
      widget.unlock();
    }
    EXPECT_TRUE(drawn);
    widget.stop();
    ASSERT_EQ(1u, widget.retainedOverlay().polylines.size()) << "the last list is kept when the thread ends";

    widget.FillPicture(0);  // GDI: nothing; the relayout repaints the decoded picture
    widget.relayout();
    EXPECT_TRUE(red(64, 32)) << "the retained overlay is drawn again over the repainted picture";
    widget.removeOverlaySource(&osdPart);
    EXPECT_EQ(nullptr, widget.overlaySource());
  }
  sucker.watchOne(nullptr);
}

// Both sources have the same address "0", so only the identity of the object can tell them apart.
// Removing the one that is not current must leave the current one in place. The sources are
// declared after the widget and are destroyed before it, so the final removal also leaves the
// widget without a pointer to a dead source.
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
