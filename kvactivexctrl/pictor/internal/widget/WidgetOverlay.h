// WidgetOverlay.h - the drawing-list overlay of the display widget: polylines and texts in
// per-mille picture coordinates, read from an OSD stream's drawing list and drawn on a context.
//
// A drawing list is a sequence of items, each a 12-byte head (type, level, payload bytes) and
// its payload, every integer 32-bit little-endian: a polyline item (type 0) holds colour, two
// further words, the point count n and n points (x, y); a text item (type 1) holds size, two
// further words, text colour, background colour, background transparency, x, y and a text with
// its zero byte. Colours are 0x00BBGGRR. Coordinates run from 0 (top, left) to 1000 (bottom,
// right).
//
// Thread safety: a plain value; the widget guards its overlays with the widget lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

struct WidgetOverlay {
  struct Polyline {
    DWORD colour;
    std::vector<POINT> points;
  };
  struct Text {
    DWORD colour;
    POINT position;
    std::string text;
  };

  // Replaces the items with those of the drawing list `data` (`length` bytes). Rejects (stops at)
  // an item whose head or payload runs past the list; skips items of other types, a polyline
  // whose points run past its payload and a text without its zero byte.
  void read(const uint8_t* data, uint32_t length);
  // The items other than 1-point polylines, as the widget retains them.
  WidgetOverlay retained() const;
  bool empty() const { return polylines.empty() && texts.empty(); }
  void clear() {
    polylines.clear();
    texts.clear();
  }
  // Draws the items on `dc` mapped to `width` x `height` pixels moved by the offsets: a polyline
  // of 2 points as one segment, a longer one closed (its first point repeated, moved up by 1 when
  // below the top row), 1-point polylines not at all, in a solid pen of width 2; texts with a
  // transparent background in their colour.
  void draw(HDC dc, int width, int height, int xOffset, int yOffset) const;

  std::vector<Polyline> polylines;
  std::vector<Text> texts;
};

// A per-mille coordinate in pixels: (value x size + 500) / 1000, at most size - 1.
int permilleToPixel(int value, int size);
