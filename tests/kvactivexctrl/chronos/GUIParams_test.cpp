// The GUI parameter text: each key sets its setting, others stay; list errors.
#include "kvactivexctrl/chronos/GUIParams.h"

#include <gtest/gtest.h>

#include "kvapi/kvutils/base/JError.h"
#include "tests/kvactivexctrl/chronos/FakeGroup.h"
#include "tests/support/LogCapture.h"

namespace {

// Applies `text`; whether it raised an error (deleted here).
bool raises(const std::string& text, TimeLineViews& views) {
  // The error is thrown as a pointer, so the handler owns the object. An exception of another kind
  // passes through and fails the test.
  try {
    applyGUIParams(text, views);
  } catch (JError* error) {
    delete error;
    return true;
  }
  return false;
}

TEST(GUIParams, KeysSetTheirSettingsOnly) {
  FakeGroup group;
  TimeLineViews views(&group);
  EXPECT_FALSE(raises("ZoomFactor=20", views));
  EXPECT_EQ(20, views.zoomFactor);
  // The text named only ZoomFactor, so the colour and the font must still hold the values of fresh
  // views.
  EXPECT_EQ(rgbColor(212, 208, 200), views.background);
  EXPECT_EQ("Arial", views.sources.faceName);

  // Applied to the same views, so the zoom of 20 set by the first text has to survive this one.
  EXPECT_FALSE(
      raises("BackgroundColor=255, SourcesFontName=\"Courier\", TimeLineFontSize=14, "
             "TimeLineDateMask=\"%y-%mo-%d\", VisibleRangeColor=4294967295, MarkersColor=65280",
             views));
  EXPECT_EQ(255u, views.background);
  EXPECT_EQ("Courier", views.sources.faceName);
  EXPECT_EQ(14, views.ruler.font.height);
  EXPECT_EQ("%y-%mo-%d", views.ruler.dateMask);
  EXPECT_EQ(0xFFFFFFFFu, views.range.visibleColor) << "the low 32 bits";
  EXPECT_EQ(65280u, views.markers.color);
  EXPECT_EQ(20, views.zoomFactor);
}

TEST(GUIParams, ListErrorsAreRaised) {
  ScopedLogCapture log;  // keeps the caught errors off the console
  FakeGroup group;
  TimeLineViews views(&group);
  // ZoomFactor=30 stands before the fault, so a zoom still at 10 shows that the list is read to
  // its end before a key is applied.
  EXPECT_TRUE(raises("ZoomFactor=30, SourcesFontName=\"Cour", views)) << "unterminated text";
  EXPECT_EQ(10, views.zoomFactor) << "a syntax error applies nothing";
  // This list is well formed and fails only at the second value, after the first has been applied.
  EXPECT_TRUE(raises("BackgroundColor=5, ZoomFactor=\"wide\"", views));
  EXPECT_EQ(5u, views.background) << "the keys before a bad value stay applied";
  EXPECT_EQ(10, views.zoomFactor);
}

}  // namespace
