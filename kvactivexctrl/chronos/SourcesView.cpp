// SourcesView.cpp - the rows and their drawing.
#include "kvactivexctrl/chronos/SourcesView.h"

#include <algorithm>

#include "kvactivexctrl/chronos/NameText.h"
#include "kvactivexctrl/chronos/TimeMapping.h"

void SourcesView::clearRows() {
  sourceRows.clear();
  // The inverted limits let the first addRow take over its row's values through min and max; a row
  // without spans, carrying the same limits, changes nothing.
  minStart = UINT64_MAX;
  maxEnd = 0;
}

void SourcesView::addRow(std::unique_ptr<SourceRow> row, uint64_t earliest, uint64_t latest) {
  sourceRows.push_back(std::move(row));
  minStart = std::min(minStart, earliest);
  maxEnd = std::max(maxEnd, latest);
}

bool SourcesView::hit(POINT p) const {
  return p.x >= rowsArea.left && p.x < rowsArea.right && p.y >= rowsArea.top && p.y < rowsArea.bottom;
}

COLORREF SourcesView::spanColor(const SpanItem& span) const {
  const COLORREF color = span.alarmNames.empty() ? normalColor : alarmColor;
  return span.highlighted ? color : halfColor(color);
}

void SourcesView::draw(TimeLineCanvas& canvas, const RECT& rect, const VisibleRange& visible) {
  rowsArea = rect;
  canvas.fill(rect, background);
  if (visible.start == visible.end) return;
  const int n = static_cast<int>(sourceRows.size());
  const int height = rect.bottom - rect.top;
  // Labels shrink to the band: 8 rows in 100 pixels give 12 even if 16 is allowed. The test for no
  // rows also prevents a division by zero.
  const int labelHeight = (n == 0 || maxFontHeight < 1) ? 0 : std::min(height / n, maxFontHeight);
  if (labelHeight != font.height || faceName != font.face) font = {labelHeight, faceName};
  const TimeAxis axis = {visible.start, visible.end, rect.left, rect.right};
  for (int i = 1; i <= n; ++i) {
    const SourceRow& row = *sourceRows[i - 1];
    // Both edges come from the whole height, so neighbouring bands meet and rounding does not add
    // up: 3 rows in 100 pixels start at 0, 33 and 66.
    const int y0 = rect.top + height * (i - 1) / n;
    const int y1 = rect.top + height * i / n;
    // The separator takes a band's last pixel row; the last band has none and its bars use the
    // full height.
    const int barBottom = i < n ? y1 - 1 : y1;
    if (i < n) canvas.line({rect.left, y1 - 1}, {rect.right, y1 - 1}, linesColor, 1, false);
    for (const auto& span : row.spans) {
      if (span->end < visible.start || span->start >= visible.end) continue;
      // Ends outside the visible range are cut to the rectangle, so rowsX is asked only for times
      // within it.
      const int x1 = span->start < visible.start ? rect.left : axis.rowsX(span->start);
      const int x2 = span->end < visible.end ? axis.rowsX(span->end) : rect.right;
      const RECT bar = {x1, y0, x2, barBottom};
      if (span->isProtected) {
        canvas.hatch(bar, 0, spanColor(*span));
      } else {
        canvas.fill(bar, spanColor(*span));
      }
    }
    if (font.height > 0) {
      // Drawn after the spans so the label lies over the bars. A band from 0 with barBottom 32 and
      // a 16-pixel font puts the text at 15 - 8 = 7.
      const int y = (y0 + barBottom - 1) / 2 - font.height / 2;
      canvas.centredText((rect.left + rect.right) / 2, y, nameToUtf16(row.displayName), font, textColor);
    }
  }
}
