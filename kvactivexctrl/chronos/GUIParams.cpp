// GUIParams.cpp - reading the GUI parameter keys.
#include "kvactivexctrl/chronos/GUIParams.h"

#include <cstdint>

#include "kvapi/kvutils/jrpc/JParams.h"

namespace {

// Holds a reference to the list, so it must not outlive the JParams it was made from.
struct Reader {
  const JParams& params;

  template <class Value>
  void integer(const char* name, Value& setting) const {
    int64_t value = 0;
    // The setting is written only when the getter reports a value, so the initial 0 never reaches
    // it. Going through uint32_t makes the cut to 32 bits explicit: 4294967297 is stored as 1, and
    // -1 becomes 0xFFFFFFFF, which a signed 32-bit setting reads as -1 again.
    if (params.getInt64(name, value, false)) setting = static_cast<Value>(static_cast<uint32_t>(value));
  }
  void text(const char* name, std::string& setting) const {
    std::string value;
    if (params.getStdString(name, value, false)) setting = value;
  }
};

}  // namespace

void applyGUIParams(const std::string& text, TimeLineViews& views) {
  JParams params;
  // Parsing comes before any setting is touched, which is why a syntax error changes nothing.
  params.parse(text.c_str());
  const Reader read{params};
  // The locals start from the current font, so writing them back after an absent key changes
  // nothing.
  int32_t fontSize = views.ruler.font.height;
  std::string rulerFace = views.ruler.font.face;
  read.integer("BackgroundColor", views.background);
  read.integer("ZoomFactor", views.zoomFactor);
  read.integer("MarkersColor", views.markers.color);
  read.integer("SourcesBackgroundColor", views.sources.background);
  read.integer("SourcesNormalTimeSpansColor", views.sources.normalColor);
  read.integer("SourcesAlarmTimeSpansColor", views.sources.alarmColor);
  read.integer("SourcesTextColor", views.sources.textColor);
  read.integer("SourcesLinesColor", views.sources.linesColor);
  read.text("SourcesFontName", views.sources.faceName);
  read.integer("SourcesMaxFontSize", views.sources.maxFontHeight);
  read.integer("TimeLineBackgroundColor", views.ruler.background);
  read.integer("TimeLineTicsColor", views.ruler.ticsColor);
  read.integer("TimeLineTextColor", views.ruler.textColor);
  read.text("TimeLineDateMask", views.ruler.dateMask);
  read.text("TimeLineTimeMask", views.ruler.timeMask);
  read.text("TimeLineFontName", rulerFace);
  // Stored before the font size is read, so a size of the wrong type still leaves the new face
  // applied.
  views.ruler.font.face = rulerFace;
  read.integer("TimeLineFontSize", fontSize);
  views.ruler.font.height = fontSize;
  read.integer("InvisibleRangeColor", views.range.invisibleColor);
  read.integer("VisibleRangeColor", views.range.visibleColor);
}
