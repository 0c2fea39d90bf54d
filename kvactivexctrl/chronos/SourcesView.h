// SourcesView.h - the source rows of the time line: the rows it owns, their total range, and
// their drawing (one band per row, a bar per span, the row's label centred on it).
//
// Span colours: a span with an alarm name takes the alarm colour, others the normal colour; a
// highlighted span the colour itself, others half of it; a protected span adds black diagonal
// lines. The row font is remade at a paint whose label height or face differs from the last.
//
// Thread safety: the control's thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvactivexctrl/chronos/SourceRow.h"
#include "kvactivexctrl/chronos/TimeLineCanvas.h"
#include "kvactivexctrl/chronos/VisibleRange.h"

class SourcesView {
 public:
  // Deletes every row; the total range becomes empty.
  void clearRows();
  // Appends `row`, widening the total range to [earliest, latest].
  void addRow(std::unique_ptr<SourceRow> row, uint64_t earliest, uint64_t latest);
  const std::vector<std::unique_ptr<SourceRow>>& rows() const { return sourceRows; }
  TotalRange totalRange() const { return {minStart, maxEnd, !sourceRows.empty()}; }

  // Draws the rows into `rect` for the visible range; keeps `rect` for hit tests.
  void draw(TimeLineCanvas& canvas, const RECT& rect, const VisibleRange& visible);
  const RECT& rowsRect() const { return rowsArea; }
  bool hit(POINT point) const;
  // The height of the row labels at the last paint; -1 before a font was made, 0 for none.
  int fontHeight() const { return font.height; }

  COLORREF background = 0;
  COLORREF textColor = rgbColor(255, 255, 255);
  COLORREF linesColor = rgbColor(255, 255, 255);
  COLORREF normalColor = rgbColor(50, 200, 50);
  COLORREF alarmColor = rgbColor(200, 0, 0);
  std::string faceName = "Arial";
  int maxFontHeight = 16;

 private:
  COLORREF spanColor(const SpanItem& span) const;

  std::vector<std::unique_ptr<SourceRow>> sourceRows;
  uint64_t minStart = UINT64_MAX;
  uint64_t maxEnd = 0;
  RECT rowsArea = {};
  GlyphFont font{-1, ""};
};
