// TimeLineFixture.h - the time line's views over a faked group, with rows added directly and the
// whole control drawn into a canvas of a chosen size.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kvactivexctrl/chronos/TimeLineViews.h"
#include "tests/kvactivexctrl/chronos/FakeGroup.h"

inline constexpr uint64_t kSecond = 1000000;
inline constexpr uint64_t kBase = 13000000000000000;  // a valid time in 2012

class TimeLineFixture : public testing::Test {
 protected:
  // Adds a row of the spans (start, end offsets in seconds from kBase).
  SpanItem& addRow(std::initializer_list<std::pair<uint64_t, uint64_t>> spans) {
    auto row = std::make_unique<SourceRow>();
    row->displayName = "camera";
    uint64_t earliest = UINT64_MAX, latest = 0;
    for (const auto& [s, e] : spans) {
      auto item = std::make_unique<SpanItem>();
      item->start = kBase + s * kSecond;
      item->end = kBase + e * kSecond;
      earliest = std::min(earliest, item->start);
      latest = std::max(latest, item->end);
      row->spans.push_back(std::move(item));
    }
    SpanItem& first = *row->spans.front();
    views.sources.addRow(std::move(row), earliest, latest);
    return first;
  }
  void showSeconds(uint64_t from, uint64_t to) { views.range.visible = {kBase + from * kSecond, kBase + to * kSecond}; }
  void draw(int width, int height) {
    canvas = std::make_unique<TimeLineCanvas>(width, height);
    views.draw(*canvas, {0, 0, width, height});
  }
  COLORREF at(int x, int y) const { return canvas->pixel(x, y); }

  FakeGroup group;
  TimeLineViews views{&group};
  std::unique_ptr<TimeLineCanvas> canvas;
};
